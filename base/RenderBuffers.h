#pragma once
// The render work buffers whose size depends on the frame, and the lookup
// tables of the renderer. Allocated once per run (AllocRenderBuffers), filled
// (InitMathTables) and freed at the end of the run (FreeRenderBuffers).
// Every buffer is zero-filled when allocated.

#include <cstddef>
#include <cstdint>
#include <memory>

// One record per pixel: sixteen 32-bit words (object, mirrored object, light
// masks, u and v, the mirror's u and v, light codes, ...).
struct SampleRecord {
    int32_t words[16];
};
static_assert(sizeof(SampleRecord) == 64);

// Glow and volumetric values of one pixel.
struct VolPixel {
    int32_t words[4];
};
static_assert(sizeof(VolPixel) == 16);

// The primary ray direction of one grid point; the fourth float is padding.
struct RayDirEntry {
    float x, y, z, pad;
};
static_assert(sizeof(RayDirEntry) == 16);

constexpr int kCosTableSize = 16'384;
constexpr int kCosTableCentre = 8'192;
constexpr int kShadeCurveCount = 17;
constexpr int kShadeCurveSize = 4'096;
constexpr int kShadeCurveCentre = 2'048;
constexpr int kInvSqrtTableSize = 30'000;
constexpr int kGaussTableSize = 8'192;
constexpr int kRecipTableSize = 16'384;
constexpr int kAtanTableSize = 60'000;
constexpr int kAtanTableCentre = 30'000;
constexpr int kEffectFrameCount = 4;
constexpr int kMaxMotionBlurFrames = 128;
// One row of the per-grid-line object tables: one byte per object.
constexpr int kGridLineRowBytes = 800;

struct RenderBuffers {
    // W, H: mode width and band height; SW, SH: screen size.
    int32_t width = 0;
    int32_t height = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t blurFrameCount = 0;  // motionblur at allocation
    size_t rayDirEntries = 0;

    std::unique_ptr<SampleRecord[]> SampleBuffer;  // W x H
    std::unique_ptr<VolPixel[]> VolPixelBuffer;    // W x H
    std::unique_ptr<uint32_t[]> DofBuffer;         // W x H x 2 words
    std::unique_ptr<float[]> DepthBuffer;          // W x H x 2 floats
    std::unique_ptr<uint8_t[]> GridLineTable2;     // H x 800 bytes
    std::unique_ptr<uint8_t[]> ShaGridLineTable;   // H x 800 bytes
    std::unique_ptr<uint32_t[]> HalfFrameBuffer;   // (W/2) x (H/2)
    std::unique_ptr<float[]> AcosTable;
    std::unique_ptr<float[]> AcosCubeTable;
    std::unique_ptr<float[]> AcosSquareTable;
    std::unique_ptr<float[]> CosClampTable;
    std::unique_ptr<float[]> ShadeCurves[kShadeCurveCount];
    std::unique_ptr<float[]> InvSqrtTable;
    std::unique_ptr<float[]> GaussTable;
    std::unique_ptr<int32_t[]> RecipTable;
    std::unique_ptr<float[]> AtanTable;
    std::unique_ptr<int32_t[]> AtanIntTable;
    // One entry per grid point of the 4-step grid ((W/4) x (H/4)); at
    // gridsize 1 one entry per pixel (W x H), entry y * W + x.
    std::unique_ptr<RayDirEntry[]> RayDirGrid;
    std::unique_ptr<uint32_t[]> EffectFrames[kEffectFrameCount];  // SW x SH each
    // Motion blur: ring of past frames and the running channel sums, both
    // addressed by width (W x H), not by the frame pitch.
    std::unique_ptr<std::unique_ptr<uint32_t[]>[]> BlurFrames;
    std::unique_ptr<int32_t[]> BlurSums[3];

    bool Allocated() const { return SampleBuffer != nullptr; }
};

// Pointers the renderer reads its tables through.
struct LookupDirectory {
    const float* AcosCentre = nullptr;  // entry for cosine 0
    const float* AcosCubeCentre = nullptr;
    const float* AcosSquareCentre = nullptr;
    const float* CosClampCentre = nullptr;
    const float* ShadeCurveCentres[kShadeCurveCount] = {};
    const float* Gauss = nullptr;
    SampleRecord* Samples = nullptr;
    const float* AtanCentre = nullptr;  // set by InitMathTables
    const int32_t* AtanIntCentre = nullptr;
};

extern RenderBuffers Buffers;
extern LookupDirectory Lookup;

// Allocates every buffer and table for mode width W, band height H and
// screen SW x SH (each at most 1600 x 1200, else false), with
// `Config.motionblur` ring frames. On a failed
// allocation everything is freed again, the platform error code is set to 5
// ("Not enough memory"), one line goes to "error.log" and false is returned;
// the run must then not render.
bool AllocRenderBuffers(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);
// Fills the tables; needs AllocRenderBuffers first. Returns false without them.
bool InitMathTables();
void FreeRenderBuffers();

// Entries of RayDirGrid for a frame and grid step.
size_t RayDirGridEntries(int32_t width, int32_t height, int32_t gridsize);
