// The material editor: the keys on the clipboard, paste and take on the
// object under the screen centre, the overlay's line drawing, and the
// free-look camera.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "DataPools.h"
#include "Editor.h"
#include "EngineGlobals.h"
#include "RayCalclight.h"
#include "RenderBuffers.h"
#include "RunStages.h"
#include "SceneState.h"
#include "VirtualKeys.h"
#include "raymoveprimitive.h"
#include "svgahi.h"

namespace {

// Counts on the letter keys having consecutive codes and on c being a capital: Letter('C') is kVkA
// + 2.
constexpr int32_t Letter(char c) {
    return kVkA + (c - 'A');
}

class EditorKeys : public ::testing::Test {
  protected:
    // The resets come first so that they cannot undo the values set after them. The tests count
    // from these: a jitter of 60, a node weighting of 0, and a pool of 12 that makes 11 the
    // highest texture number.
    EditorKeys() {
        ResetEngineState();
        ResetEditorState();
        ResetSceneState(Scene);
        ResetMotionState();
        AreaLight.AreaJitterPercent = 60;
        AreaLight.AreaNodeWeighting = 0;
        Config.editor = 1;
        Pools.RayPoolCount = 12;
    }
    // The editor works on global state that outlives the fixture, so it is cleared here for the
    // tests that follow.
    ~EditorKeys() override {
        ResetEngineState();
        ResetSceneState(Scene);
        ResetEditorState();
    }
    // As the run loop does it: the key, then the held-frames count.
    void Press(int32_t key, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ApplyEditorKey(key);
            RunVars.KeyHeldFrames = key != 0 ? RunVars.KeyHeldFrames + 1 : 1;
        }
    }
    AttributeClipboard& C() { return Editor.clipboard; }
};

TEST_F(EditorKeys, TextureNumbersStayWithinTheRayPool) {
    C().textures[0] = 11;
    Press(kVkPrior);
    EXPECT_EQ(C().textures[0], 11);
    C().textures[0] = 0;
    Press(kVkNext);
    EXPECT_EQ(C().textures[0], 0);
    Press(kVkPrior, 3);
    EXPECT_EQ(C().textures[0], 3);
    // Each of the seven textures has its pair of keys.
    const int32_t ups[7] = {kVkPrior, kVkUp,      Letter('A'), Letter('S'),
                            kVkOem1,  kVkOemPlus, kVk0 + 9};
    const int32_t downs[7] = {kVkNext, kVkDown, Letter('Y'), Letter('X'),
                              kVkOem7, kVkOem2, kVk0 + 8};
    // Two steps up and one down from 5 give 6; a pair wired the wrong way round would give 4.
    for (int k = 0; k < 7; ++k) {
        C().textures[k] = 5;
        Press(ups[k], 2);
        Press(downs[k]);
        EXPECT_EQ(C().textures[k], 6) << k;
    }
}

TEST_F(EditorKeys, HeldMoveKeysAccelerateAndValuesStayPositive) {
    Press(kVkNumpad0 + 6, 10);
    EXPECT_FLOAT_EQ(C().tx1, 55.0f) << "1 + 2 + ... + 10";
    // The ten frames left the held count at 11. The release puts it back to 1, so the next press
    // moves by 1, from 55 to 54, and not by 11.
    Press(0);
    Press(kVkNumpad0 + 4);
    EXPECT_FLOAT_EQ(C().tx1, 54.0f);
    C().tx1 = 0.0f;
    Press(0);
    Press(kVkNumpad0 + 4);
    EXPECT_FLOAT_EQ(C().tx1, 0.0f);
    // Corner 2 of the uv corners, moved down and right.
    Press(0);
    // After M the number pad moves the uv corners. The corner starts at 0, so two presses of the
    // add key select corner 2, and the release before each move keeps its step at 1.
    Press(Letter('M'));
    Press(0);
    Press(kVkAdd);
    Press(0);
    Press(kVkAdd);
    Press(0);
    Press(kVkNumpad0 + 3);
    EXPECT_FLOAT_EQ(C().uvU[2], 1.0f);
    EXPECT_FLOAT_EQ(C().uvV[2], 1.0f);
    Press(0);
    // Stepping down from corner 2 goes 1, 0 and then round to 3.
    Press(kVkSubtract, 3);
    EXPECT_EQ(Editor.corner, 3);
}

