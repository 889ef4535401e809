// Stages of the frame that are not built yet: each does nothing, and the
// links show an empty scene (no objects, no lights, camera at the origin,
// view range 0). Remove an entry when its module brings the real one.

#include <array>

#include "FrameStages.h"

namespace {

struct PendingTables {
    int32_t zero = 0;
    int32_t visObjCount = 0;
    int32_t topVisObjCount = 0;
    float camera[6] = {};
    std::array<float, 47> pyramid[3] = {};
    std::array<float, 10'000> viewRange{};
    std::array<float, 10'000> focus{};
    std::array<int32_t, 800> visObjList{};
    std::array<int32_t, 1'201> lineOffset{};
    std::array<int32_t, 1'280> lineVolFlag{};
};

PendingTables g_pending;

}  // namespace

FrameLinks PendingFrameLinks() {
    PendingTables& p = g_pending;
    FrameLinks links;
    links.objCount = &p.zero;
    links.lightCount = &p.zero;
    links.camX = &p.camera[0];
    links.camY = &p.camera[1];
    links.camZ = &p.camera[2];
    links.camAngle0 = &p.camera[3];
    links.camAngle1 = &p.camera[4];
    links.camAngle2 = &p.camera[5];
    links.viewPyramidX = p.pyramid[0].data();
    links.viewPyramidY = p.pyramid[1].data();
    links.viewPyramidZ = p.pyramid[2].data();
    links.viewRangeTable = p.viewRange.data();
    links.focusTable = p.focus.data();
    links.visObjCount = &p.visObjCount;
    links.topVisObjCount = &p.topVisObjCount;
    links.visObjList = p.visObjList.data();
    links.bspPlaneCount = &p.zero;
    links.frameLightCount = &p.zero;
    links.lineOffset = p.lineOffset.data();
    links.lineVolFlag = p.lineVolFlag.data();
    return links;
}
