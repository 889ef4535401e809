#pragma once
// What the run loop calls outside the frame driver besides the scene set-up:
// the demo effects script with its effects and picture overlays, and the
// editor: EffectsScript, FrameEffects and PictureOverlays, Editor.

#include <cstdint>

// The demo effects script: read once per run, then applied to every frame.
enum class EffectList : int32_t { Eff1 = 1, Eff2 = 2, Eff3 = 3 };
enum class PictureList : int32_t { Pic1 = 1, Pic2 = 2 };
// Where the effects draw: the frame origin (or with screenhalf the top-left
// corner of the centred render area) and the sizes of the run.
struct EffectArea {
    uint32_t* origin = nullptr;  // frame origin
    uint32_t* target = nullptr;  // top-left corner of the rendered area
    int32_t pitch = 0;           // in pixels
    int32_t modeWidth = 0;
    int32_t bandHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
};
void ReadEffectsScript();
void BuildEffectTimelines();
// `entry` is StartFrame + FrameNumber (not reduced modulo lengthframe).
void RunFrameEffect(const EffectArea& area, int32_t entry, EffectList list);
void RunPictureOverlay(const EffectArea& area, int32_t entry, PictureList list);

// The editor keys (with `editor` set) and the free-look camera (Space toggles
// it without the editor); they act on the run state (RunVars).
void HandleEditorKeys(int32_t keyCode);
void MoveFreeLookCamera(int32_t mouseX, int32_t mouseY, int32_t buttons);
