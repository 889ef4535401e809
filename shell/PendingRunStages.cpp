// Run-loop stages that are not built yet; each does nothing. Remove an entry
// when its module brings the real one.

#include "RunStages.h"

void ReadEffectsScript() {}
void BuildEffectTimelines() {}
void RunFrameEffect(const EffectArea&, int32_t, EffectList) {}
void RunPictureOverlay(const EffectArea&, int32_t, PictureList) {}

void HandleEditorKeys(int32_t) {}
void MoveFreeLookCamera(int32_t, int32_t, int32_t) {}
