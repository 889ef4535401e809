/*
 * Carries one run from set-up to tear-down and turns the way it ended into an exit code. SetUpRun
 * prepares the display, buffers, scene and tables, or returns the reason why it could not. After a
 * warm-up, RunFrames repeats input, rendering, effects, counting and presentation until the run
 * ends, and TearDown follows a failed set-up as well. The steps pass their results on through
 * shared globals such as Startup, Scene, RunVars and Timing, so their order matters.
 */
#include "RunLoop.h"

#include <algorithm>
#include <optional>
#include <string>

#include "AttributeFiles.h"
#include "BenchLog.h"
#include "ColorRamps.h"
#include "DataPools.h"
#include "DisplayLoss.h"
#include "EngineGlobals.h"
#include "FrameDriver.h"
#include "FramePresentation.h"
#include "FrameRateDisplay.h"
#include "MathTables.h"
#include "MotionBlur.h"
#include "MouseInput.h"
#include "PictureDrawing.h"
#include "PixelPasses.h"
#include "RenderBuffers.h"
#include "RunProgress.h"
#include "RunStages.h"
#include "SceneLog.h"
#include "SceneReader.h"
#include "SceneState.h"
#include "ScreenModes.h"
#include "Screenshots.h"
#include "TextFont.h"
#include "TextureTable.h"
#include "ViewPyramid.h"
#include "VirtualKeys.h"
#include "WarmUp.h"
#include "normhi.h"
#include "raymoveprimitive.h"

