/*
 * Owns the renderer's work buffers and lookup tables, and the directory of pointers into them.
 * AllocRenderBuffers frees the old set, allocates a new one for the given sizes and points the
 * directory at it; either all of it succeeds or nothing stays allocated. InitMathTables must
 * follow, since until then the math tables hold zeros and the arctangent pointers are not set. The
 * directory owns nothing, so pointers taken from it or from the buffers die with the next
 * allocation or free.
 */
#include "RenderBuffers.h"

#include <algorithm>
#include <new>
#include <span>

#include "Config.h"
#include "ErrorHandler.h"
#include "FrameValues.h"
#include "MathTables.h"

RenderBuffers Buffers;
LookupDirectory Lookup;

namespace {

constexpr int16_t kErrorNotEnoughMemory = 5;

// Zero-filled, or null when the memory is not there.
template <typename T>
std::unique_ptr<T[]> Allocate(size_t count, bool& ok) {
    // After the first failure later calls do nothing, so AllocateAll can chain its requests and
    // test ok once at the end.
    if (!ok) return nullptr;
    // At least one element, so null means failure only: a render width of 1 asks for 0 half-frame
    // pixels.
    std::unique_ptr<T[]> block(new (std::nothrow) T[count == 0 ? 1 : count]());
    if (!block) ok = false;
    return block;
}

void FillLookupDirectory() {
    Lookup = LookupDirectory{};
    // The centre pointers take signed indices: AcosCentre[-1] is the entry just below cosine 0.
    Lookup.AcosCentre = Buffers.AcosTable.get() + kCosTableCentre;
    Lookup.AcosCubeCentre = Buffers.AcosCubeTable.get() + kCosTableCentre;
    Lookup.AcosSquareCentre = Buffers.AcosSquareTable.get() + kCosTableCentre;
    Lookup.CosClampCentre = Buffers.CosClampTable.get() + kCosTableCentre;
    for (int c = 0; c < kShadeCurveCount; ++c) {
        Lookup.ShadeCurveCentres[c] = Buffers.ShadeCurves[c].get() + kShadeCurveCentre;
    }
    Lookup.Gauss = Buffers.GaussTable.get();
    Lookup.Samples = Buffers.SampleBuffer.get();
}

// No object, no mirrored object, no light masks.
void InitSampleRecords(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SampleRecord& r = Buffers.SampleBuffer[i];
        // The other words stay at the zero Allocate gave them.
        r.words[0] = -2;
        r.words[1] = -2;
    }
}

bool AllocateAll(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t pixels = w * h;
    const size_t screen = static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
    bool ok = true;
    RenderBuffers& b = Buffers;
    b.SampleBuffer = Allocate<SampleRecord>(pixels, ok);
    b.VolPixelBuffer = Allocate<VolPixel>(pixels, ok);
    b.DofBuffer = Allocate<uint32_t>(pixels * 2, ok);
    b.DepthBuffer = Allocate<float>(pixels * 2, ok);
    b.GridLineTable2 = Allocate<uint8_t>(h * kGridLineRowBytes, ok);
    b.ShaGridLineTable = Allocate<uint8_t>(h * kGridLineRowBytes, ok);
    b.HalfFrameBuffer = Allocate<uint32_t>((w / 2) * (h / 2), ok);
    b.AcosTable = Allocate<float>(kCosTableSize, ok);
    b.AcosCubeTable = Allocate<float>(kCosTableSize, ok);
    b.AcosSquareTable = Allocate<float>(kCosTableSize, ok);
    b.CosClampTable = Allocate<float>(kCosTableSize, ok);
    for (auto& curve : b.ShadeCurves) curve = Allocate<float>(kShadeCurveSize, ok);
    b.InvSqrtTable = Allocate<float>(kInvSqrtTableSize, ok);
    b.GaussTable = Allocate<float>(kGaussTableSize, ok);
    b.RecipTable = Allocate<int32_t>(kRecipTableSize, ok);
    b.AtanTable = Allocate<float>(kAtanTableSize, ok);
    b.AtanIntTable = Allocate<int32_t>(kAtanTableSize, ok);
    // Sized from the gridsize in force now; a later change from above 1 down to 1 needs more
    // entries than are held here.
    b.rayDirEntries = RayDirGridEntries(width, height, Config.gridsize);
    b.RayDirGrid = Allocate<RayDirEntry>(b.rayDirEntries, ok);
    for (auto& frame : b.EffectFrames) frame = Allocate<uint32_t>(screen, ok);
    b.blurFrameCount =
        Config.motionblur < 0 ? 0 : std::min(Config.motionblur, kMaxMotionBlurFrames);
    if (b.blurFrameCount > 0) {
        b.BlurFrames =
            Allocate<std::unique_ptr<uint32_t[]>>(static_cast<size_t>(b.blurFrameCount), ok);
        // ok is tested first because BlurFrames itself is null when its own request failed.
        for (int32_t i = 0; ok && i < b.blurFrameCount; ++i)
            b.BlurFrames[i] = Allocate<uint32_t>(pixels, ok);
        for (auto& sums : b.BlurSums) sums = Allocate<int32_t>(pixels, ok);
    }
    if (ok) InitSampleRecords(pixels);
    return ok;
}

}  // namespace