TEST_F(EditorKeys, ScaleResetAndRotation) {
    Press(kVk0 + 4);
    EXPECT_EQ(C().textureScale, 8);
    Press(kVk0 + 4);
    EXPECT_EQ(C().textureScale, 16);
    Press(kVk0 + 2);
    EXPECT_EQ(C().textureScale, 2);
    C().tx1 = 9.0f;
    // The reset works with the texture scale chosen before it, here 2, so the far edge is 2 *
    // 127.999 = 255.998. tx1 was set to 9 to show that the near edge is written as well.
    Press(kVkNumpad0 + 5);
    EXPECT_FLOAT_EQ(C().tx1, 0.0f);
    EXPECT_FLOAT_EQ(C().tx2, 2 * 127.999f);
    EXPECT_FLOAT_EQ(C().uvU[1], 2 * 127.999f);
    EXPECT_FLOAT_EQ(C().uvV[1], 0.0f);
    Press(Letter('R'));
    EXPECT_FLOAT_EQ(C().uvU[2], 2 * 127.999f) << "corner 1 moved on to corner 2";
    EXPECT_FLOAT_EQ(C().uvV[0], 2 * 127.999f) << "corner 3 to corner 0";
    Press(Letter('T'), 3);
    EXPECT_EQ(C().textureType, 0);
}

TEST_F(EditorKeys, CountersWrapWhereTheirRangesEnd) {
    // The step depends on the value: 10 at 95, but 25 at 490. From 29,500 the next step leaves the
    // range and starts again at 500, not at 0.
    C().radiosity = 95;
    Press(kVkOemMinus);
    EXPECT_EQ(C().radiosity, 105);
    C().radiosity = 490;
    Press(kVkOemMinus);
    EXPECT_EQ(C().radiosity, 515);
    C().radiosity = 29'500;
    Press(kVkOemMinus);
    EXPECT_EQ(C().radiosity, 500);
    C().animationFrames = 32;
    Press(kVk0);
    EXPECT_EQ(C().animationFrames, 0);
    // This counter wraps from 15 to 1 and skips 0.
    C().radiosityDetail[2] = 15;
    Press(kVkF1 + 2);
    EXPECT_EQ(C().radiosityDetail[2], 1);
    Press(kVkF1 + 3, 17);
    EXPECT_EQ(C().radiosityMode, 0);
    // Five steps of 25 take the jitter from 60 to 185. The sixth would make 210 and goes to 0
    // instead.
    Press(kVkF1 + 4, 5);
    EXPECT_EQ(AreaLight.AreaJitterPercent, 185);
    Press(kVkF1 + 4);
    EXPECT_EQ(AreaLight.AreaJitterPercent, 0);
    Press(kVkF1 + 5);
    EXPECT_EQ(AreaLight.AreaNodeWeighting, 1);
    // Unlike the counters above, the diffuse and specular bases stop at their ends: 0 stays 0 and
    // 999 stays 999.
    C().diffuseBase = 0;
    Press(kVkOem3);
    EXPECT_EQ(C().diffuseBase, 0);
    C().specularBase = 999;
    Press(kVk0 + 6);
    EXPECT_EQ(C().specularBase, 999);
    Press(Letter('N'), 200);
    EXPECT_EQ(C().bumpStrength, 0);
    Press(Letter('K'), 2);
    EXPECT_FLOAT_EQ(C().bumpSignX, 1.0f);
    EXPECT_FLOAT_EQ(C().bumpSignY, -1.0f);
    Press(Letter('K'), 2);
    EXPECT_FLOAT_EQ(C().bumpSignY, 1.0f) << "four steps come back";
    // The flags run through 0 to 3, so the fifth step lands on 1.
    Press(Letter('H'), 5);
    EXPECT_EQ(C().rayFlags, 1);
    // A key the editor does not use is reported with false.
    EXPECT_FALSE(ApplyEditorKey(Letter('Q')));
}

TEST_F(EditorKeys, FrameJumpsStayInsideTheRun) {
    // A jump is 50 frames. One that would leave the run is refused whole, not shortened: 30 - 50
    // is below 0, and 80 + 50 is past 120.
    Config.lengthframe = 120;
    RunVars.FrameNumber = 30;
    Press(kVkLeft);
    EXPECT_EQ(RunVars.FrameNumber, 30);
    Press(kVkRight);
    EXPECT_EQ(RunVars.FrameNumber, 80);
    Press(kVkRight);
    EXPECT_EQ(RunVars.FrameNumber, 80) << "130 would end the run";
    Press(kVkLeft);
    EXPECT_EQ(RunVars.FrameNumber, 30);
    RunVars.LocalFramestep = 5;
    Press(kVkDecimal);
    EXPECT_EQ(RunVars.LocalFramestep, 0);
}