namespace {

constexpr float kBspViewDistance = 50'000.0f;
// Columns of the loading picture shown while the scene loads.
constexpr int32_t kLoadingColumns = 320;

// What set-up hands to the frame loop and to tear-down.
struct RunContext {
    WindowHandle window = nullptr;
    FrameGeometry geometry;
    // First row of the letterbox band (0 without screenhalf).
    int32_t bandTop = 0;
    bool sceneLoaded = false;
};

// The draw target as a frame of the run's screen size; empty when there is
// no page, or one too small for the screen.
FrameTarget FetchFrame() {
    DrawTargetRecord target;
    svgahi::GetDrawTarget(&target);
    if (!target.address || target.width < Startup.ScreenWidth ||
        target.height < Startup.ScreenHeight) {
        return {};
    }
    // The page's pitch is in bytes while FrameTarget counts 32-bit pixels: 2560 bytes make a step
    // of 640.
    return {reinterpret_cast<uint32_t*>(target.address), target.pitch / 4, Startup.ScreenWidth,
            Startup.ScreenHeight};
}

uint32_t* RowOf(const FrameTarget& frame, int32_t row) {
    return frame.pixels + static_cast<ptrdiff_t>(row) * frame.pitch;
}

// The scene loader's progress picture: the banner, shown at once.
void ShowLoadingProgress(const FrameGeometry& g) {
    svgahi::ClearScreen(0);
    const FrameTarget frame = FetchFrame();
    if (!frame.pixels) return;
    DrawPictureWipe(frame, GfxPicture(BannerPictureFor(g.modeWidth)), kLoadingColumns);
    PresentFrame(1);
}

// The ray pool as the texture table loads from it.
TextureSource RayPoolTextures() {
    TextureSource source;
    source.count = Pools.RayPoolCount;
    // The callbacks capture nothing, so they may be kept after this function has returned.
    source.load = [](int32_t entry) { return LoadRayPoolImage(entry); };
    source.release = [](PictureHeader* picture) { ReleaseRayPoolImage(picture); };
    return source;
}

void LoadPoolPictureTables() {
    // A pool that does not open is passed over: its pictures are not loaded and set-up goes on.
    if (OpenGfxPool()) LoadPoolPictures(Pools.GfxPoolFile, Pools.GfxPoolCount, Pools.PictureTable);
    if (OpenMenuPool()) {
        LoadPoolPictures(Pools.MenuPoolFile, Pools.MenuPoolCount, Pools.MenuPictureTable);
    }
}

void PrepareSceneObjects(const SceneLoadReport& report) {
    SceneState& s = Scene;
    if (Config.showvolsphere != 0) {
        for (int32_t o = 0; o < s.ObjCount; ++o) {
            if (s.ObjTable[o].Kind == KindSphere) s.ObjTable[o].VolSphereFlag = 1;
        }
    }
    LoadObjectAttributes(report);
    for (int32_t o = 0; o < s.ObjCount; ++o) {
        s.ObjVisible[o] = 1;
        UpdateObjectDerived(o);
    }
    CalcTextureAdd();
    for (int32_t o = 0; o < s.ObjCount; ++o) {
        ObjRecord& obj = s.ObjTable[o];
        // Bit 0 of Gen becomes ViewRayFlag and bit 1 ShaRayFlag: Gen 3 sets both, Gen 2 only the
        // second. The split comes after LoadObjectAttributes, so it uses Gen as the attributes
        // leave it.
        obj.ViewRayFlag = obj.Gen & 1;
        obj.ShaRayFlag = (obj.Gen >> 1) & 1;
    }
}

void ScaleLightColours() {
    SceneState& s = Scene;
    // Every colour is multiplied by the number of lights: with 4 lights, 0.5 becomes 2.0. A second
    // call would scale again, so this must run once per loaded scene.
    const float scale = static_cast<float>(s.LightCount);
    for (int32_t l = 0; l < s.LightCount; ++l) {
        LightRecord& light = s.LightTable[l];
        light.ColorR *= scale;
        light.ColorG *= scale;
        light.ColorB *= scale;
    }
}

// A run over a scene that gave nothing to render would time an empty picture
// and log it as a result: it is not started, and the user is told why.
void ReportSceneNotLoaded(const std::string& why) {
    LogSceneError("%s did not load: %s; the run was not started and no log was written",
                  Config.scene.c_str(), why.c_str());
    const std::string text = "The scene " + Config.scene + " did not load: " + why +
                             ". The run was not started and no benchmark log was written.";
    ErrorHandler::ReportFailure(text.c_str());
}

// Without its work buffers the run cannot render. Said where the user sees it,
// not only in error.log.
void ReportNoWorkBuffers(const FrameGeometry& g) {
    const std::string text = "There is not enough memory for the render buffers of " +
                             std::to_string(g.modeWidth) + "x" + std::to_string(g.bandHeight) +
                             ". The run was not started and no benchmark log was written.";
    ErrorHandler::ReportFailure(text.c_str());
}

// Everything up to the warm-up; a run that cannot render gets its end.
std::optional<RunEnd> SetUpRun(RunContext& run) {
    ReadEffectsScript();
    BuildEffectTimelines();
    const float distance =
        Config.bspmode != 0 ? kBspViewDistance : static_cast<float>(Config.distancefalloff);
    // Kept as a square, so a distance of 50,000 is stored as 2.5e9. FillViewTableDefaults takes
    // this value further down, so it must be set first.
    FrameVars.ViewRange2 = distance * distance;

    // The assignment yields run.geometry itself, so g refers to the stored geometry, which the
    // frame loop reads later, and not to a temporary.
    const FrameGeometry& g = run.geometry =
        ComputeFrameGeometry(Startup.ScreenMode, Config.screenhalf, Config.sizefactor);
    run.bandTop = Config.screenhalf != 0 ? (g.screenHeight - g.bandHeight) / 2 : 0;
    // Only a full-screen run changes the display mode; a windowed run goes straight on.
    if (Config.window == 0 &&
        NormalWin::SetDirectDrawMode(g.screenWidth, g.screenHeight, 32, 0, 2) == 0) {
        NormalWin::ShowPendingError();
        return RunEnd::DisplayLost;
    }
    // FetchFrame measures the page against these two values, so they must be set before its first
    // call below.
    Startup.ScreenWidth = g.screenWidth;
    Startup.ScreenHeight = g.screenHeight;
    MouseInput::HideMouseCursor();
    MouseInput::HideOsCursor();
    LoadTextFont();

    if (!AllocRenderBuffers(g.modeWidth, g.bandHeight, g.screenWidth, g.screenHeight)) {
        ReportNoWorkBuffers(g);
        return RunEnd::NoWorkBuffers;
    }
    InitMathTables();
    FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, FrameVars.ViewRange2);
    // Ends the run before the pools and the scene are loaded when there is no page to draw on.
    if (!FetchFrame().pixels) return RunEnd::DisplayLost;

