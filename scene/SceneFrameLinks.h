#pragma once
// The scene's part of the frame driver's links: object and light counts, the
// camera, the view pyramid and the per-frame view range and focus tables.

#include "FrameStages.h"

void LinkSceneFrameState(FrameLinks& links);
