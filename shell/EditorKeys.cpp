/*
 * Turns key codes into changes of the attribute clipboard, the frame position and the area-light
 * settings, and carries attributes between the clipboard and the scene's objects. ApplyEditorKey
 * offers a key to one group of keys after another until one takes it. TakeAttributes and
 * PasteClipboard convert in opposite directions between the clipboard's whole numbers and the
 * object's units, so a change to one conversion needs the same change in the other. Edits reach an
 * object only through a paste, while the frame and area-light keys act at once. The free-look
 * camera at the end works without the clipboard.
 */
#include <algorithm>
#include <cmath>

#include "AttributeFiles.h"
#include "DataPools.h"
#include "Editor.h"
#include "EngineGlobals.h"
#include "FrameStages.h"
#include "MouseInput.h"
#include "RayCalclight.h"
#include "RenderBuffers.h"
#include "RunProgress.h"
#include "RunStages.h"
#include "SceneState.h"
#include "ScreenModes.h"
#include "TextureTable.h"
#include "VirtualKeys.h"
#include "raymoveprimitive.h"

EditorState Editor;

namespace {

constexpr int32_t kTextureSlots = 7;
constexpr float kTextureSide = 127.999f;
constexpr int32_t kMaxAnimationFrames = 32;
constexpr int32_t kMaxRadiosityDetail = 15;
constexpr int32_t kMaxTableNumber = 16;
constexpr int32_t kRadiosityWrap = 30'000;
constexpr int32_t kMaxLightBase = 999;
constexpr int32_t kBumpKinds = 7;
constexpr int32_t kBumpStrengthStep = 100;
constexpr int32_t kBumpStrengthWrap = 20'000;
constexpr int32_t kBumpSecondWrap = 100;
constexpr int32_t kAreaStep = 25;
constexpr int32_t kAreaStepWrap = 200;
constexpr int32_t kFrameJump = 50;
constexpr int32_t kFreeLookDivisor = 3;
constexpr float kFreeLookStep = 128.0f;

// No object in the sample buffer.
constexpr int32_t kNoObject = -2;

// Relies on the virtual-key codes of A to Z following one another.
constexpr int32_t Letter(char c) {
    return kVkA + (c - 'A');
}

AttributeClipboard& Clip() {
    return Editor.clipboard;
}

// A texture number one step up or down within the ray pool.
void StepTexture(int32_t slot, int32_t delta) {
    int32_t& t = Clip().textures[slot];
    // Stops at both ends instead of wrapping. A number taken from an object may lie above the
    // pool; it can still be stepped down but not up.
    if (delta > 0 && t < Pools.RayPoolCount - 1) ++t;
    if (delta < 0 && t > 0) --t;
}

// +1, and back to `first` after `last`.
void Cycle(int32_t& value, int32_t first, int32_t last) {
    // The test is >= and not ==, so a value already past `last` also returns to `first`.
    value = value >= last ? first : value + 1;
}

// Coarser steps for larger values keep the range reachable with one key: from 0 it takes 10
// presses to 100, 16 more to 500, 15 to 2,000, 16 to 10,000 and 20 to 30,000, where the caller
// wraps to 0.
int32_t RadiosityStep(int32_t value) {
    if (value < 100) return 10;
    if (value < 500) return 25;
    if (value < 2'000) return 100;
    if (value < 10'000) return 500;
    return 1'000;
}

// Directions follow the layout of the keypad, with y growing downwards. Key 5 is missing because
// it resets the mapping instead.
struct KeypadMove {
    int32_t key, dx, dy;
};
constexpr KeypadMove kKeypadMoves[] = {
    {kVkNumpad0 + 1, -1, 1}, {kVkNumpad0 + 2, 0, 1},  {kVkNumpad0 + 3, 1, 1},
    {kVkNumpad0 + 4, -1, 0}, {kVkNumpad0 + 6, 1, 0},  {kVkNumpad0 + 7, -1, -1},
    {kVkNumpad0 + 8, 0, -1}, {kVkNumpad0 + 9, 1, -1},
};

// The pair of values the move keys change.
struct MovedPair {
    float* x;
    float* y;
};
// The pointers lead into the clipboard itself. The uv corners are four separate points, but the
// offsets form a rectangle in which neighbouring corners share a value: moving corner 0 sideways
// changes tx1 and so moves corner 3 too.
MovedPair SelectedPair() {
    AttributeClipboard& c = Clip();
    const int32_t k = Editor.corner & 3;
    if (Editor.moveTarget == MoveTarget::UvCorners) return {&c.uvU[k], &c.uvV[k]};
    switch (k) {
        case 0:
            return {&c.tx1, &c.ty1};
        case 1:
            return {&c.tx2, &c.ty1};
        case 2:
            return {&c.tx2, &c.ty2};
        default:
            return {&c.tx1, &c.ty2};
    }
}

void RaiseToZero(float& v) {
    v = std::max(v, 0.0f);
}

void Move(int32_t dx, int32_t dy) {
    const MovedPair pair = SelectedPair();
    // The step grows with the number of frames the key has been held, so a tap moves finely and a
    // held key speeds up.
    const auto held = static_cast<float>(RunVars.KeyHeldFrames);
    *pair.x += static_cast<float>(dx) * held;
    *pair.y += static_cast<float>(dy) * held;
    AttributeClipboard& c = Clip();
    // All values are raised to zero, not just the moved pair, so a negative offset taken from an
    // object also ends with the next move.
    for (float* v : {&c.tx1, &c.ty1, &c.tx2, &c.ty2}) RaiseToZero(*v);
    for (int k = 0; k < 4; ++k) {
        RaiseToZero(c.uvU[k]);
        RaiseToZero(c.uvV[k]);
    }
}

// Offsets from 0 to the full texture at the current scale; the uv corners
// the same square, corner by corner as the offsets' pairs.
void ResetMapping() {
    AttributeClipboard& c = Clip();
    // Scale 4 gives a side of 511.996. The scale keys only store the scale; the mapping follows it
    // when this reset runs.
    const float side = static_cast<float>(c.textureScale) * kTextureSide;
    c.tx1 = c.ty1 = 0.0f;
    c.tx2 = c.ty2 = side;
    c.uvU = {0.0f, side, side, 0.0f};
    c.uvV = {0.0f, 0.0f, side, side};
}

void RotateCorners() {
    AttributeClipboard& c = Clip();
    // Through the reverse iterators the values move one corner up and the last comes round to the
    // front: a, b, c, d becomes d, a, b, c. U and V must turn together to stay pairs; four presses
    // restore the start.
    std::rotate(c.uvU.rbegin(), c.uvU.rbegin() + 1, c.uvU.rend());
    std::rotate(c.uvV.rbegin(), c.uvV.rbegin() + 1, c.uvV.rend());
}

void StepBumpSigns() {
    AttributeClipboard& c = Clip();
    // The two signs are read as a two-bit number and counted up, which visits (+,+), (-,+), (+,-)
    // and (-,-) in turn.
    int32_t index = (c.bumpSignX < 0.0f ? 1 : 0) + (c.bumpSignY < 0.0f ? 2 : 0);
    index = (index + 1) & 3;
    c.bumpSignX = (index & 1) != 0 ? -1.0f : 1.0f;
    c.bumpSignY = (index & 2) != 0 ? -1.0f : 1.0f;
}

void StepLightBase(int32_t& value, int32_t delta) {
    value = std::clamp(value + delta, 0, kMaxLightBase);
}

// Left and Right jump through the tour, inside the run: the run ends when
// the frame number reaches lengthframe, which an editing session must not.
void JumpFrames(int32_t delta) {
    int32_t& frame = RunVars.FrameNumber;
    // A jump that does not fit is dropped, not shortened: with lengthframe 200, frame 149 goes to
    // 199 but frame 150 stays, and a frame below 50 cannot go back.
    if (delta < 0 && frame >= kFrameJump) frame -= kFrameJump;
    if (delta > 0 && frame + kFrameJump < Config.lengthframe) frame += kFrameJump;
}

bool ApplyTextureKey(int32_t key) {
    struct TextureKey {
        int32_t down, up, slot;
    };
    // Each entry holds the key for one step down, the key for one step up and the slot in the
    // clipboard's textures.
    static constexpr TextureKey kKeys[] = {
        {kVkNext, kVkPrior, 0},        {kVkDown, kVkUp, 1},   {Letter('Y'), kVkA, 2},
        {Letter('X'), Letter('S'), 3}, {kVkOem7, kVkOem1, 4}, {kVkOem2, kVkOemPlus, 5},
        {kVk0 + 8, kVk0 + 9, 6},
    };
    for (const TextureKey& k : kKeys) {
        if (key == k.down) StepTexture(k.slot, -1);
        if (key == k.up) StepTexture(k.slot, +1);
        // The key counts as handled even when the number was already at its end.
        if (key == k.down || key == k.up) return true;
    }
    return false;
}

bool ApplyMappingKey(int32_t key) {
    AttributeClipboard& c = Clip();
    for (const KeypadMove& m : kKeypadMoves) {
        if (key == m.key) {
            Move(m.dx, m.dy);
            return true;
        }
    }
    switch (key) {
        case Letter('T'):
            c.textureType = (c.textureType + 1) % 3;
            return true;
        case Letter('M'):
            Editor.moveTarget = Editor.moveTarget == MoveTarget::Offsets ? MoveTarget::UvCorners
                                                                         : MoveTarget::Offsets;
            return true;
        case kVkAdd:
            Editor.corner = (Editor.corner + 1) & 3;
            return true;
        case kVkSubtract:
            // Adding 3 and masking is one step back without a negative value: corner 0 goes to 3.
            Editor.corner = (Editor.corner + 3) & 3;
            return true;
        case kVkNumpad0 + 5:
            ResetMapping();
            return true;
        case kVk0 + 1:
            c.textureScale = 1;
            return true;
        case kVk0 + 2:
            c.textureScale = 2;
            return true;
        case kVk0 + 3:
            c.textureScale = 4;
            return true;
        case kVk0 + 4:
            // One key serves two scales: the first press gives 8, the next 16, then 8 again.
            c.textureScale = c.textureScale == 8 ? 16 : 8;
            return true;
        case Letter('R'):
            RotateCorners();
            return true;
        default:
            return false;
    }
}

bool ApplyLightKey(int32_t key) {
    AttributeClipboard& c = Clip();
    switch (key) {
        case kVk0:
            Cycle(c.animationFrames, 0, kMaxAnimationFrames);
            return true;
        case kVkF1:
        case kVkF1 + 1:
        case kVkF1 + 2:
            // The key's distance from F1 is the index, so F1 to F3 must have consecutive codes.
            Cycle(c.radiosityDetail[key - kVkF1], 1, kMaxRadiosityDetail);
            return true;
        case kVkF1 + 3:
            Cycle(c.radiosityMode, 0, kMaxTableNumber);
            return true;
        case kVkF1 + 4:
            // Runs through 0, 25 and so on to 175, then back to 0. This and the node weighting are
            // settings of the whole run and are not part of a paste.
            AreaLight.AreaJitterPercent += kAreaStep;
            if (AreaLight.AreaJitterPercent >= kAreaStepWrap) AreaLight.AreaJitterPercent = 0;
            return true;
        case kVkF1 + 5:
            AreaLight.AreaNodeWeighting = AreaLight.AreaNodeWeighting == 0 ? 1 : 0;
            return true;
        case kVkOemMinus:
            // The remainder keeps what goes past the end: 29,900 plus 1,000 becomes 900, not 0.
            c.radiosity = (c.radiosity + RadiosityStep(c.radiosity)) % kRadiosityWrap;
            return true;
        case Letter('F'):
            c.add -= 1.0f;
            return true;
        case Letter('V'):
            c.add += 1.0f;
            return true;
        case Letter('L'):
            Cycle(c.diffuseTable, 0, kMaxTableNumber);
            return true;
        case kVkOem3:
            StepLightBase(c.diffuseBase, -1);
            return true;
        case Letter('P'):
            StepLightBase(c.diffuseBase, +1);
            return true;
        case kVk0 + 7:
            Cycle(c.specularTable, 0, kMaxTableNumber);
            return true;
        case kVk0 + 5:
            StepLightBase(c.specularBase, -1);
            return true;
        case kVk0 + 6:
            StepLightBase(c.specularBase, +1);
            return true;
        default:
            return false;
    }
}

bool ApplySurfaceKey(int32_t key) {
    AttributeClipboard& c = Clip();
    switch (key) {
        case Letter('B'):
            c.bumpKind = (c.bumpKind + 1) % kBumpKinds;
            return true;
        case Letter('N'):
            c.bumpStrength = (c.bumpStrength + kBumpStrengthStep) % kBumpStrengthWrap;
            return true;
        case Letter('J'):
            c.bumpSecond = (c.bumpSecond + 1) % kBumpSecondWrap;
            return true;
        case Letter('K'):
            StepBumpSigns();
            return true;
        case Letter('O'):
            c.diffuseMapFlag = c.diffuseMapFlag == 0 ? 1 : 0;
            return true;
        case kVkOem4:
            c.specularMapFlag = c.specularMapFlag == 0 ? 1 : 0;
            return true;
        case Letter('H'):
            // Counts through the four combinations of view-ray and shadow-ray bits.
            c.rayFlags = (c.rayFlags + 1) & 3;
            return true;
        default:
            return false;
    }
}

bool ApplyRunKey(int32_t key) {
    switch (key) {
        case kVkLeft:
            JumpFrames(-kFrameJump);
            return true;
        case kVkRight:
            JumpFrames(+kFrameJump);
            return true;
        case kVkDecimal:
            RunVars.LocalFramestep = 0;
            return true;
        case Letter('G'):
            // Without an object under the centre the clipboard stays as it was, but the key is
            // still reported as the editor's.
            TakeAttributes(CentreObject());
            return true;
        default:
            return false;
    }
}

// The editor's view follows the tour: the scene motion leaves the camera
// alone while the editor is on, so it is put on its path at the held frame.
void PlaceEditorCamera() {
    const int32_t index =
        ComputeFrameIndex(RunVars.StartFrame, RunVars.FrameNumber, Config.lengthframe);
    const int32_t f = FrameSlot(index);
    const CameraPathTables& path = Scene.CameraPath;
    SetCameraValues(path.X[f], path.Y[f], path.Z[f], path.Heading[f], path.Pitch[f], path.Bank[f]);
}

int32_t ClampTexture(int32_t t) {
    return std::clamp(t, 0, MaxTextures - 1);
}

// Converting a float outside the range of int32_t, or one that is not a number, is undefined in
// C++, so the value is checked and clamped before the cast.
int32_t Truncated(float value, int32_t low, int32_t high) {
    if (!std::isfinite(value)) return low;
    return static_cast<int32_t>(
        std::clamp(value, static_cast<float>(low), static_cast<float>(high)));
}

void WriteObject(ObjRecord& o, int32_t textureBump) {
    const AttributeClipboard& c = Clip();
    std::array<int32_t, kTextureSlots> t{};
    // The bump is added before clamping, so an object already at the last texture keeps it instead
    // of leaving the table.
    for (int32_t k = 0; k < kTextureSlots; ++k) t[k] = ClampTexture(c.textures[k] + textureBump);
    // The current and the base number are set together; TakeAttributes reads the base numbers
    // back.
    o.Tex = o.TexBase = t[0];
    o.GlowTex = o.GloBase = t[1];
    o.MirrTex = o.MirBase = t[2];
    o.BumpTex = o.BumBase = t[3];
    o.DiffTex = o.PhtBase = t[4];
    o.SpecTex = o.DftBase = t[5];
    o.ShgTex = o.Shg = t[6];
    o.Tet = c.textureType;
    o.Tx1 = c.tx1;
    o.Ty1 = c.ty1;
    o.Tx2 = c.tx2;
    o.Ty2 = c.ty2;
    for (int k = 0; k < 4; ++k) {
        o.UvU[k] = c.uvU[k];
        o.UvV[k] = c.uvV[k];
    }
    o.Ani = c.animationFrames;
    // Whole-number division drops the last two digits: 2,550 is stored as 25 and comes back from
    // TakeAttributes as 2,500. The bump strength and second bump value lose their remainders in
    // the same way.
    o.Rad = c.radiosity / 100;
    o.Rdm = c.radiosityMode;
    o.Rd1 = c.radiosityDetail[0];
    o.Rd2 = c.radiosityDetail[1];
    o.Rd3 = c.radiosityDetail[2];
    o.Add = c.add;
    o.Pho = static_cast<float>(c.diffuseBase) * 0.01f;
    o.Phm = c.diffuseTable;
    o.Dii = static_cast<float>(c.specularBase) * 0.01f;
    o.Dim = c.specularTable;
    o.Bmn = c.bumpKind;
    o.Bup2 = c.bumpStrength / 100;
    o.Bup = c.bumpSecond / 10;
    o.Bx = c.bumpSignX < 0.0f ? -1 : 1;
    o.By = c.bumpSignY < 0.0f ? -1 : 1;
    o.Pht = c.diffuseMapFlag;
    o.Dft = c.specularMapFlag;
    o.Gen = static_cast<uint8_t>(c.rayFlags & 3);
}

}  // namespace

void ResetEditorState() {
    Editor = EditorState{};
}

bool ApplyEditorKey(int32_t key) {
    if (key == 0) return false;
    // The first group that knows the key ends the search, so a key added to two groups would act
    // only in the earlier one.
    return ApplyTextureKey(key) || ApplyMappingKey(key) || ApplyLightKey(key) ||
           ApplySurfaceKey(key) || ApplyRunKey(key);
}

int32_t CentreObject() {
    const FrameGeometry g =
        ComputeFrameGeometry(Startup.ScreenMode, Config.screenhalf, Config.sizefactor);
    if (!Buffers.Allocated() || g.renderWidth < 1 || g.renderHeight < 1) return kNoObject;
    // A render area larger than the allocated buffers would put the index below outside the sample
    // buffer.
    if (g.renderWidth > Buffers.width || g.renderHeight > Buffers.height) return kNoObject;
    // Rows are renderWidth apart, not the allocated width: at 320 x 200 the centre is 100 x 320 +
    // 160 = 32,160.
    const size_t index =
        static_cast<size_t>(g.renderHeight / 2) * g.renderWidth + g.renderWidth / 2;
    return Buffers.SampleBuffer[index].words[0];
}

int32_t PasteClipboard(int32_t obj) {
    SceneState& s = Scene;
    if (obj < 0 || obj >= s.ObjCount) return 0;
    const int32_t group = std::max<int32_t>(s.ObjTable[obj].GroupSize, 1);
    // A group size that reaches past the last object is cut, so the loop stays within the table.
    const int32_t count = std::min(group, s.ObjCount - obj);
    for (int32_t k = 0; k < count; ++k) {
        // The inner members of a group show the next texture.
        const int32_t bump = k > 2 && k < group - 4 ? 1 : 0;
        // In a group of 10, members 3, 4 and 5 get the next texture; groups of up to 7 have no
        // such member. The test uses the full group size even when the count was cut.
        WriteObject(s.ObjTable[obj + k], bump);
        s.ObjVisible[obj + k] = 1;
        // Has to follow WriteObject, so that the derived values are made from the attributes just
        // pasted.
        UpdateObjectDerived(obj + k);
    }
    CalcTextureAdd();
    // Runs over all objects, not just the group, and splits Gen into its two flags: Gen 2 means no
    // view rays but shadow rays.
    for (int32_t o = 0; o < s.ObjCount; ++o) {
        ObjRecord& r = s.ObjTable[o];
        r.ViewRayFlag = r.Gen & 1;
        r.ShaRayFlag = (r.Gen >> 1) & 1;
    }
    return count;
}

bool TakeAttributes(int32_t obj) {
    const SceneState& s = Scene;
    if (obj < 0 || obj >= s.ObjCount) return false;
    const ObjRecord& o = s.ObjTable[obj];
    AttributeClipboard& c = Clip();
    // The order must match the slots in WriteObject, or a take followed by a paste would swap
    // textures.
    c.textures = {o.TexBase, o.GloBase, o.MirBase, o.BumBase, o.PhtBase, o.DftBase, o.Shg};
    for (int32_t& t : c.textures) t = ClampTexture(t);
    c.textureType = std::clamp(o.Tet, 0, 2);
    c.tx1 = o.Tx1;
    c.ty1 = o.Ty1;
    c.tx2 = o.Tx2;
    c.ty2 = o.Ty2;
    for (int k = 0; k < 4; ++k) {
        c.uvU[k] = o.UvU[k];
        c.uvV[k] = o.UvV[k];
    }
    c.animationFrames = std::clamp(o.Ani, 0, kMaxAnimationFrames);
    // Limited before the multiplication, so a large value in the object cannot overflow; the
    // highest result is 299 x 100 = 29,900.
    c.radiosity = std::clamp(o.Rad, 0, (kRadiosityWrap - 1) / 100) * 100;
    c.radiosityMode = std::clamp(o.Rdm, 0, kMaxTableNumber);
    c.radiosityDetail = {std::clamp(o.Rd1, 1, kMaxRadiosityDetail),
                         std::clamp(o.Rd2, 1, kMaxRadiosityDetail),
                         std::clamp(o.Rd3, 1, kMaxRadiosityDetail)};
    c.add = std::isfinite(o.Add) ? o.Add : 0.0f;
    // Rounded first, because a product just below a whole number would otherwise be cut to the
    // step beneath it and drift down with repeated takes and pastes.
    c.diffuseBase = Truncated(std::round(o.Pho * 100.0f), 0, kMaxLightBase);
    c.diffuseTable = std::clamp(o.Phm, 0, kMaxTableNumber);
    c.specularBase = Truncated(std::round(o.Dii * 100.0f), 0, kMaxLightBase);
    c.specularTable = std::clamp(o.Dim, 0, kMaxTableNumber);
    c.bumpKind = std::clamp(o.Bmn, 0, kBumpKinds - 1);
    c.bumpStrength = std::clamp(o.Bup2, 0, (kBumpStrengthWrap - 1) / 100) * 100;
    // At most 9 x 10 = 90, since the object holds only the tens of this value.
    c.bumpSecond = std::clamp(o.Bup, 0, (kBumpSecondWrap - 1) / 10) * 10;
    c.bumpSignX = o.Bx < 0 ? -1.0f : 1.0f;
    c.bumpSignY = o.By < 0 ? -1.0f : 1.0f;
    c.diffuseMapFlag = o.Pht != 0 ? 1 : 0;
    c.specularMapFlag = o.Dft != 0 ? 1 : 0;
    c.rayFlags = o.Gen & 3;
    return true;
}

// --- the run loop's hooks -----------------------------------------------------

void HandleEditorKeys(int32_t keyCode) {
    // The key comes first, so a jump through the tour already shows in the camera placed after it.
    ApplyEditorKey(keyCode);
    PlaceEditorCamera();
}

void MoveFreeLookCamera(int32_t mouseX, int32_t mouseY, int32_t buttons) {
    CameraState& cam = Motion.Camera;
    const int32_t centreX = Startup.ScreenWidth / 2;
    const int32_t centreY = Startup.ScreenHeight / 2;
    // The division is done in whole numbers: 10 pixels turn the view by 3, and a movement of under
    // 3 pixels has no effect.
    cam.CamAngle0 += static_cast<float>((centreY - mouseY) / kFreeLookDivisor);
    cam.CamAngle1 += static_cast<float>((centreX - mouseX) / kFreeLookDivisor);
    // The pointer goes back to the centre so that the next call measures only new movement;
    // without this the view would keep turning.
    MouseInput::SetMousePos(nullptr, centreX, centreY);
    // Bit 0 moves forward and bit 1 back; with both set, forward wins.
    const int32_t direction = (buttons & 1) != 0 ? 1 : (buttons & 2) != 0 ? -1 : 0;
    if (direction == 0) return;
    // Along the view: P0 - (P1 + P4) of the frustum, y turned to the scene's.
    const FrustumTable& f = FrameVars.FrustumPointTable;
    // The direction comes from the frustum table as it stands, which does not yet contain the turn
    // made above.
    const float step = static_cast<float>(direction * Config.mousespeed) * kFreeLookStep;
    cam.CamX += step * (f.x[0] - (f.x[1] + f.x[4]));
    cam.CamY += step * -(f.y[0] - (f.y[1] + f.y[4]));
    cam.CamZ += step * (f.z[0] - (f.z[1] + f.z[4]));
}
