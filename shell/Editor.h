#pragma once
// The material editor (`editor` set): keys change an attribute clipboard,
// Space pastes it onto the object under the screen centre and the objects of
// its group, G takes that object's attributes into it; the overlay
// (ShowObjectInfo, FrameStages.h) shows the clipboard. The per-object
// attribute files written at the end of the run keep the result.
// Without the editor, Space toggles a free-look camera steered by the mouse.
//
// HandleEditorKeys and MoveFreeLookCamera are the run loop's hooks
// (RunStages.h); key codes are virtual-key codes (VirtualKeys.h).

#include <array>
#include <cstdint>

// One value per attribute of the per-object attribute files.
struct AttributeClipboard {
    // Texture numbers: texture, glow, mirror, bump, diffuse, specular and
    // shading texture (0 .. RayPoolCount - 1).
    std::array<int32_t, 7> textures{};
    int32_t textureType = 0;  // 0 xz, 1 xy, 2 yz
    float tx1 = 0.0f, ty1 = 0.0f, tx2 = 0.0f, ty2 = 0.0f;
    std::array<float, 4> uvU{}, uvV{};
    int32_t textureScale = 1;                         // 1, 2, 4, 8, 16 (used by the reset)
    int32_t animationFrames = 0;                      // 0 .. 32
    int32_t radiosity = 0;                            // 0 .. 29,999; pasted x 0.01
    int32_t radiosityMode = 0;                        // 0 .. 16
    std::array<int32_t, 3> radiosityDetail{1, 1, 1};  // 1 .. 15
    float add = 0.0f;
    int32_t diffuseBase = 1;  // 0 .. 999; pasted x 0.01
    int32_t diffuseTable = 0;
    int32_t specularBase = 1;  // 0 .. 999; pasted x 0.01
    int32_t specularTable = 0;
    int32_t bumpKind = 0;      // 0 .. 6
    int32_t bumpStrength = 0;  // 0 .. 19,900 in steps of 100; pasted x 0.01
    int32_t bumpSecond = 0;    // 0 .. 99; pasted x 0.1
    float bumpSignX = 1.0f, bumpSignY = 1.0f;
    int32_t diffuseMapFlag = 0, specularMapFlag = 0;
    int32_t rayFlags = 0;  // bit 0 view rays, bit 1 shadow rays
};

enum class MoveTarget : int32_t { Offsets = 0, UvCorners = 1 };

struct EditorState {
    AttributeClipboard clipboard;
    MoveTarget moveTarget = MoveTarget::Offsets;
    int32_t corner = 0;  // 0 .. 3
};

extern EditorState Editor;

// Back to the state at program start.
void ResetEditorState();

// Applies one key to the editor state and the run (frame number, local
// framestep, area-light tuning); keys it does not know change nothing.
// Space is left to the paste of the overlay. Returns whether the key was one
// of the editor's.
bool ApplyEditorKey(int32_t key);

// The object under the screen centre in the sample buffer (row render height
// / 2, column render width / 2), or -2 when there is none.
int32_t CentreObject();
// Writes the clipboard into object `obj` and the following objects of its
// group, recomputes their texture scales, the texture offsets and every
// object's ray flags. Returns the objects written (0 for no object).
int32_t PasteClipboard(int32_t obj);
// Takes the attributes of object `obj` into the clipboard; false when there
// is no such object.
bool TakeAttributes(int32_t obj);

// Draws a line from (x0, y0) to (x1, y1) in 16.16 steps into the draw
// target, skipping pixels off the screen. Returns 0 (and draws nothing) when
// both ends lie off the same side of the screen, else 1.
int32_t DrawClippedLine(float x0, float y0, float x1, float y1, uint32_t colour);
