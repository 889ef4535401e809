// BSP visibility: large axis planes flagged as BSP candidates hide whole
// objects behind them; those objects leave the visible lists before any ray
// is traced.

#include <cstring>

#include "PreselectGeometry.h"
#include "checkviewplane.h"
#include "raypreselect.h"

using namespace preselect;

namespace {

constexpr uint8_t kMarkTop = 1;
constexpr uint8_t kMarkVisible = 2;

// Keeps the entries for which keep(object) holds, in order; returns the count.
template <typename Keep>
int32_t Compact(int32_t* list, int32_t count, Keep keep) {
    int32_t kept = 0;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t object = list[n];
        if (keep(object)) list[kept++] = object;
    }
    return kept;
}

bool SeenByCamera(int32_t object) {
    return Scene.ObjTable[object].UnseenByCamera == 0;
}

}  // namespace

void BspSetupTable() {
    PreselectState& p = Preselect;
    p.BspPlaneCount = 0;
    for (int32_t n = 0; n < p.VisObjCount; ++n) {
        const int32_t object = p.VisObjList[n];
        const ObjRecord& o = Scene.ObjTable[object];
        if (o.BspCandidate != 0 && OccluderAxis(o.Kind) != 0) {
            p.BspPlaneList[p.BspPlaneCount++] = object;
        }
    }
}

void BspRemoveUnseen() {
    PreselectState& p = Preselect;
    p.VisObjCount = Compact(p.VisObjList, p.VisObjCount, SeenByCamera);
    p.TopVisObjCount = Compact(p.TopVisObjList, p.TopVisObjCount, SeenByCamera);
}

void BspSearchHidden() {
    PreselectState& p = Preselect;
    for (int32_t n = 0; n < p.BspPlaneCount; ++n) {
        const int32_t plane = p.BspPlaneList[n];
        // A plane removed by an earlier plane still hides what lies behind it.
        p.VisObjCount = Compact(p.VisObjList, p.VisObjCount, [plane](int32_t object) {
            return object == plane || CheckObjectNotHidden(plane, object) == 1;
        });
    }
}

void BspUpdateLRTopTable() {
    PreselectState& p = Preselect;
    const int32_t count = ObjectCount();
    std::memset(p.BspObjMarks, 0, static_cast<size_t>(count));
    for (int32_t n = 0; n < p.VisObjCount; ++n) p.BspObjMarks[p.VisObjList[n]] |= kMarkVisible;
    for (int32_t n = 0; n < p.TopVisObjCount; ++n) p.BspObjMarks[p.TopVisObjList[n]] |= kMarkTop;
    p.TopVisObjCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t marks = p.BspObjMarks[i];
        if ((marks & kMarkVisible) == 0) p.ColumnChunkBits[i] = 0;
        if (marks == (kMarkVisible | kMarkTop)) p.TopVisObjList[p.TopVisObjCount++] = i;
    }
}
