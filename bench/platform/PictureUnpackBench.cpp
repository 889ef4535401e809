// Unpacking a large picture from a pool file in each packing, as the engine
// does for every texture at start.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileManager.h"
#include "MemoryManager.h"
#include "PathResolver.h"

namespace {

// Builds a 1024 x 1024 picture of 16-bit texels in memory, writes it once to a temporary folder in
// the packing under test, then times reading it back. The one open file and one destination block
// serve all iterations, so only the read and unpacking are measured. After the loop the last
// result is compared with the source picture, and a mismatch turns the run into an error instead
// of a time.
constexpr int kSide = 1024;

enum Content { kBanded, kNoisy };

// Banded: horizontal runs of one colour, as in drawn pictures. Noisy: every
// texel differs from its neighbour, as in photographed textures.
std::vector<uint8_t> MakePicture(Content content) {
    // Four bytes of header, then two bytes per texel: 4 + 1024 * 1024 * 2 = 2,097,156 bytes.
    std::vector<uint8_t> block(4 + size_t(kSide) * kSide * 2);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = kSide;
    header->height = kSide;
    uint16_t* texels = PicturePixels16(header);
    uint32_t state = 7;
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
        state = state * 1664525u + 1013904223u;
        // In a banded picture i / 37 stays the same for 37 texels, so texels 0 to 36 share one
        // value and 37 to 73 the next. Runs carry on across row ends, as 1024 is not a multiple of
        // 37.
        texels[i] = content == kBanded ? static_cast<uint16_t>((i / 37) * 2654435761u >> 16)
                                       : static_cast<uint16_t>(state >> 16);
    }
    return block;
}

class Folder {
  public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tn-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : ".";
        tnfs::SetWorkingFolder(path_);
    }
    ~Folder() {
        tnfs::SetWorkingFolder("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

  private:
    std::string path_;
};

void BM_UnpackPicture(benchmark::State& state) {
    const auto packing = static_cast<int16_t>(state.range(0));
    const auto content = static_cast<Content>(state.range(1));
    Folder folder;
    MemoryManager memory;
    MemoryManager::SetMemLogFlag(0);
    const std::vector<uint8_t> picture = MakePicture(content);
    FileManager::WriteTbf("texture", reinterpret_cast<const PictureHeader*>(picture.data()),
                          nullptr, packing, 16);
    FILE* file = FileManager::FileOpen("texture.tbf", "rb");
    std::vector<uint8_t> block(picture.size());
    for (auto _ : state) {
        // The handle stays open between iterations, so each read has to start from the beginning
        // again.
        std::fseek(file, 0, SEEK_SET);
        // Cleared before each read, so the check after the loop sees the outcome of the last read
        // alone.
        ErrorCode = 0;
        benchmark::DoNotOptimize(FileManager::ReadTbfFile(file, block.data(), block.size()));
        benchmark::ClobberMemory();
    }
    if (ErrorCode != 0 || std::memcmp(block.data(), picture.data(), picture.size()) != 0) {
        state.SkipWithError("picture did not load back");
    }
    // Counts unpacked bytes, not file bytes, which keeps the throughput of the packings
    // comparable; file_kb shows the packed size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
    state.counters["file_kb"] =
        static_cast<double>(std::filesystem::file_size(
            std::filesystem::path(tnfs::Resolve("texture.tbf", tnfs::Access::Read).value()))) /
        1024.0;
    FileManager::FileClose(file);
}

BENCHMARK(BM_UnpackPicture)
    ->ArgNames({"packing", "noisy"})
    ->ArgsProduct({{kPackRaw, kPackByteRuns, kPackWordRuns}, {kBanded, kNoisy}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
