/*
 * Turns key lists from the scene text into values per frame, by two routes. ReadEnvelope writes
 * each key as a step straight into the caller's tables and leaves smoothing widths in
 * s.SmoothWindowTable; SmoothTables has to run before the next list is read, because both list
 * readers reset that shared table. The spline route first collects keys in KeyLists, then
 * SampleMotionKeys copies them into records and calls EvalTcbSpline for each frame. The readers
 * expect the key count on the current line and take two lines per key, values first, then the
 * frame.
 */
#include "Envelopes.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t SaturateInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Fills to the end of the table, not to the next key: later keys overwrite the tail, and the last
// one holds without extra code. A negative start is cut to 0, and one at or past MaxFrames writes
// nothing.
void FillFrom(float* table, int64_t from, float value) {
    if (table && from < MaxFrames)
        std::fill(table + std::max<int64_t>(from, 0), table + MaxFrames, value);
}

void FillFrom(int32_t* table, int64_t from, int32_t value) {
    if (from < MaxFrames) std::fill(table + std::max<int64_t>(from, 0), table + MaxFrames, value);
}

int32_t KeyCountOnLine(const LineReader& reader) {
    return IntegerPart(NumberAfterBlanks(reader.Line(), 0));
}

// Frame, linear flag, tension, continuity and bias of a key line.
void ParseKeyTail(const SceneLine& line, KeyLists& keys) {
    double v[5];
    ParseNumbers(line, v, 5);
    keys.Frame.push_back(IntegerPart(v[0]));
    keys.Linear.push_back(IntegerPart(v[1]));
    keys.Tension.push_back(v[2]);
    keys.Continuity.push_back(v[3]);
    keys.Bias.push_back(v[4]);
}

// Returns the keys kept, which can be fewer than the line announces. A key is stored once both its
// lines are in, so a half-read one is dropped whole. Surplus keys still consume their lines, which
// leaves the reader behind the list.
int32_t ReadKeyLists(LineReader& reader, SceneState& s, KeyLists& keys, int channels,
                     int32_t& lastFrame) {
    const int32_t n = KeyCountOnLine(reader);
    std::fill(std::begin(s.SmoothWindowTable), std::end(s.SmoothWindowTable), 1);
    lastFrame = 0;
    keys.Clear();
    for (int32_t k = 0; k < n; ++k) {
        if (!reader.ReadLine()) break;
        double values[MaxSplineChannels];
        ParseNumbers(reader.Line(), values, channels);
        if (!reader.ReadLine()) break;
        if (keys.Count() >= MaxSplineKeys) continue;
        // Channels not in the text get a 0 so that all six lists stay as long as Frame;
        // SampleMotionKeys indexes each of them up to Count().
        for (int c = 0; c < MaxSplineChannels; ++c) {
            keys.Values[c].push_back(c < channels ? static_cast<float>(values[c]) : 0.0f);
        }
        ParseKeyTail(reader.Line(), keys);
        lastFrame = keys.Frame.back();
    }
    return keys.Count();
}

}  // namespace

void KeyLists::Clear() {
    for (auto& v : Values) v.clear();
    Frame.clear();
    Linear.clear();
    Tension.clear();
    Continuity.clear();
    Bias.clear();
}

int32_t ReadEnvelope(LineReader& reader, SceneState& s, const EnvelopeTables tables,
                     bool shiftFlag) {
    const int32_t n = KeyCountOnLine(reader);
    std::fill(std::begin(s.SmoothWindowTable), std::end(s.SmoothWindowTable), 1);
    if (n < 1) return n;

    // The value line holds one number per present table, in table order.
    float* present[MaxSplineChannels];
    int presentCount = 0;
    for (int c = 0; c < MaxSplineChannels; ++c) {
        if (tables[c]) present[presentCount++] = tables[c];
    }

    int64_t prevWindow = 1;
    int64_t start = 0;
    double ramp = 1.0;
    int32_t read = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (!reader.ReadLine()) break;
        double values[MaxSplineChannels + 1] = {};
        ParseNumbers(reader.Line(), values, presentCount + (shiftFlag ? 1 : 0));
        double shift = shiftFlag ? values[presentCount] : 0.0;
        if (!reader.ReadLine()) break;
        if (k >= MaxSplineKeys) continue;
        ++read;
        const SceneLine& keyLine = reader.Line();
        const int col = SkipBlanks(keyLine, 0);
        const int64_t f = IntegerPart(ParseNumber(keyLine, col));
        if (shiftFlag) shift = ParseNumber(keyLine, SkipToken(keyLine, SkipToken(keyLine, col)));

        const int64_t gap = f - start;
        // The window a key aims for is its distance from the frame after the previous key, at most
        // 100. Keys at 0 and 30 give gap = 30 - 1 = 29, so the ramp climbs from 0 at frame 1 in
        // steps of 29 / 30.
        const int64_t w = std::min<int64_t>(gap, 100);
        FillFrom(s.SmoothWindowTable, start, SaturateInt32(prevWindow));
        for (int c = 0; c < presentCount; ++c) {
            FillFrom(present[c], start, static_cast<float>(values[c]));
        }
        if (shiftFlag && f < MaxFrames) {
            // Stored in thousandths, rounded: 0.04 becomes 40. The values start right after the
            // previous key, but the shift starts at its own key's frame.
            FillFrom(s.FrameShiftTable, f, IntegerPart(shift * 1000 + 0.5));
        }
        if (start <= f) {
            // The window ramps over the key's frames; only frames inside the
            // tables are written, the ones outside just advance the ramp.
            const double step = static_cast<double>(w - prevWindow) / static_cast<double>(gap + 1);
            const int64_t first = std::max<int64_t>(start, 0);
            const int64_t last = std::min<int64_t>(f, MaxFrames - 1);
            const int64_t framesBefore = std::max<int64_t>(0, std::min<int64_t>(f + 1, 0) - start);
            const int64_t framesAfter =
                std::max<int64_t>(0, f + 1 - std::max<int64_t>(start, MaxFrames));
            // One multiplication replaces the steps outside the tables, so a far-off key costs no
            // loop. With start = -10 and f = 5, framesBefore is 10 and frame 0 begins ten steps
            // into the ramp.
            ramp += step * static_cast<double>(framesBefore);
            for (int64_t t = first; t <= last; ++t) {
                s.SmoothWindowTable[t] = std::clamp(IntegerPart(ramp), 1, 100);
                ramp += step;
            }
            ramp += step * static_cast<double>(framesAfter);
        }
        prevWindow = w;
        start = f + 1;
    }
    return read < n && reader.AtEnd() ? read : n;
}

