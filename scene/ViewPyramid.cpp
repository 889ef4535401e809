/*
 * Fills the table of camera-space points that describes the view at one zoom. The builder sets the
 * eye ray and screen corners first, because the edge-plane normals are computed from those rows,
 * and then adds the reference points. The setup call picks the height ratio, stores the result in
 * the shared table and notes the zoom in the motion state, where the camera code looks to decide
 * whether a rebuild is due.
 */
#include "ViewPyramid.h"

#include <cmath>

#include "Config.h"
#include "ObjectBuilders.h"
#include "raymoveprimitive.h"

ViewPyramidPoints ViewPyramidTable;

namespace {

struct Row {
    float x, y, z;
};

Row Get(const ViewPyramidPoints& t, int32_t row) {
    return {t.X[row], t.Y[row], t.Z[row]};
}

void Set(ViewPyramidPoints& t, int32_t row, Row v) {
    t.X[row] = v.x;
    t.Y[row] = v.y;
    t.Z[row] = v.z;
}

// Unit normal of the plane through row 0 and rows a and b.
Row EdgeNormal(const ViewPyramidPoints& t, int32_t a, int32_t b) {
    // Swapping a and b flips the normal. Rows 1 and 3 give (-2h, 0, 2wh) before scaling, so the
    // left plane's normal points out of the view.
    const Row o = Get(t, 0), pa = Get(t, a), pb = Get(t, b);
    const Row u{o.x - pa.x, o.y - pa.y, o.z - pa.z};
    const Row v{o.x - pb.x, o.y - pb.y, o.z - pb.z};
    const Row n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {SafeDivide(n.x, length), SafeDivide(n.y, length), SafeDivide(n.z, length)};
}

}  // namespace

ViewPyramidPoints BuildViewPyramid(float zoom, float heightRatio) {
    ViewPyramidPoints t;
    const float w = 1.0f / zoom, h = heightRatio / zoom;
    Set(t, 0, {0, 0, 1});
    Set(t, 1, {-w, h, 0});
    Set(t, 2, {w, h, 0});
    Set(t, 3, {-w, -h, 0});
    Set(t, 4, {w, -h, 0});
    // Rows 5, 7, 9 and 11 stay at the origin, the apex of each edge ray.
    Set(t, 6, EdgeNormal(t, 1, 3));
    Set(t, 8, EdgeNormal(t, 4, 2));
    Set(t, 10, EdgeNormal(t, 3, 4));
    Set(t, 12, EdgeNormal(t, 2, 1));
    for (int32_t row : {13, 14, 15, 17, 19, 25}) Set(t, row, {0, 0, 1});
    Set(t, 16, {0, -h, 1});
    Set(t, 18, {-w, 0, 1});
    Set(t, 20, {w, 0, 1});
    Set(t, 22, {-w, 0, -0.5f});
    Set(t, 24, {w, 0, -0.5f});
    Set(t, 26, {0, h, 1});
    Set(t, 28, {-w, 0, -0.75f});
    Set(t, 30, {-w, 0, -0.25f});
    Set(t, 32, {w, 0, -0.25f});
    Set(t, 34, {w, 0, -0.75f});
    return t;
}

void SetupViewPyramid(float zoom) {
    // Written as a negation so that NaN, for which zoom > 0 is false, also becomes 1.
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) zoom = 1.0f;
    const float heightRatio = Config.screenhalf != 0 ? 0.5625f : 0.75f;
    ViewPyramidTable = BuildViewPyramid(zoom, heightRatio);
    Motion.CurrentZoom = zoom;
}
