// The frame driver reads the visible list, its counts, the BSP and light
// counts and the line offsets through its links: they must be the tables the
// stages write.

#include <gtest/gtest.h>

#include "FrameStages.h"
#include "SceneState.h"
#include "rayglowdepth.h"
#include "raypreselect.h"

namespace {

TEST(FrameLinks, PreselectionLinksReachTheStagesTables) {
    const FrameLinks links = GetFrameLinks();
    EXPECT_EQ(links.visObjCount, &Preselect.VisObjCount);
    EXPECT_EQ(links.topVisObjCount, &Preselect.TopVisObjCount);
    EXPECT_EQ(links.visObjList, Preselect.VisObjList);
    EXPECT_EQ(links.bspPlaneCount, &Preselect.BspPlaneCount);
    EXPECT_EQ(links.frameLightCount, &Preselect.FrameLightCount);
    EXPECT_EQ(links.lineOffset, LineTable.LineOffset);
    EXPECT_EQ(links.lineVolFlag, Glow.LineVolFlag);
    EXPECT_EQ(links.objCount, &Scene.ObjCount);
}

}  // namespace
