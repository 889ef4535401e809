// A stretch of the demo tour rendered with the real and with the opened
// preselection, frame by frame, and the pixels that differ counted per frame
// and per object. Slow and tied to a built run folder, so it runs only when
// asked: TESSARION_TOUR_RUN=<run folder> and TESSARION_TOUR_FRAMES=
// first:last:step (frame indices), optionally TESSARION_TOUR_GRID=1|4 and
// TESSARION_TOUR_PARTS=<mask of openpresel::Parts>.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Config.h"
#include "FrameDriver.h"
#include "FrameHarness.h"
#include "OpenPreselection.h"
#include "PpmFile.h"
#include "PathResolver.h"
#include "RenderBuffers.h"
#include "ScreenModes.h"
#include "rayrender.h"

namespace {

struct TourFrame {
    std::vector<uint32_t> pixels;
    std::vector<int32_t> objects;
};

// The demo as the run loop sets it up, at the settings of its configuration
// with the post-passes that do not touch the render passes switched off.
FrameGeometry LoadDemo(int32_t gridsize) {
    framefix::ResetAll();
    ReadConfig();
    ReadSceneConfig();
    Config.gridsize = gridsize;
    Config.volumetric = 0;
    Config.alias = 0;
    Config.depthoffield = 0;
    const FrameGeometry g = ComputeFrameGeometry(1, Config.screenhalf, 0);
    EXPECT_TRUE(framefix::SetUpScene(g.renderWidth, g.renderHeight, true));
    return g;
}

std::vector<TourFrame> RunTour(int32_t first, int32_t last, int32_t step, int32_t gridsize,
                               uint32_t parts) {
    const FrameGeometry g = LoadDemo(gridsize);
    std::vector<TourFrame> frames;
    openpresel::ScopedOpening opening(parts);
    const int32_t w = g.renderWidth, h = g.renderHeight;
    for (int32_t f = first; f <= last; f += step) {
        TourFrame t;
        t.pixels.assign(static_cast<size_t>(w * h), 0);
        const FrameRequest r = framefix::RequestFor(f, t.pixels, w, h);
        EXPECT_TRUE(RenderFrame(r));
        t.objects.resize(t.pixels.size());
        for (size_t i = 0; i < t.pixels.size(); ++i) {
            t.objects[i] = Buffers.SampleBuffer[i].words[SampleObj];
        }
        frames.push_back(std::move(t));
    }
    return frames;
}

TEST(OpenedTour, CountsThePixelsTheRealPreselectionChanges) {
    const char* run = std::getenv("TESSARION_TOUR_RUN");
    const char* range = std::getenv("TESSARION_TOUR_FRAMES");
    if (run == nullptr || range == nullptr) GTEST_SKIP() << "set TESSARION_TOUR_RUN and _FRAMES";
    int32_t first = 0, last = 0, step = 1;
    ASSERT_EQ(std::sscanf(range, "%d:%d:%d", &first, &last, &step), 3);
    const char* grid = std::getenv("TESSARION_TOUR_GRID");
    const char* partText = std::getenv("TESSARION_TOUR_PARTS");
    const int32_t gridsize = grid ? std::atoi(grid) : 4;
    const uint32_t parts =
        partText ? static_cast<uint32_t>(std::atoi(partText)) : openpresel::OpenAll;
    const std::string previous = tnfs::WorkingFolder();
    tnfs::SetWorkingFolder(run);
    const std::vector<TourFrame> real = RunTour(first, last, step, gridsize, 0);
    const std::vector<TourFrame> opened = RunTour(first, last, step, gridsize, parts);
    int64_t total = 0;
    for (size_t k = 0; k < real.size(); ++k) {
        // Keyed by the object the opened frame shows and the one the real
        // frame shows there.
        std::map<std::pair<int32_t, int32_t>, int32_t> byObject;
        int32_t differ = 0;
        for (size_t i = 0; i < real[k].pixels.size(); ++i) {
            if (real[k].pixels[i] == opened[k].pixels[i]) continue;
            ++differ;
            ++byObject[{opened[k].objects[i], real[k].objects[i]}];
        }
        total += differ;
        if (const char* dump = std::getenv("TESSARION_TOUR_DUMP")) {
            const int32_t frame = first + static_cast<int32_t>(k) * step;
            const int32_t w = Buffers.width, h = static_cast<int32_t>(real[k].pixels.size()) / w;
            for (int side = 0; side < 2; ++side) {
                const std::string path = std::string(dump) + "/tour-" + std::to_string(frame) +
                                         (side == 0 ? "-real.ppm" : "-open.ppm");
                test::WritePpm(path, (side == 0 ? real : opened)[k].pixels, w, h);
            }
        }
        std::string objects;
        for (const auto& [o, n] : byObject) {
            if (n >= 50) {
                const int32_t kind = o.first >= 0 ? Scene.ObjTable[o.first].Kind : -1;
                objects += " " + std::to_string(o.first) + "(" + std::to_string(kind) + ")/" +
                           std::to_string(o.second) + ":" + std::to_string(n);
            }
        }
        std::printf("frame %d: %d pixels differ;%s\n", first + static_cast<int32_t>(k) * step,
                    differ, objects.c_str());
    }
    std::printf("grid %d parts %u: %lld pixels differ over %zu frames\n", gridsize, parts,
                static_cast<long long>(total), real.size());
    framefix::ResetAll();
    tnfs::SetWorkingFolder(previous);
}

}  // namespace
