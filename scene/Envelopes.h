#pragma once
// Everything that changes over time in a scene becomes per-frame tables of
// MaxFrames entries at load time, by one of two methods:
//  - step envelopes smoothed by a moving average (ReadEnvelope + SmoothTables):
//    light and null paths, the focus table;
//  - tension/continuity/bias splines sampled per frame (ReadMotion or
//    ReadEnvelopeKeys + SampleMotionKeys): camera, light ranges, view range, zoom.
// Key lists read from the file are capped at MaxSplineKeys; further key lines
// are read and dropped. The end of the file ends a key list early.

#include <cstdint>
#include <span>
#include <vector>

#include "SceneState.h"
#include "SceneText.h"

constexpr int32_t MaxSplineKeys = 20000;
constexpr int32_t MaxSplineChannels = 6;

// Keys as read by ReadMotion / ReadEnvelopeKeys.
struct KeyLists {
    std::vector<float> Values[MaxSplineChannels];
    std::vector<int32_t> Frame;
    std::vector<int32_t> Linear;
    std::vector<double> Tension, Continuity, Bias;

    int32_t Count() const { return static_cast<int32_t>(Frame.size()); }
    void Clear();
};

// One key of the spline evaluation.
struct SplineKey {
    double Value[9];
    double Tension, Continuity, Bias;
    int32_t Linear;
    int32_t Frame;
};

// Up to six per-frame tables; absent ones are null. Table A is always present.
using EnvelopeTables = float* [MaxSplineChannels];

// The current line holds the key count. Fills the present tables as step
// functions (each key's value from the frame after the previous key on) and
// SmoothWindowTable from the key spacing. Returns the key count of the line,
// or the number of keys read when the file ends first.
int32_t ReadEnvelope(LineReader& reader, SceneState& s, const EnvelopeTables tables,
                     bool shiftFlag = false);

// Moving average of the present tables with the windows of SmoothWindowTable
// (at most objMaSize), taking every `accuracy`-th frame of the window.
void SmoothTables(const SceneState& s, int32_t objMaSize, int32_t accuracy,
                  const EnvelopeTables tables);

// Key lists of x, y, z, heading, pitch, bank (ReadMotion) or one value
// (ReadEnvelopeKeys); `lastFrame` receives the frame of the last key kept.
int32_t ReadMotion(LineReader& reader, SceneState& s, KeyLists& keys, int32_t& lastFrame);
int32_t ReadEnvelopeKeys(LineReader& reader, SceneState& s, KeyLists& keys, int32_t& lastFrame);

// Frames 0 .. sampleCount - 1 of the present outputs from the key channels.
void SampleMotionKeys(int32_t sampleCount, const KeyLists& keys, const EnvelopeTables outputs);

// A one-channel spline envelope sampled up to its last key and held at that
// value after it; no keys leave the table as it is.
void SampleSplineEnvelope(const KeyLists& keys, int32_t lastFrame, float* table);

// The nine channel values at frame t. It never looks past the last key, and
// keys on the same frame do not divide by zero.
void EvalTcbSpline(std::span<const SplineKey> keys, double t, double out[9]);
