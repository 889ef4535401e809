#pragma once
// Values the frame driver sets for each frame and the stages of the frame
// read (view range, grid, frustum, frame constants), plus the flags and
// counters the stages hand back to it.

#include <array>
#include <cstdint>

constexpr int kFrustumRows = 47;
// Rows 0..34 are recomputed from the view pyramid every frame.
constexpr int kRotatedFrustumRows = 35;
constexpr int kMaxScreenWidth = 1600;
constexpr int kMaxScreenHeight = 1200;
constexpr int kDebugCounterCount = 32;

// View points relative to the camera, and for the edge rows 6, 8, 10 and 12
// the vector d = P[row] - P[row - 1] with its squared length.
struct FrustumTable {
    std::array<float, kFrustumRows> x{}, y{}, z{};
    std::array<float, kFrustumRows> len2{}, dx{}, dy{}, dz{};
};

struct FrameValues {
    float ScreenStepX = 0.0f;  // 1 / render width
    float ScreenStepY = 0.0f;  // 1 / render height
    float FrameTime = 0.0f;    // FrameIndex * 0.01

    // View range of the frame and its derived values.
    float ViewRange2 = 0.0f;
    float ViewRange = 0.0f;
    float InvViewRange2 = 0.0f;
    float ViewRange2Scale = 0.0f;  // 65536 / ViewRange2
    float InvViewRange = 0.0f;

    float Pi = 0.0f;
    float InvPi = 0.0f;
    float HalfInvPi = 0.0f;  // 0.5 / pi
    float HalfPi = 0.0f;
    float QuarterPi = 0.0f;
    float InvHalfPiSquared = 0.0f;  // (1 / (pi / 2))^2
    float InvPiSquared = 0.0f;      // (1 / pi)^2

    // Ambient and fade terms of the lighting.
    float LightScale = 0.0f;   // 1 - ambient * 0.01
    float LightAdd = 0.0f;     // ambient * LightCount * 655.3344140625
    float FadeScale = 0.0f;    // 1 / (LightCount + 1)
    float FadeFalloff = 0.0f;  // FadeScale / ViewRange2
    float InvVolNodes = 0.0f;  // 1 / volnodes

    // Grid of the frame: from gridsize, then 4 from the depth-of-field block on.
    int32_t BlockSizeX = 4;
    int32_t BlockSizeY = 4;
    int32_t HalfBlockSizeX = 2;
    int32_t HalfBlockSizeY = 2;
    int32_t GridLevel = 2;
    int32_t GridLevelMinus1 = 1;

    // The eye: camera position plus frustum row 0.
    std::array<float, 3> RayOrigin{};
    FrustumTable FrustumPointTable;
    // Entry c = c * ScreenStepX, for c = 0 .. render width.
    std::array<float, kMaxScreenWidth + 1> ColumnRamp{};

    int32_t MirrorFlag = 0;              // some visible object reflects this frame
    int32_t VolumetricDrawnFlag = 0;     // glow or volumetric light was drawn
    std::array<int32_t, 2> GlowFlags{};  // [0] is the glow stage's GlowFlag
    std::array<int32_t, kDebugCounterCount> DebugCounters{};
    std::array<std::array<int32_t, 20>, 8> DebugCounterTables{};
    int32_t Pass2FrameCounter = 0;  // 0 .. 32,767
    uint32_t EmptyBlockTally = 0;   // counted by the last, empty block
};

extern FrameValues FrameVars;
