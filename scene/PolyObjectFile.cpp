/*
 * Turns a text file of faces and vertices into one mesh group, in two stages. LoadPolyObject first
 * has ReadPolyObject parse the stream into a PolyObjectData, then passes that to BuildPolyObject,
 * which writes the scene tables. Only faces whose four indices fit the vertices actually read
 * reach the second stage, which therefore indexes the vertex list without testing again.
 * PolyObjectPath stands apart and maps an object's name to the file to open.
 */
#include "PolyObjectFile.h"

#include "SceneLog.h"

namespace {

// A count stands at column 0: a leading blank reads as 0.
int32_t ParseTextNumber(const SceneLine& line) {
    return IntegerPart(ParseNumber(line, 0));
}

std::array<int32_t, 4> ParseFaceLine(const SceneLine& line) {
    double v[4];
    ParseNumbers(line, v, 4);
    return {IntegerPart(v[0]), IntegerPart(v[1]), IntegerPart(v[2]), IntegerPart(v[3])};
}

// x y z, then u and v when present (0 otherwise).
std::array<float, 5> ParseVertexLine(const SceneLine& line) {
    double v[5];
    ParseNumbers(line, v, 5);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
            static_cast<float>(v[3]), static_cast<float>(v[4])};
}

}  // namespace

std::optional<std::string> PolyObjectPath(std::string_view objectName) {
    constexpr std::string_view prefix = "poly_";
    if (objectName.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view name = objectName.substr(prefix.size());
    // Without a dot, find returns npos and the name stays whole: "poly_chair.001" and "poly_chair"
    // both lead to chair.txt.
    name = name.substr(0, name.find('.'));
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
    return "Objects\\" + std::string(name) + ".txt";
}

PolyObjectData ReadPolyObject(LineReader& reader) {
    PolyObjectData data;
    // The last skipped line stays current, so Line() already holds the count; a ReadLine here
    // would lose it.
    reader.SkipLines(2);
    const int32_t faceCount = ParseTextNumber(reader.Line());
    if (faceCount > MaxMeshFaces) {
        data.Refused = true;
        return data;
    }
    // Faces wait here because their indices can be checked only after the vertices, which follow
    // them in the file. A negative count reads no lines.
    std::vector<std::array<int32_t, 4>> faces;
    for (int32_t k = 0; k < faceCount && reader.ReadLine(); ++k) {
        faces.push_back(ParseFaceLine(reader.Line()));
    }
    reader.SkipLines(3);
    const int32_t vertexCount = ParseTextNumber(reader.Line());
    if (vertexCount > MaxMeshVertices) {
        data.Refused = true;
        return data;
    }
    for (int32_t i = 0; i < vertexCount && reader.ReadLine(); ++i) {
        data.Vertices.push_back(ParseVertexLine(reader.Line()));
    }
    // The bound is the number of vertices read, not the declared count, so a file that breaks off
    // early loses the faces pointing past its end.
    const int32_t vertices = static_cast<int32_t>(data.Vertices.size());
    for (const auto& f : faces) {
        bool inside = true;
        for (int32_t index : f) inside = inside && index >= 0 && index < vertices;
        if (inside) {
            data.Faces.push_back(f);
        } else {
            ++data.DroppedFaces;
        }
    }
    return data;
}

int32_t BuildPolyObject(SceneState& s, Point3 pos, MeshRates rates, Point3 half,
                        const PolyObjectData& data) {
    const int32_t faceCount = static_cast<int32_t>(data.Faces.size());
    const int32_t vertexCount = static_cast<int32_t>(data.Vertices.size());
    const int32_t g = BeginMeshGroup(s, pos, rates, faceCount, vertexCount);
    if (g < 0) return -1;
    for (int32_t k = 0; k < faceCount; ++k) {
        const auto& f = data.Faces[k];
        AddMeshQuad(s, g, k, f[0], f[1], f[2], f[3]);
    }
    for (const auto& v : data.Vertices) {
        AddMeshVertex(s, v[0] * half.x, v[1] * half.y, v[2] * half.z, v[3], v[4]);
    }
    for (int32_t k = 0; k < faceCount; ++k) {
        // The new object lands at the old ObjCount, so the index has to be taken before the call.
        const int32_t obj = s.ObjCount;
        AddMeshFaceObject(s, g, k, -1);
        ObjRecord& o = s.ObjTable[obj];
        for (int j = 0; j < 4; ++j) {
            const auto& v = data.Vertices[data.Faces[k][j]];
            o.UvU[j] = v[3];
            o.UvV[j] = v[4];
        }
    }
    EndMeshGroup(s, g);
    return g;
}

PolyLoadResult LoadPolyObject(SceneState& s, Point3 pos, MeshRates rates, Point3 half,
                              std::istream& file, std::string_view fileName) {
    LineReader reader(&file);
    const PolyObjectData data = ReadPolyObject(reader);
    // The "%.*s" format needs an int length, as a string_view need not end in a zero.
    const int nameLength = static_cast<int>(fileName.size());
    if (data.Refused) {
        LogSceneError("polygon file %.*s: face or vertex count beyond the mesh tables; not built",
                      nameLength, fileName.data());
        // Group -1 with NoRoom still false separates a refused file from full tables.
        return {};
    }
    if (data.DroppedFaces > 0) {
        LogSceneError("polygon file %.*s: %d faces name vertices outside the list; dropped",
                      nameLength, fileName.data(), data.DroppedFaces);
    }
    PolyLoadResult result;
    result.Group = BuildPolyObject(s, pos, rates, half, data);
    result.NoRoom = result.Group < 0;
    return result;
}