    // Must come before the scene load, whose progress callback draws a banner from these pictures.
    LoadPoolPictureTables();
    const SceneLoadReport report = LoadLwsScene(0.0f, [&g](int32_t) { ShowLoadingProgress(g); });
    // An empty reason means that the scene can be rendered.
    if (const std::string why = SceneNotLoadedReason(report); !why.empty()) {
        ReportSceneNotLoaded(why);
        return RunEnd::SceneNotLoaded;
    }
    PrepareSceneObjects(report);
    // Set only after PrepareSceneObjects has read the attributes, because TearDown takes it as
    // leave to write them back.
    run.sceneLoaded = true;
    RunVars.LocalFramestep = Config.framestep;
    // A working copy: RunFrames adds frame shifts to it while the configured start stays as it
    // was.
    RunVars.StartFrame = Config.startframe;
    ScaleLightColours();
    // Must come before RayPoolTextures, which copies the pool's count at the moment it is called.
    OpenRayPool();
    SetupTextureTable(Config.editor, RayPoolTextures());
    SetupColorRamps();
    // The zoom is a percentage: 100 becomes 1.0.
    SetupViewPyramid(static_cast<float>(Config.zoomfaktor) * 0.01f);
    // The centre of the rendered band and not of the screen: a band of 640 x 240 gives 320 and
    // 120.
    RunVars.ScreenCentreX = g.modeWidth / 2;
    RunVars.ScreenCentreY = g.bandHeight / 2;
    return std::nullopt;
}

// --- one frame -------------------------------------------------------------

struct FrameInput {
    int32_t key = 0;
    MouseState mouse;
};

FrameInput ReadInput(WindowHandle window) {
    PumpEngineMessages(window);
    KeyRecord keys;
    FrameInput input;
    MouseInput::GetKeyRecord(&keys);
    MouseInput::GetMouseState(&input.mouse);
    input.key = keys.key;
    // A closed window ends the run like Esc.
    if (QuitRequested()) input.key = kVkEscape;
    return input;
}

int32_t PointerButtons(const MouseState& mouse) {
    // One bit per button: left and middle held together give 5.
    return (mouse.left ? 1 : 0) | (mouse.right ? 2 : 0) | (mouse.middle ? 4 : 0);
}

void HandleKeys(const FrameInput& input) {
    // The mouse moves the camera while the flag is 0. Outside the editor the space key switches
    // the flag, which takes effect here from the next frame on.
    if (RunVars.FreeLookFlag == 0) {
        MoveFreeLookCamera(input.mouse.x, input.mouse.y, PointerButtons(input.mouse));
    }
    const CameraState& cam = Motion.Camera;
    SetCameraValues(cam.CamX, cam.CamY, cam.CamZ, cam.CamAngle0, cam.CamAngle1, cam.CamAngle2);
    if (Config.editor == 0) {
        if (input.key == kVkSpace) RunVars.FreeLookFlag = RunVars.FreeLookFlag == 0 ? 1 : 0;
    } else {
        HandleEditorKeys(input.key);
    }
    // Counts from an idle value of 1: the first frame with a key gives 2, the next 3. Changing to
    // another key without a pause does not restart the count.
    RunVars.KeyHeldFrames = input.key != 0 ? RunVars.KeyHeldFrames + 1 : 1;
}

bool RenderTimed(const RunContext& run, const FrameTarget& frame, const FrameInput& input) {
    const FrameGeometry& g = run.geometry;
    FrameRequest request;
    request.renderWidth = g.renderWidth;
    request.renderHeight = g.renderHeight;
    // RunFrames must have computed FrameIndex for this frame before the call; the request only
    // copies it.
    request.frameIndex = RunVars.FrameIndex;
    request.framePosition = RunVars.FramePosition;
    request.keyCode = input.key;
    request.freeLookFlag = RunVars.FreeLookFlag;
    request.pointerX = input.mouse.x;
    request.pointerY = input.mouse.y;
    request.pointerButtons = PointerButtons(input.mouse);
    request.fullFrame = 1;
    request.target = frame;
    TimerSlot& slot = Timing.RunTimerSlots[kSlotRenderFrame];
    // Only RenderFrame lies between start and stop, so filling in the request is not part of the
    // render time.
    StartTimer(slot);
    const bool rendered = RenderFrame(request);
    StopTimer(slot);
    return rendered;
}

EffectArea EffectAreaOf(const RunContext& run, const FrameTarget& frame) {
    const FrameGeometry& g = run.geometry;
    EffectArea area;
    // origin is the first pixel of the screen and target the first of the band; both use the same
    // pitch.
    area.origin = frame.pixels;
    area.target = RowOf(frame, g.bandTop);
    area.pitch = frame.pitch;
    area.modeWidth = g.modeWidth;
    area.bandHeight = g.bandHeight;
    area.screenWidth = g.screenWidth;
    area.screenHeight = g.screenHeight;
    area.renderWidth = g.renderWidth;
    area.renderHeight = g.renderHeight;
    return area;
}

