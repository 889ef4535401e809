// The frame driver's view of the scene and the per-frame lists: the scene
// links its own tables over the stand-ins of what is not built yet.

#include "FrameStages.h"
#include "SceneFrameLinks.h"

FrameLinks GetFrameLinks() {
    FrameLinks links = PendingFrameLinks();
    LinkSceneFrameState(links);
    return links;
}
