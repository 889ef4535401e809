// The mixer runs on the audio thread for every block the device asks for:
// sixteen sample channels and two streams into 44.1 kHz 16-bit stereo.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "SoundMixer.h"

namespace {

// Prepares playing buffers with differing formats, rates, volumes and pans, then times mixing them
// into one block of output. MakeChannels keeps the buffers owned by shared pointers, while the
// mixer gets a list of raw pointers, so the owning vector must outlive the loop.
std::vector<std::shared_ptr<SoundBuffer>> MakeChannels(int count) {
    const PcmFormat formats[] = {{22050, 1, 8}, {22050, 2, 16}, {44100, 2, 16}, {11025, 1, 16}};
    std::vector<std::shared_ptr<SoundBuffer>> buffers;
    for (int i = 0; i < count; ++i) {
        const PcmFormat& f = formats[i % 4];
        // Each buffer holds one second of sound: 22,050 bytes for the first format.
        auto b = std::make_shared<SoundBuffer>(f, f.BytesPerSecond());
        for (uint32_t j = 0; j < b->Bytes(); ++j) b->Data()[j] = static_cast<uint8_t>(j * 7 + i);
        b->SetFrequency(f.rate + 37u * i);  // off the output rate: interpolated
        b->SetVolume(-100 * i);
        // Pans cycle through -1000, -500, 0, 500 and 1000. With four formats, a pairing of format
        // and pan repeats only after 20 channels.
        b->SetPan(500 * (i % 5) - 1000);
        b->Play(true);
        buffers.push_back(b);
    }
    return buffers;
}

void BM_MixChannels(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    auto buffers = MakeChannels(channels);
    std::vector<SoundBuffer*> list;
    for (auto& b : buffers) list.push_back(b.get());
    const PcmFormat out{44100, 2, 16};
    constexpr size_t kFrames = 1024;
    std::vector<uint8_t> output(kFrames * out.BlockAlign());
    // Kept outside the loop so its storage can be reused from block to block.
    std::vector<float> scratch;
    for (auto _ : state) {
        MixSoundBuffers(list.data(), list.size(), out, 1.0f, 1.0f, output.data(), output.size(),
                        scratch);
        benchmark::DoNotOptimize(output.data());
    }
    // Items are output frames, 1024 per pass whatever the number of channels.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_MixChannels)->Arg(1)->Arg(4)->Arg(18);

}  // namespace