// Table entry of the effect timelines.
int32_t EffectEntry() {
    return RunVars.StartFrame + RunVars.FrameNumber;
}

void ApplyEffects(const RunContext& run, const FrameTarget& frame) {
    TimerSlot& slot = Timing.RunTimerSlots[kSlotEffects];
    StartTimer(slot);
    if (Config.demoeffects != 0) {
        const EffectArea area = EffectAreaOf(run, frame);
        // Each stage works on the pixels that the one before it left, so changing this order
        // changes the picture.
        RunPictureOverlay(area, EffectEntry(), PictureList::Pic2);
        RunFrameEffect(area, EffectEntry(), EffectList::Eff3);
        RunFrameEffect(area, EffectEntry(), EffectList::Eff2);
        RunFrameEffect(area, EffectEntry(), EffectList::Eff1);
    }
    // Applies with or without demo effects. The bounds are inclusive, hence the - 1, and a
    // negative value darkens.
    if (Config.addbrightness != 0) {
        FadeBrighten(frame, 0, 0, frame.screenWidth - 1, frame.screenHeight - 1,
                     Config.addbrightness);
    }
    StopTimer(slot);
}

void DoubleAndBlur(const RunContext& run, const FrameTarget& frame) {
    const FrameGeometry& g = run.geometry;
    TimerSlot& slot = Timing.RunTimerSlots[kSlotDoubleAndBlur];
    StartTimer(slot);
    uint32_t* band = RowOf(frame, run.bandTop);
    if (Config.filtering != 0 && Config.sizefactor == 1) {
        const int32_t halfWidth = g.modeWidth / 2;
        const int32_t halfHeight = g.bandHeight / 2;
        // The small picture lies in the top left of the area that the doubling fills. Its row 0
        // alone is written to rows 0 and 1, so without the packed copy row 1 would be lost before
        // it was read.
        CopyFrameArea(RowOf(frame, g.bandTop), frame.pitch, halfWidth, halfHeight,
                      Buffers.HalfFrameBuffer.get());
        DoublePixels(band, frame.pitch, Buffers.HalfFrameBuffer.get(), halfWidth, halfHeight);
    }
    // Comes after the doubling, so the blur works on the full-size band.
    if (Config.motionblur != 0) {
        ApplyMotionBlur(band, frame.pitch, g.modeWidth, g.bandHeight, Buffers,
                        RunVars.BlurFrameCounter);
    }
    StopTimer(slot);
}

void ApplySecondOverlay(const RunContext& run, const FrameTarget& frame) {
    TimerSlot& slot = Timing.RunTimerSlots[kSlotSecondOverlay];
    StartTimer(slot);
    if (Config.demoeffects != 0) {
        RunPictureOverlay(EffectAreaOf(run, frame), EffectEntry(), PictureList::Pic1);
    }
    StopTimer(slot);
}

void AdvanceFrameNumber() {
    const TimerSlot& frameToFrame = Timing.RunTimerSlots[kSlotFrameToFrame];
    FrameAdvance advance;
    advance.frameNumber = RunVars.FrameNumber;
    advance.framestep = RunVars.LocalFramestep;
    advance.editor = Config.editor;
    advance.framespeed = Config.framespeed;
    // Measures from the start of the run to the latest start of the frame-to-frame timer.
    // RunFrames must therefore restart that timer before it calls this function.
    advance.elapsedMs = ElapsedMs(frameToFrame.start, RunVars.RunStart, Startup.TimerUnit);
    advance.loop = Config.loop;
    advance.lengthframe = Config.lengthframe;
    advance.framePosition = RunVars.FramePosition;
    const NextFrame next = NextFrameNumber(advance);
    RunVars.FrameNumber = next.frameNumber;
    RunVars.FramePosition = next.framePosition;
}

void Present(bool counted) {
    TimerSlot& slot = Timing.RunTimerSlots[kSlotPresent];
    StartTimer(slot);
    PresentFrame(1);
    StopTimer(slot);
    // Comes after the stop, so the slot holds this present's time. counted is the answer that
    // CountRenderedFrame gave for the same frame.
    CountPresentTime(RunVars, slot, counted);
}

