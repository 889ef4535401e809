/*
 * Composes a mono tune in one float buffer and encodes samples as a WAVE file. Each voice helper
 * adds to what the buffer already holds, so notes can overlap, and stops at the buffer's end.
 * SynthesiseTune places the voices bar by bar, then runs the echo over the whole mix and scales
 * the result last, because summed voices can exceed the range that EncodeWav16 keeps.
 */
#include "TuneSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace launcher_content {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeat = 0.6;  // seconds per beat, 100 beats a minute
constexpr int kBeatsPerBar = 4;

// Note 69 is 440 Hz and twelve steps double the pitch, so note 57 gives 220 Hz.
double Frequency(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A bell-like pluck: a sine whose frequency modulation fades faster than the note.
void AddPluck(std::vector<float>& out, double start, double length, int note, float level) {
    double f = Frequency(note);
    size_t first = static_cast<size_t>(start * kTuneSampleRate);
    size_t count = static_cast<size_t>(length * kTuneSampleRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kTuneSampleRate;
        // The 4 ms rise from zero avoids a click at the start of the note.
        double attack = std::min(1.0, t / 0.004);
        double envelope = attack * std::exp(-t * 3.5);
        double index = 2.2 * std::exp(-t * 9.0);
        // The modulator runs at twice the note's frequency. At 0.3 s its depth has dropped from
        // 2.2 to about 0.15 while the envelope is still about 0.35, so the tail is nearly a pure
        // sine.
        double s = std::sin(2 * kPi * f * t + index * std::sin(2 * kPi * 2 * f * t));
        out[first + i] += static_cast<float>(level * envelope * s);
    }
}

// A round bass note with a touch of its octave.
void AddBass(std::vector<float>& out, double start, double length, int note, float level) {
    double f = Frequency(note);
    size_t first = static_cast<size_t>(start * kTuneSampleRate);
    size_t count = static_cast<size_t>(length * kTuneSampleRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kTuneSampleRate;
        double attack = std::min(1.0, t / 0.01);
        // Fades the last 50 ms to zero; without it the note would stop with a step in the
        // waveform.
        double release = std::min(1.0, (length - t) / 0.05);
        double envelope = attack * release * std::exp(-t * 1.2);
        double s = std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t);
        out[first + i] += static_cast<float>(level * envelope * s);
    }
}

// A soft chord that swells in and out under a whole bar.
void AddPad(std::vector<float>& out, double start, double length, const int (&notes)[4],
            float level) {
    size_t first = static_cast<size_t>(start * kTuneSampleRate);
    size_t count = static_cast<size_t>(length * kTuneSampleRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kTuneSampleRate;
        // Half a sine wave over the length, squared below, so the chord starts and ends at zero
        // and peaks in the middle.
        double envelope = std::sin(kPi * t / length);
        double s = 0;
        for (int note : notes) {
            double f = Frequency(note);
            // The second sine is 0.3% sharp and beats slowly against the first, about 0.66 times a
            // second at 220 Hz.
            s += std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * f * 1.003 * t);
        }
        out[first + i] += static_cast<float>(level * envelope * envelope * s / 4);
    }
}

// A feedback echo, for a sense of space.
void AddEcho(std::vector<float>& out, double delay, float feedback) {
    size_t step = static_cast<size_t>(delay * kTuneSampleRate);
    // Working forward in place reads samples that already hold echo, so with feedback 0.3 the
    // repeats come at 0.3, 0.09, 0.027 and so on.
    for (size_t i = step; i < out.size(); ++i) out[i] += feedback * out[i - step];
}

void Normalise(std::vector<float>& out, float peak) {
    float top = 0;
    for (float s : out) top = std::max(top, std::fabs(s));
    // Silence has no peak to scale by and would divide by zero.
    if (top <= 0) return;
    for (float& s : out) s *= peak / top;
}

}  // namespace

std::vector<float> SynthesiseTune() {
    // A minor, F, C, G, then A minor held to the end.
    const int chords[5][4] = {
        {57, 60, 64, 69}, {53, 57, 60, 65}, {48, 55, 60, 64}, {55, 59, 62, 67}, {57, 60, 64, 69}};
    const int arpeggio[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    const double bar = kBeat * kBeatsPerBar;
    const int bars = 5;
    // Five bars of 2.4 s plus 2.5 s make 14.5 s. The last pad starts at 9.6 s and runs 4.4 s,
    // leaving half a second for the echo.
    std::vector<float> out(static_cast<size_t>((bars * bar + 2.5) * kTuneSampleRate), 0.0f);

    for (int b = 0; b < bars; ++b) {
        double start = b * bar;
        const int(&chord)[4] = chords[b];
        bool last = b == bars - 1;
        AddPad(out, start, last ? bar + 2.0 : bar, chord, 0.18f);
        if (last) {
            // The closing chord is rolled, each note 60 ms after the one before.
            for (int k = 0; k < 4; ++k) AddPluck(out, start + k * 0.06, 3.5, chord[k] + 12, 0.22f);
            AddBass(out, start, bar + 1.5, chord[0] - 12, 0.45f);
            continue;
        }
        for (int step = 0; step < 8; ++step) {
            int note = chord[arpeggio[step]] + 12;
            // Steps are 0.3 s apart but plucks last 1.2 s, so each rings on over the following
            // ones. The first of the bar is louder to mark the beat.
            AddPluck(out, start + step * kBeat / 2, 1.2, note, step == 0 ? 0.3f : 0.22f);
        }
        AddBass(out, start, bar / 2, chord[0] - 12, 0.45f);
        AddBass(out, start + bar / 2, bar / 2, chord[0] - 12, 0.38f);
    }
    AddEcho(out, kBeat * 0.75, 0.3f);
    Normalise(out, 0.8f);
    return out;
}

std::string EncodeWav16(const std::vector<float>& samples, int sampleRate) {
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36.
    put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, static_cast<uint32_t>(sampleRate), 4);
    put(out, static_cast<uint32_t>(sampleRate) * 2, 4);
    put(out, 2, 2);   // bytes per frame
    put(out, 16, 2);  // bits per sample
    out += "data";
    put(out, dataBytes, 4);
    for (float s : samples) {
        // After clamping, the value lies within -32767 to 32767, so the 16-bit cast cannot wrap.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
    return out;
}

}  // namespace launcher_content
