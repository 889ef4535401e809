#pragma once
// The launcher's tune "WAVES\MAIN.WAV": a short synthesised piece, the same
// bytes on every build.

#include <string>
#include <vector>

namespace launcher_content {

constexpr int kTuneSampleRate = 22050;

// Samples of the tune, mono, in -1..1.
std::vector<float> SynthesiseTune();

// The bytes of a 16-bit PCM mono WAVE file.
std::string EncodeWav16(const std::vector<float>& samples, int sampleRate);

}  // namespace launcher_content