size_t RayDirGridEntries(int32_t width, int32_t height, int32_t gridsize) {
    const size_t w = static_cast<size_t>(width < 0 ? 0 : width);
    const size_t h = static_cast<size_t>(height < 0 ? 0 : height);
    if (gridsize <= 1) return w * h;
    // Any step above 1 keeps one entry per 4x4 pixels, sides rounded down: 640x480 takes 19,200
    // entries, against 307,200 at step 1.
    return (w / 4) * (h / 4);
}

bool AllocRenderBuffers(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    // The old set goes first, so even a rejected size leaves no buffers behind; a rejected size
    // neither sets ErrorCode here nor writes the log, unlike a failed allocation.
    FreeRenderBuffers();
    if (width < 1 || height < 1 || width > kMaxScreenWidth || height > kMaxScreenHeight)
        return false;
    if (screenWidth < 1 || screenHeight < 1 || screenWidth > kMaxScreenWidth ||
        screenHeight > kMaxScreenHeight) {
        return false;
    }
    Buffers.width = width;
    Buffers.height = height;
    Buffers.screenWidth = screenWidth;
    Buffers.screenHeight = screenHeight;
    if (!AllocateAll(width, height, screenWidth, screenHeight)) {
        FreeRenderBuffers();
        ErrorCode = kErrorNotEnoughMemory;
        ErrorHandler::WriteLog("error.log", "Render Buffers: not enough memory for %dx%d \n ",
                               width, height);
        return false;
    }
    FillLookupDirectory();
    return true;
}

bool InitMathTables() {
    RenderBuffers& b = Buffers;
    if (!b.Allocated()) return false;
    FillRecipTable({b.RecipTable.get(), kRecipTableSize});
    FillAtanTables({b.AtanTable.get(), kAtanTableSize}, {b.AtanIntTable.get(), kAtanTableSize});
    // Four spans of one type: the cosine clamp comes third and the square last, and the compiler
    // would not notice a swap.
    FillCosineTables({b.AcosTable.get(), kCosTableSize}, {b.AcosCubeTable.get(), kCosTableSize},
                     {b.CosClampTable.get(), kCosTableSize},
                     {b.AcosSquareTable.get(), kCosTableSize});
    std::span<float> curves[kShadeCurveCount];
    for (int c = 0; c < kShadeCurveCount; ++c)
        curves[c] = {b.ShadeCurves[c].get(), kShadeCurveSize};
    FillShadeCurves(curves);
    FillGaussTable({b.GaussTable.get(), kGaussTableSize});
    FillInvSqrtTable({b.InvSqrtTable.get(), kInvSqrtTableSize});
    Lookup.AtanCentre = b.AtanTable.get() + kAtanTableCentre;
    Lookup.AtanIntCentre = b.AtanIntTable.get() + kAtanTableCentre;
    return true;
}

void FreeRenderBuffers() {
    // Assigning a fresh value frees the old blocks through their unique_ptr; the directory is
    // reset with them so that it keeps no stale pointers.
    Buffers = RenderBuffers{};
    Lookup = LookupDirectory{};
}
