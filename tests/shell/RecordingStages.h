#pragma once
// Stand-ins for every stage the frame driver calls: each records its call
// with its arguments, may advance the fake clock, and the links show a small
// fake scene the test controls. Linked in place of the pending stages.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeClock;

struct StageRecorder {
    std::vector<std::string> calls;

    int32_t objCount = 3;
    int32_t lightCount = 2;
    float camera[6] = {};  // x, y, z, heading, pitch, bank
    std::array<float, 47> pyramid[3] = {};
    std::array<float, 10'000> viewRange{};
    std::array<float, 10'000> focus{};
    int32_t visObjCount = 0;
    int32_t topVisObjCount = 0;
    std::array<int32_t, 800> visObjList{};
    int32_t bspPlaneCount = 0;
    int32_t frameLightCount = 0;
    std::array<int32_t, 1'201> lineOffset{};
    std::array<int32_t, 1'280> lineVolFlag{};

    // What the stages hand back.
    int32_t visibleObjects = 4;
    int32_t mirrorResult = 0;
    bool volumetricDrawn = false;

    // Counter ticks a stage's call takes.
    std::map<std::string, int64_t> ticks;
    FakeClock* clock = nullptr;
    // Runs inside every call, after it was recorded.
    std::function<void(const std::string& name)> onCall;
};

StageRecorder& Recorder();
// Fresh fake scene and no recorded calls.
void ResetRecorder();
// The recorded calls without their arguments.
std::vector<std::string> CallNames();
// The first recorded call of that name with its arguments, or "".
std::string FindCall(const std::string& name);
int CountCalls(const std::string& name);