RunEnd RunFrames(const RunContext& run) {
    TimerSlot& frameToFrame = Timing.RunTimerSlots[kSlotFrameToFrame];
    StartTimer(frameToFrame);
    // Both clocks begin at the same instant, so the elapsed time of the run starts at 0.
    RunVars.RunStart = frameToFrame.start;
    for (;;) {
        MouseInput::HideMouseCursor();
        MouseInput::HideOsCursor();
        const FrameInput input = ReadInput(run.window);
        svgahi::ClearScreen(0);
        // Fetched anew for each frame; a page that is missing or too small ends the run before
        // anything is drawn.
        const FrameTarget frame = FetchFrame();
        if (!frame.pixels) return RunEnd::DisplayLost;
        HandleKeys(input);

        RunVars.FrameIndex =
            ComputeFrameIndex(RunVars.StartFrame, RunVars.FrameNumber, Config.lengthframe);
        if (!RenderTimed(run, frame, input)) return RunEnd::NoWorkBuffers;
        ApplyEffects(run, frame);
        // Applied between the two overlays, and EffectEntry reads StartFrame on each call. With
        // StartFrame 10, FrameNumber 5 and a shift of 20, the first overlay uses entry 15 and the
        // second entry 35.
        RunVars.StartFrame += Scene.FrameShiftTable[FrameSlot(EffectEntry())];
        DoubleAndBlur(run, frame);
        ApplySecondOverlay(run, frame);

        // The stop closes one interval and the start opens the next. An interval therefore also
        // holds the counting, the screenshot and the present of the frame before.
        StopTimer(frameToFrame);
        StartTimer(frameToFrame);
        const TimerSlot& render = Timing.RunTimerSlots[kSlotRenderFrame];
        const bool counted = CountRenderedFrame(RunVars, render, Timing.FrameStageTimes);
        ++RunVars.RenderedFrames;
        AdvanceFrameNumber();

        // Drawn after the effects and the blur, which thus leave the figures alone, and before the
        // screenshot, which includes them.
        DrawFrameRate(frame, run.geometry.modeWidth, RunVars.RenderedFrames, Timing.GrandTotal / 10,
                      render.ms, render.hundredths);
        if (Config.animationsave != 0) {
            SaveScreenshot(RunVars.ShotCounter++, Startup.ScreenWidth, Startup.ScreenHeight);
        }
        Present(counted);

        // Tested after the present, so the last frame is still shown. It comes before the Esc
        // test: if both happen in one frame the log is written, while leaving by Esc alone writes
        // none.
        if (RunReachedEnd(RunVars.FrameNumber, Config.lengthframe, Config.loop)) {
            return WriteBenchmarkLog(CollectBenchLogInputs()) ? RunEnd::Completed
                                                              : RunEnd::LogNotWritten;
        }
        if (input.key == kVkEscape) return RunEnd::Escaped;
    }
}

void TearDown(const RunContext& run) {
    KeyRecord cleared;
    MouseInput::GetKeyRecord(&cleared);
    // Attribute files are written back only over a scene that was loaded;
    // a run that stopped before would replace them with nothing.
    if (run.sceneLoaded) SaveObjectAttributes();
    // SetUpRun may have returned early, so the calls from here on must also work when their
    // resource was never made.
    FreeColorRamps();
    FreeTextureTable();
    FreeRayPoolImages();
    FreeRenderBuffers();
    FreeObjectPaths(Scene);
    FreeScreenshotBuffer();
    FreePoolPictures();
    ClosePools();
}

}  // namespace

RunEnd RunLoop(WindowHandle window) {
    RunContext run;
    run.window = window;
    // No value means that set-up succeeded and the run may start.
    std::optional<RunEnd> end = SetUpRun(run);
    if (!end) {
        SpinWarmUp(Timing.RunTimerSlots[kSlotRenderFrame]);
        // In bsp mode the run ends after the warm-up without rendering a frame. Either way end
        // holds a value from here on, so reading it below is valid.
        end = Config.bspmode != 0 ? RunEnd::BspMode : RunFrames(run);
    }
    TearDown(run);
    return *end;
}

int ExitCodeFor(RunEnd end) {
    switch (end) {
        case RunEnd::Completed:
        // Leaving by Esc and bsp mode count as success, although neither writes a benchmark log.
        case RunEnd::Escaped:
        case RunEnd::BspMode:
            return 0;
        case RunEnd::NoWorkBuffers:
        case RunEnd::OutOfMemory:
            return kExitNoMemory;
        case RunEnd::LogNotWritten:
            return 3;
        case RunEnd::DisplayLost:
            return kExitDisplayLost;
        case RunEnd::SceneNotLoaded:
            return kExitSceneNotLoaded;
    }
    // Reached only by a value that none of the cases names.
    return kExitDisplayLost;
}