namespace {

// One pass over the frames for all channels of a path: each channel keeps its
// own running sums in frame order, so the result is that of channel-by-channel
// smoothing, but the channels' additions overlap.
template <int N>
void SmoothChannels(const SceneState& s, int32_t objMaSize, int64_t stride, float* const* tables,
                    std::vector<float>& copies) {
    const float* copy[N];
    // The average at frame i needs unsmoothed neighbours on both sides, while the tables are
    // overwritten as i advances; hence the copies.
    for (int c = 0; c < N; ++c) {
        float* dst = copies.data() + static_cast<size_t>(c) * MaxFrames;
        std::copy(tables[c], tables[c] + MaxFrames, dst);
        copy[c] = dst;
    }
    for (int64_t i = 0; i < MaxFrames; ++i) {
        const int64_t w = std::min<int64_t>(s.SmoothWindowTable[i], objMaSize);
        const int64_t lo = std::max<int64_t>(i - w, 0);
        const int64_t hi = std::min<int64_t>(i + w, MaxFrames - 1);
        float sum[N] = {};
        float weightSum = 0.0f;
        // Sampling starts at the window's left edge, so a stride above 1 can miss frame i itself.
        // With w = 10 and stride 3 the offsets -10, -7, -4, -1, 2, 5, 8 get the weights 0, 3, 6,
        // 9, 8, 5, 2. Dividing by their sum, 33, also evens out windows cut off at the table ends.
        for (int64_t j = lo; j <= hi; j += stride) {
            const float weight = static_cast<float>(w - (i > j ? i - j : j - i));
            // Unrolled, the sums stay in registers as independent chains.
#pragma GCC unroll 3
            for (int c = 0; c < N; ++c) sum[c] += weight * copy[c][j];
            weightSum += weight;
        }
        // An empty window (weights all 0) keeps the step value: dividing by
        // 1 instead would pull the path to the origin.
        for (int c = 0; c < N; ++c)
            tables[c][i] = weightSum == 0.0f ? copy[c][i] : sum[c] / weightSum;
    }
}

}  // namespace

void SmoothTables(const SceneState& s, int32_t objMaSize, int32_t accuracy,
                  const EnvelopeTables tables) {
    // A stride of 0 would never leave the sampling loop.
    const int64_t stride = std::max(accuracy, 1);
    float* present[MaxSplineChannels];
    int count = 0;
    for (int c = 0; c < MaxSplineChannels; ++c) {
        if (tables[c]) present[count++] = tables[c];
    }
    std::vector<float> copies(static_cast<size_t>(3) * MaxFrames);
    // Paths come in threes; any further tables follow in further passes.
    for (int first = 0; first < count; first += 3) {
        switch (std::min(count - first, 3)) {
            case 1:
                SmoothChannels<1>(s, objMaSize, stride, present + first, copies);
                break;
            case 2:
                SmoothChannels<2>(s, objMaSize, stride, present + first, copies);
                break;
            case 3:
                SmoothChannels<3>(s, objMaSize, stride, present + first, copies);
                break;
        }
    }
}

int32_t ReadMotion(LineReader& reader, SceneState& s, KeyLists& keys, int32_t& lastFrame) {
    return ReadKeyLists(reader, s, keys, 6, lastFrame);
}

int32_t ReadEnvelopeKeys(LineReader& reader, SceneState& s, KeyLists& keys, int32_t& lastFrame) {
    return ReadKeyLists(reader, s, keys, 1, lastFrame);
}