// The key is applied before the camera is read from the path: the frame goes from 80 to 130 first,
// and the values expected are those stored at 130.
TEST_F(EditorKeys, TheEditorsCameraFollowsTheTourAtTheHeldFrame) {
    Config.lengthframe = 1'000;
    Scene.CameraPath.X[130] = 12.0f;
    Scene.CameraPath.Pitch[130] = 33.0f;
    RunVars.FrameNumber = 80;
    HandleEditorKeys(kVkRight);
    EXPECT_FLOAT_EQ(Motion.Camera.CamX, 12.0f);
    EXPECT_FLOAT_EQ(Motion.Camera.CamAngle1, 33.0f);
}

// A scene of objects in a 320 x 240 sample buffer.
class EditorPaste : public EditorKeys {
  protected:
    EditorPaste() {
        Startup.ScreenMode = 0;  // 320 x 240
        EXPECT_TRUE(AllocRenderBuffers(320, 240, 320, 240));
        Scene.ObjCount = 20;
        for (int32_t o = 0; o < 20; ++o) {
            ObjRecord& r = Scene.ObjTable[o];
            r.Kind = KindPlaneY;
            r.MinX = r.MinY = r.MinZ = 0.0f;
            r.MaxX = r.MaxY = r.MaxZ = 10.0f;
            r.Tx2 = r.Ty2 = 64.0f;
        }
    }
    // The object id is the first word of the sample at column 160, row 120, the middle of a buffer
    // 320 samples wide. The buffer must have been allocated before this is called.
    void CentreOn(int32_t id) { Buffers.SampleBuffer[120 * 320 + 160].words[0] = id; }
};

TEST_F(EditorPaste, SpaceOnTheBackgroundPastesNothing) {
    CentreOn(-2);
    C().textures[0] = 7;
    ShowObjectInfo(kVkSpace);
    EXPECT_EQ(PasteClipboard(CentreObject()), 0);
    for (int32_t o = 0; o < 20; ++o) EXPECT_EQ(Scene.ObjTable[o].Tex, 0);
}

TEST_F(EditorPaste, AGroupGetsTheClipboardWithItsInnerMembersOneTextureOn) {
    // The group is object 4 and the nine after it, so objects 3 and 14 are the neighbours that
    // must stay as they were.
    Scene.ObjTable[4].GroupSize = 10;
    CentreOn(4);
    C().textures = {3, 4, 5, 6, 7, 8, 9};
    // The clipboard holds finer whole numbers than the objects: 1,250 / 100 is stored as 12, 150 /
    // 100 as 1.5, 300 / 100 as 3 and 45 / 10 as 4. Of the ray flags, 2 sets the shadow flag and
    // leaves the view flag at 0.
    C().radiosity = 1'250;
    C().diffuseBase = 150;
    C().bumpStrength = 300;
    C().bumpSecond = 45;
    C().bumpSignY = -1.0f;
    C().rayFlags = 2;
    C().tx2 = 32.0f;
    ShowObjectInfo(kVkSpace);
    for (int32_t k = 0; k < 10; ++k) {
        const ObjRecord& o = Scene.ObjTable[4 + k];
        // Members 3 to 5 of the group, objects 7 to 9 here, get texture numbers one higher.
        const int32_t bump = k >= 3 && k <= 5 ? 1 : 0;
        EXPECT_EQ(o.Tex, 3 + bump) << k;
        EXPECT_EQ(o.TexBase, 3 + bump) << k;
        EXPECT_EQ(o.Shg, 9 + bump) << k;
        EXPECT_EQ(o.Rad, 12);
        EXPECT_FLOAT_EQ(o.Pho, 1.5f);
        EXPECT_EQ(o.Bup2, 3);
        EXPECT_EQ(o.Bup, 4);
        EXPECT_EQ(o.By, -1);
        EXPECT_EQ(o.ShaRayFlag, 1);
        EXPECT_EQ(o.ViewRayFlag, 0);
        EXPECT_FLOAT_EQ(o.TexScaleX, 3.2f) << "texture scales derived again";
        EXPECT_EQ(Scene.ObjVisible[4 + k], 1);
    }
    EXPECT_EQ(Scene.ObjTable[3].Tex, 0);
    EXPECT_EQ(Scene.ObjTable[14].Tex, 0);
    // A group reaching past the last object stops there.
    Scene.ObjTable[15].GroupSize = 200;
    // Objects 15 to 19 are left in the scene, so 5 are pasted although the group claims 200.
    EXPECT_EQ(PasteClipboard(15), 5);
}

