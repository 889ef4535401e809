/*
 * Hands the frame driver addresses of the live scene counts, camera fields and view pyramid
 * instead of copies of their values, so later changes show up without linking again, as long as
 * that storage stays in place.
 */
#include "SceneFrameLinks.h"

#include "SceneState.h"
#include "ViewPyramid.h"
#include "raymoveprimitive.h"

void LinkSceneFrameState(FrameLinks& links) {
    links.objCount = &Scene.ObjCount;
    links.lightCount = &Scene.LightCount;
    const CameraState& cam = Motion.Camera;
    links.camX = &cam.CamX;
    links.camY = &cam.CamY;
    links.camZ = &cam.CamZ;
    links.camAngle0 = &cam.CamAngle0;
    links.camAngle1 = &cam.CamAngle1;
    links.camAngle2 = &cam.CamAngle2;
    links.viewPyramidX = ViewPyramidTable.X.data();
    links.viewPyramidY = ViewPyramidTable.Y.data();
    links.viewPyramidZ = ViewPyramidTable.Z.data();
    links.viewRangeTable = Scene.ViewRangeTable;
    links.focusTable = Scene.FocusTable;
}
