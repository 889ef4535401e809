#pragma once
// View predicates and screen spans: small conservative tests that one object,
// one light or one pair of objects can be dropped for this frame (1 = keep,
// possibly visible; 0 = drop), the first and last screen row or column an
// object can cover, and the screen index of one point.
//
// All tests work relative to the camera in the engine's flipped-y convention
// and read only the frame's tables; the span tables below are the only
// state they write (and the counter handed to CheckLightNotHidden).

#include <cstdint>

#include "SceneTables.h"

// Rows of the frustum table whose points are the normals of the four side
// planes of the view pyramid.
inline constexpr int32_t SideRowList[4] = {6, 8, 10, 12};
// Edge rows of the screen planes: rows interpolate from row 12 to row 10,
// columns from row 6 to row 8.
inline constexpr int32_t RowPlaneRowA = 12;
inline constexpr int32_t RowPlaneRowB = 10;
inline constexpr int32_t ColumnPlaneRowA = 6;
inline constexpr int32_t ColumnPlaneRowB = 8;

// Axis argument of CalcObjectScreenSpan and ProjectPointToScreen.
enum ScreenAxis : int32_t {
    ScreenAxisRows = 0,
    ScreenAxisColumns = 1,
};

// First and last screen index of an object on one axis.
struct ScreenSpan {
    int32_t First;
    int32_t Last;
};

struct ViewPlaneState {
    // Written by CalcObjectScreenSpan, reset every frame by GenObjectVisibility.
    ScreenSpan ObjRowSpan[MaxObjects];
    ScreenSpan ObjColumnSpan[MaxObjects];
    int32_t ObjRowSpanValid[MaxObjects];
    int32_t ObjColumnSpanValid[MaxObjects];
};

extern ViewPlaneState ViewPlane;

// Back to the state at program start.
void ResetViewPlaneState();

// 0 when object e lies wholly behind the axis-plane object c (kinds 2, 3, 4)
// and inside the pyramid from the camera through c.
int32_t CheckObjectNotHidden(int32_t c, int32_t e);
// 0 when object e cannot be seen in the plane mirror m; 1 for m of another kind.
int32_t CheckObjectInPlaneMirror(int32_t m, int32_t e);
// 0 when object o cannot be seen through (or in) object m.
int32_t CheckObjectInMirrorView(int32_t m, int32_t o);
// 0 when the light's box is hidden behind one of the listed plane objects;
// adds 1 to *counter for every listed plane the box lies behind.
int32_t CheckLightNotHidden(int32_t light, const int32_t* list, int32_t count, int32_t* counter);
// 0 when neither the object nor the shadow it casts from the light reaches the view.
int32_t CheckObjectShadowInView(int32_t object, int32_t light);
// 0 when the object's NormBox lies outside one of the four side planes.
int32_t CheckObjectInView(int32_t object);
// 0 when the light's range box, its six range points, or its sample nodes
// lie outside the view.
int32_t CheckLightBoxInView(int32_t light);
int32_t CheckLightRangeInView(int32_t light);
int32_t CheckLightSamplesInView(int32_t light);
// 1 when the light lies on the inner side of the plane interpolated between
// frustum rows a + 6 and b + 6 at t.
int32_t CheckLightSideOfEdgePlane(int32_t light, int32_t a, int32_t b, float t, int32_t flag);
// 1 when some corner of the object's world box (y scaled by ySign) lies
// strictly on the inner side of frustum row `row`.
int32_t CheckObjectOnViewRowSide(int32_t object, float ySign, int32_t row);
// Writes ObjRowSpan (axis 0) or ObjColumnSpan (axis 1) of the object within
// 0..limit and sets its valid flag.
void CalcObjectScreenSpan(int32_t object, int32_t limit, int32_t axis);
// Screen row (axis 0) or column (axis 1) of the world point (x, y, z).
int32_t ProjectPointToScreen(int32_t limit, int32_t axis, float x, float y, float z);
