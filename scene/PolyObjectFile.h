#pragma once
// Polygon object files "Objects\<name>.txt": a face list and a vertex list
// that become one mesh group. Layout (lines):
//   1         any text
//   2         face count F at column 0
//   3..F+2    a b c d: four 0-based vertex indices (c = d makes a triangle)
//   F+3, F+4  any text
//   F+5       vertex count V at column 0
//   V lines   x y z [u [v]]
// Faces naming a vertex outside the list are dropped; counts beyond the mesh
// tables refuse the file.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeshBuilders.h"
#include "SceneState.h"
#include "SceneText.h"

struct PolyObjectData {
    std::vector<std::array<int32_t, 4>> Faces;
    std::vector<std::array<float, 5>> Vertices;  // x, y, z, u, v as read
    int32_t DroppedFaces = 0;
    bool Refused = false;  // a count beyond the mesh tables
};

// The file name for a scene object whose name (from "poly_" on) is given:
// the text after "poly_" up to the first "." or the end. Nothing when that
// is empty or could leave the folder Objects\ (separators, drive colon).
std::optional<std::string> PolyObjectPath(std::string_view objectName);

// Reads and checks the whole file; missing lines end the lists early.
PolyObjectData ReadPolyObject(LineReader& reader);

// Builds the group: anchor at pos, the vertices scaled by the half sizes, one
// triangle or quad per face carrying its vertices' u and v. Returns the group
// index, or -1 when the tables have no room for all of it.
int32_t BuildPolyObject(SceneState& s, Point3 pos, MeshRates rates, Point3 half,
                        const PolyObjectData& data);

struct PolyLoadResult {
    int32_t Group = -1;   // -1: nothing built
    bool NoRoom = false;  // the file was fine but the tables could not take it
};

// ReadPolyObject + BuildPolyObject on an open file; a refused file and dropped
// faces are reported in the error log under `fileName`.
PolyLoadResult LoadPolyObject(SceneState& s, Point3 pos, MeshRates rates, Point3 half,
                              std::istream& file, std::string_view fileName);