void EvalTcbSpline(std::span<const SplineKey> keys, double t, double out[9]) {
    const size_t n = keys.size();
    if (n == 0) {
        std::fill(out, out + 9, 0.0);
        return;
    }
    if (n == 1) {
        std::copy(keys[0].Value, keys[0].Value + 9, out);
        return;
    }
    // Needs keys in ascending frame order. A t outside them continues along the nearest pair, with
    // u below 0 or above 1. A t on an inner key belongs to the segment before it: keys at 0, 10,
    // 20 and t = 10 give k1 = 0 and u = 1.
    size_t k1 = 0;
    while (k1 + 2 < n && keys[k1 + 1].Frame < t) ++k1;
    const size_t k2 = k1 + 1;
    const SplineKey& key1 = keys[k1];
    const SplineKey& key2 = keys[k2];
    const double f1 = key1.Frame, f2 = key2.Frame;
    const double span = f2 - f1;
    // Two keys on one frame: the later one holds from that frame on.
    const double u = span != 0.0 ? (t - f1) / span : 1.0;

    // The later key's flag decides for the whole segment.
    if (key2.Linear) {
        for (int c = 0; c < 9; ++c) out[c] = key1.Value[c] + (key2.Value[c] - key1.Value[c]) * u;
        return;
    }
    const double u2 = u * u, u3 = u2 * u;
    const double h1 = 3 * u2 - 2 * u3;
    const double h0 = 1 - h1;
    const double h2 = u3 - 2 * u2 + u;
    const double h3 = u3 - u2;
    const double a = (1 - key1.Tension) * (1 + key1.Continuity) * (1 + key1.Bias);
    const double b = (1 - key1.Tension) * (1 - key1.Continuity) * (1 - key1.Bias);
    const double c = (1 - key2.Tension) * (1 - key2.Continuity) * (1 + key2.Bias);
    const double d = (1 - key2.Tension) * (1 + key2.Continuity) * (1 - key2.Bias);
    const bool firstKey = k1 == 0;
    const bool lastKey = k2 == n - 1;
    // Weights the tangents for uneven key spacing. With keys at 0, 10, 30, the segment from 10 to
    // 30 gets adj0 = 20 / 30; even spacing gives 0.5, the plain average of both slopes.
    double adj0 = 0, adj1 = 0;
    if (!firstKey) {
        const double den = f2 - keys[k1 - 1].Frame;
        adj0 = den != 0.0 ? span / den : 0.0;
    }
    if (!lastKey) {
        const double den = keys[k2 + 1].Frame - f1;
        adj1 = den != 0.0 ? span / den : 0.0;
    }
    for (int ch = 0; ch < 9; ++ch) {
        const double p1 = key1.Value[ch], p2 = key2.Value[ch];
        const double delta = p2 - p1;
        // The tangent at key1; outgoing is the one at key2. An end key has no neighbour slope, so
        // its own segment supplies both parts: with tension, continuity and bias 0, b + a is 2 and
        // the tangent equals delta.
        const double incoming = firstKey ? (b + a) * delta * 0.5
                                         : (delta * b + (p1 - keys[k1 - 1].Value[ch]) * a) * adj0;
        const double outgoing = lastKey ? (d + c) * delta * 0.5
                                        : (delta * c + (keys[k2 + 1].Value[ch] - p2) * d) * adj1;
        out[ch] = h1 * p2 + h0 * p1 + h3 * outgoing + h2 * incoming;
    }
}

void SampleMotionKeys(int32_t sampleCount, const KeyLists& keys, const EnvelopeTables outputs) {
    const int32_t n = keys.Count();
    if (n == 0) return;
    std::vector<SplineKey> records(n);
    for (int32_t k = 0; k < n; ++k) {
        SplineKey& r = records[k];
        // Zeroes the channels beyond the six read, since EvalTcbSpline computes all nine.
        r = SplineKey{};
        for (int c = 0; c < MaxSplineChannels; ++c) r.Value[c] = keys.Values[c][k];
        r.Tension = keys.Tension[k];
        r.Continuity = keys.Continuity[k];
        r.Bias = keys.Bias[k];
        r.Linear = keys.Linear[k];
        r.Frame = keys.Frame[k];
    }
    const int32_t count = std::clamp(sampleCount, 0, MaxFrames);
    double values[9];
    for (int32_t t = 0; t < count; ++t) {
        EvalTcbSpline(records, t, values);
        for (int c = 0; c < MaxSplineChannels; ++c) {
            if (outputs[c]) outputs[c][t] = static_cast<float>(values[c]);
        }
    }
}

void SampleSplineEnvelope(const KeyLists& keys, int32_t lastFrame, float* table) {
    if (keys.Count() == 0) return;
    // At least one frame is sampled, so table[count - 1] exists. A last key at 50 gives 51
    // samples, and frames 51 on repeat frame 50.
    const int32_t count = std::clamp(lastFrame, 0, MaxFrames - 1) + 1;
    const EnvelopeTables outputs = {table};
    SampleMotionKeys(count, keys, outputs);
    std::fill(table + count, table + MaxFrames, table[count - 1]);
}