TEST_F(EditorPaste, GTakesWhatSpacePastes) {
    ObjRecord& o = Scene.ObjTable[6];
    o.TexBase = 2;
    o.GloBase = 3;
    o.Rad = 40;
    o.Pho = 0.75f;
    o.Dii = 2.0f;
    o.Bup2 = 5;
    o.Bup = 7;
    o.Bx = -1;
    o.Gen = 3;
    o.UvU[3] = 17.0f;
    o.Tet = 9;
    CentreOn(6);
    Press(Letter('G'));
    EXPECT_EQ(C().textures[0], 2);
    EXPECT_EQ(C().radiosity, 4'000);
    EXPECT_EQ(C().diffuseBase, 75);
    EXPECT_EQ(C().specularBase, 200);
    EXPECT_EQ(C().bumpStrength, 500);
    EXPECT_EQ(C().bumpSecond, 70);
    EXPECT_FLOAT_EQ(C().bumpSignX, -1.0f);
    EXPECT_EQ(C().rayFlags, 3);
    EXPECT_FLOAT_EQ(C().uvU[3], 17.0f);
    EXPECT_EQ(C().textureType, 2) << "held within its range";
    // Taking multiplies by the factors that pasting divides by, so 40 becomes 4,000 and then 40
    // again. Object 8 was given no group size and counts as a single object.
    EXPECT_EQ(PasteClipboard(8), 1);
    const ObjRecord& p = Scene.ObjTable[8];
    EXPECT_EQ(p.GloBase, 3);
    EXPECT_EQ(p.Rad, 40);
    EXPECT_FLOAT_EQ(p.Pho, 0.75f);
    EXPECT_EQ(p.Bup, 7);
    EXPECT_EQ(p.Bx, -1);
    // Ids run from 0 to 19; the background id -2 and the object count itself are both refused.
    EXPECT_FALSE(TakeAttributes(-2));
    EXPECT_FALSE(TakeAttributes(20));
}

class EditorDrawing : public ::testing::Test {
  protected:
    // The rows are 70 pixels apart for a screen of 64, which leaves six spare columns where
    // writing past the right edge shows. The target's pitch is in bytes, so it is 280.
    EditorDrawing() : pixels(kPitch * 48, 0) {
        ResetEngineState();
        ResetEditorState();
        Startup.ScreenWidth = 64;
        Startup.ScreenHeight = 48;
        DrawTargetRecord target;
        target.address = reinterpret_cast<uint8_t*>(pixels.data());
        target.width = 64;
        target.height = 48;
        target.pitch = kPitch * 4;
        svgahi::RestoreDrawTarget(target);
    }
    ~EditorDrawing() override {
        // The draw target points into the pixels vector, which is freed after this body has run,
        // so the target is dropped first.
        svgahi::ClearDrawTarget();
        ResetEngineState();
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[y * kPitch + x]; }
    int Lit() const {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
    static constexpr int32_t kPitch = 70;
    std::vector<uint32_t> pixels;
};

TEST_F(EditorDrawing, LinesDrawInsideTheScreenOnly) {
    // Zero means nothing was drawn. The second line touches y = 48, which is already outside, as
    // the rows end at 47.
    EXPECT_EQ(DrawClippedLine(-10.0f, 5.0f, -1.0f, 40.0f, 0xFFFFFF), 0);
    EXPECT_EQ(DrawClippedLine(3.0f, 60.0f, 50.0f, 48.0f, 0xFFFFFF), 0);
    EXPECT_EQ(Lit(), 0);
    EXPECT_EQ(DrawClippedLine(2.0f, 3.0f, 12.0f, 3.0f, 0xABCDEF), 1);
    EXPECT_EQ(At(2, 3), 0xABCDEFu);
    EXPECT_EQ(At(12, 3), 0xABCDEFu);
    // Both end points are drawn, so x = 2 to 12 lights 11 pixels.
    EXPECT_EQ(Lit(), 11);
    // A line reaching far beyond the screen is cut to it, not walked.
    EXPECT_EQ(DrawClippedLine(-1e9f, 10.0f, 1e9f, 10.0f, 0x010101), 1);
    EXPECT_EQ(At(0, 10), 0x010101u);
    EXPECT_EQ(At(63, 10), 0x010101u);
    // A line of no length still draws its one pixel.
    EXPECT_EQ(DrawClippedLine(10.0f, 20.0f, 10.0f, 20.0f, 0x020202), 1);
    EXPECT_EQ(At(10, 20), 0x020202u);
    EXPECT_EQ(DrawClippedLine(0.0f, 0.0f, 1e30f, 1e30f, 0x030303), 1);
    EXPECT_EQ(DrawClippedLine(0.0f, 0.0f, NAN, 4.0f, 0x030303), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % kPitch >= 64) {
            EXPECT_EQ(pixels[i], 0u) << "beyond the screen's width";
        }
    }
}

TEST_F(EditorDrawing, TheOverlayWritesItsTextsIntoTheFrame) {
    ShowObjectInfo(Letter('A'));
    EXPECT_GT(Lit(), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % kPitch >= 64) {
            EXPECT_EQ(pixels[i], 0u);
        }
    }
}

}  // namespace
