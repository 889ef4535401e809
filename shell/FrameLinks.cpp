// The frame driver's view of the scene and the per-frame lists: the scene
// links its own tables, the preselection and the glow theirs.

#include "FrameStages.h"
#include "SceneFrameLinks.h"
#include "rayglowdepth.h"
#include "raypreselect.h"

namespace {

void LinkPreselectionState(FrameLinks& links) {
    PreselectState& p = Preselect;
    links.visObjCount = &p.VisObjCount;
    links.topVisObjCount = &p.TopVisObjCount;
    links.visObjList = p.VisObjList;
    links.bspPlaneCount = &p.BspPlaneCount;
    links.frameLightCount = &p.FrameLightCount;
    links.lineOffset = LineTable.LineOffset;
    links.lineVolFlag = Glow.LineVolFlag;
}

}  // namespace

FrameLinks GetFrameLinks() {
    FrameLinks links;
    LinkSceneFrameState(links);
    LinkPreselectionState(links);
    return links;
}
