/*
 * Loads and saves the per-object attribute values through one table, kFiles, whose rows pair a
 * file extension with accessors to object fields. Reading and writing walk the same rows, so both
 * agree on the layout. A load applies the rows in order, then repairs texture numbers, copies the
 * bases to the current textures and recomputes the texture scales. The engine's own load and save
 * work on Scene and share AttributeFiles, where the load leaves the base path and the permission
 * to write. The load has to come first: before it SaveAllowed is false and the save writes
 * nothing.
 */
#include "AttributeFiles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "Config.h"
#include "ErrorHandler.h"
#include "ObjectBuilders.h"
#include "PathResolver.h"
#include "SceneLog.h"
#include "TextureTable.h"

AttributeFileState AttributeFiles;

// Must keep the order of kFiles: the file sets are filled by row number there, and ExtensionList
// looks the names up here by the same number.
const std::array<const char*, AttributeFileCount> AttributeFileExtensions = {
    ".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2",  ".gen",  ".glo",  ".bum", ".bup", ".bxy",
    ".pho", ".phm", ".dii", ".dim", ".shg", ".pht",  ".dft",  ".bmn",  ".mir", ".add", ".ani",
    ".rad", ".rd1", ".rd2", ".rd3", ".rdm", ".ltex", ".lglo", ".lmir", ".uvt"};

namespace {

// Far above the largest real file (800 objects x 8 values x 4 bytes).
constexpr size_t kMaxAttributeFileBytes = 1 << 20;
// Set by ".uvt", the widest row. Narrower rows leave the remaining accessors null, so loops over
// fields stop at the row's count, not at the array size.
constexpr int32_t kMaxValuesPerObject = 8;

// One 32-bit value of an object as stored in a file.
struct Field {
    // Both accessors pass the raw 32 bits, which lets the reader and the writer treat integers and
    // floats alike.
    uint32_t (*get)(const ObjRecord&) = nullptr;
    void (*set)(ObjRecord&, uint32_t) = nullptr;
    // Checked on reading only. A refused number leaves the field with its default or its earlier
    // value.
    bool texture = false;  // a texture number: must index the texture table
};

template <int32_t ObjRecord::*M>
uint32_t GetInt(const ObjRecord& o) {
    // The sign survives the round trip: -1 is stored as 0xFFFFFFFF and SetInt turns it back into
    // -1.
    return static_cast<uint32_t>(o.*M);
}
template <int32_t ObjRecord::*M>
void SetInt(ObjRecord& o, uint32_t v) {
    o.*M = static_cast<int32_t>(v);
}
template <float ObjRecord::*M>
uint32_t GetFloat(const ObjRecord& o) {
    // Copies the bits, not the number: 1.0f is stored as 0x3F800000, where a conversion would
    // store 1.
    return std::bit_cast<uint32_t>(o.*M);
}
template <float ObjRecord::*M>
void SetFloat(ObjRecord& o, uint32_t v) {
    o.*M = std::bit_cast<float>(v);
}
template <int K>
uint32_t GetUvU(const ObjRecord& o) {
    return std::bit_cast<uint32_t>(o.UvU[K]);
}
template <int K>
void SetUvU(ObjRecord& o, uint32_t v) {
    o.UvU[K] = std::bit_cast<float>(v);
}
template <int K>
uint32_t GetUvV(const ObjRecord& o) {
    return std::bit_cast<uint32_t>(o.UvV[K]);
}
template <int K>
void SetUvV(ObjRecord& o, uint32_t v) {
    o.UvV[K] = std::bit_cast<float>(v);
}
// The ray flags live in the low byte; the upper three bytes carry nothing.
uint32_t GetGen(const ObjRecord& o) {
    return o.Gen;
}
void SetGen(ObjRecord& o, uint32_t v) {
    // Only the low byte is taken, so a stored 0x105 becomes 0x05.
    o.Gen = static_cast<uint8_t>(v & 0xFF);
}

template <int32_t ObjRecord::*M>
constexpr Field Int() {
    return {&GetInt<M>, &SetInt<M>, false};
}
template <int32_t ObjRecord::*M>
constexpr Field Texture() {
    return {&GetInt<M>, &SetInt<M>, true};
}
template <float ObjRecord::*M>
constexpr Field Float() {
    return {&GetFloat<M>, &SetFloat<M>, false};
}

// Defaults pass through the same setters as file values, so a float default must be given as its
// bit pattern. A plain 1 would reach a float field as a tiny fraction, not as 1.0.
constexpr uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

struct AttributeFile {
    const char* extension;
    int32_t count;  // values per object
    std::array<Field, kMaxValuesPerObject> fields;
    // The first value then belongs to object LightSectionFirst instead of object 0.
    bool lightSection = false;
    bool hasDefault = false;  // else a missing value leaves the field unchanged
    std::array<uint32_t, kMaxValuesPerObject> defaults{};
};

constexpr AttributeFile Plain(const char* ext, Field f) {
    return {ext, 1, {f}};
}
constexpr AttributeFile WithDefault(const char* ext, Field f, uint32_t d) {
    return {ext, 1, {f}, false, true, {d}};
}
constexpr AttributeFile Pair(const char* ext, Field a, Field b) {
    return {ext, 2, {a, b}};
}
constexpr AttributeFile PairWithDefault(const char* ext, Field a, Field b) {
    return {ext, 2, {a, b}, false, true, {0, 0}};
}
// Has no default on purpose of the override: without such a file the light section's objects keep
// what the full-range file gave them.
constexpr AttributeFile LightSection(const char* ext, Field f) {
    return {ext, 1, {f}, true};
}

// In the writer's order; the light-section files follow ".tex", ".glo" and
// ".mir", whose values they override for the objects of the light section.
const std::array<AttributeFile, AttributeFileCount> kFiles = {{
    Plain(".tex", Texture<&ObjRecord::TexBase>()),
    Plain(".tet", Int<&ObjRecord::Tet>()),
    Plain(".tx1", Float<&ObjRecord::Tx1>()),
    Plain(".tx2", Float<&ObjRecord::Tx2>()),
    Plain(".ty1", Float<&ObjRecord::Ty1>()),
    Plain(".ty2", Float<&ObjRecord::Ty2>()),
    Plain(".gen", {&GetGen, &SetGen, false}),
    Plain(".glo", Texture<&ObjRecord::GloBase>()),
    Plain(".bum", Texture<&ObjRecord::BumBase>()),
    Pair(".bup", Int<&ObjRecord::Bup2>(), Int<&ObjRecord::Bup>()),
    PairWithDefault(".bxy", Int<&ObjRecord::Bx>(), Int<&ObjRecord::By>()),
    WithDefault(".pho", Float<&ObjRecord::Pho>(), Bits(1.0f)),
    WithDefault(".phm", Int<&ObjRecord::Phm>(), 0),
    WithDefault(".dii", Float<&ObjRecord::Dii>(), Bits(1.0f)),
    WithDefault(".dim", Int<&ObjRecord::Dim>(), 3),
    WithDefault(".shg", Texture<&ObjRecord::Shg>(), 0),
    PairWithDefault(".pht", Texture<&ObjRecord::PhtBase>(), Int<&ObjRecord::Pht>()),
    PairWithDefault(".dft", Texture<&ObjRecord::DftBase>(), Int<&ObjRecord::Dft>()),
    Plain(".bmn", Int<&ObjRecord::Bmn>()),
    Plain(".mir", Texture<&ObjRecord::MirBase>()),
    Plain(".add", Float<&ObjRecord::Add>()),
    WithDefault(".ani", Int<&ObjRecord::Ani>(), 0),
    WithDefault(".rad", Int<&ObjRecord::Rad>(), 0),
    WithDefault(".rd1", Int<&ObjRecord::Rd1>(), 2),
    WithDefault(".rd2", Int<&ObjRecord::Rd2>(), 2),
    WithDefault(".rd3", Int<&ObjRecord::Rd3>(), 2),
    WithDefault(".rdm", Int<&ObjRecord::Rdm>(), 0),
    LightSection(".ltex", Texture<&ObjRecord::TexBase>()),
    LightSection(".lglo", Texture<&ObjRecord::GloBase>()),
    LightSection(".lmir", Texture<&ObjRecord::MirBase>()),
    {".uvt",
     8,
     {Field{&GetUvU<0>, &SetUvU<0>}, Field{&GetUvU<1>, &SetUvU<1>}, Field{&GetUvU<2>, &SetUvU<2>},
      Field{&GetUvU<3>, &SetUvU<3>}, Field{&GetUvV<0>, &SetUvV<0>}, Field{&GetUvV<1>, &SetUvV<1>},
      Field{&GetUvV<2>, &SetUvV<2>}, Field{&GetUvV<3>, &SetUvV<3>}}},
}};

// Half open: first 10 and end 12 cover objects 10 and 11.
struct ObjectRange {
    int32_t first = 0;
    int32_t end = 0;
    int32_t Count() const { return end - first; }
};

// ObjCount is clamped to the table size, so the range can index ObjTable directly. In a scene
// without a light section first equals end, and the light-section files are expected to hold 0
// bytes.
ObjectRange RangeOf(const SceneState& s, const AttributeFile& file) {
    const int32_t end = std::clamp(s.ObjCount, 0, MaxObjects);
    return {file.lightSection ? LightSectionFirst(s) : 0, end};
}

std::string FileName(std::string_view base, const AttributeFile& file) {
    return std::string(base) + file.extension;
}

// The index counts values, not bytes, and must lie below size / 4. Copying avoids reading a 32-bit
// value through a character pointer.
uint32_t ValueAt(const std::string& bytes, size_t index) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + index * 4, 4);  // the files are little-endian, as is the host
    return v;
}

// Covers the whole table, entries past ObjCount included. The values bypass the texture number
// check of ReadFile.
void ApplyDefaults(SceneState& s, const AttributeFile& file) {
    for (ObjRecord& o : s.ObjTable) {
        for (int32_t f = 0; f < file.count; ++f) file.fields[f].set(o, file.defaults[f]);
    }
}

// Missing and Unreadable are kept apart because KeepUnfitFiles lets a missing file be created but
// protects one that could not be read.
enum class FileFit { Missing, Fits, Unfit, Unreadable };

// Applies one row to the objects and reports how the file fitted. A file of the wrong size is
// still used as far as it reaches: ".bup" for 3 objects needs 24 bytes, and from one of 20 bytes
// the last object gets its first value only.
FileFit ReadFile(SceneState& s, std::string_view base, const AttributeFile& file) {
    // Defaults first, so objects the file does not reach keep them too.
    if (file.hasDefault) ApplyDefaults(s, file);
    const std::string name = FileName(base, file);
    std::string reason;
    const std::optional<std::string> bytes =
        tnfs::ReadWholeFile(name, kMaxAttributeFileBytes, reason);
    if (!bytes) {
        // Asked only after the read has failed, to tell an absent file, which is normal and not
        // logged, from one that is there but cannot be read.
        if (!tnfs::Exists(name)) return FileFit::Missing;
        LogSceneError("attribute file %s cannot be read (%s)", name.c_str(), reason.c_str());
        return FileFit::Unreadable;
    }
    const ObjectRange range = RangeOf(s, file);
    // One to three odd bytes at the end are dropped here, since they make no whole value.
    const size_t available = bytes->size() / 4;
    const size_t expected = size_t(std::max(range.Count(), 0)) * size_t(file.count);
    // Compares bytes, not whole values: 18 bytes where 16 are expected hold four whole values too,
    // yet the file does not fit.
    const FileFit fit = bytes->size() == expected * 4 ? FileFit::Fits : FileFit::Unfit;
    if (fit == FileFit::Unfit) {
        LogSceneError("attribute file %s holds %zu bytes, %zu expected for %d objects",
                      name.c_str(), bytes->size(), expected * 4, std::max(range.Count(), 0));
    }
    int32_t refused = 0;
    for (int32_t obj = range.first; obj < range.end; ++obj) {
        ObjRecord& o = s.ObjTable[obj];
        for (int32_t f = 0; f < file.count; ++f) {
            const size_t index = size_t(obj - range.first) * size_t(file.count) + size_t(f);
            // Leaves the inner loop only, but the index grows with every object, so the later ones
            // stop at their first value. Their fields keep the default or what they held before.
            if (index >= available) break;
            const uint32_t v = ValueAt(*bytes, index);
            if (file.fields[f].texture && !IsTextureNumber(static_cast<int32_t>(v))) {
                ++refused;
                // Skips this value alone. The index is computed from object and field, so a
                // refusal does not shift the values after it.
                continue;
            }
            file.fields[f].set(o, v);
        }
    }
    if (refused > 0) {
        LogSceneError("attribute file %s: %d texture numbers outside 0..%d refused", name.c_str(),
                      refused, MaxTextures - 1);
    }
    return fit;
}

// Texture numbers every frame indexes the texture table with: each base,
// and each base plus the animation frames.
bool TextureNumbersFit(const ObjRecord& o, int32_t frames) {
    for (int32_t base : {o.TexBase, o.GloBase, o.MirBase, o.BumBase, o.PhtBase, o.DftBase, o.Shg}) {
        // Widened to 64 bits because a large frame count from a file could overflow the sum. For
        // base 0 the longest animation that passes is MaxTextures - 1.
        if (!IsTextureNumber(base) || int64_t{base} + frames >= MaxTextures) return false;
    }
    return true;
}

// The scene's own texture numbers are not checked by the loader.
int32_t RepairTextureNumbers(ObjRecord& o) {
    // Counts each base set to 0 and a reset animation length separately, so one object can add up
    // to eight.
    int32_t repaired = 0;
    for (int32_t* base :
         {&o.TexBase, &o.GloBase, &o.MirBase, &o.BumBase, &o.PhtBase, &o.DftBase, &o.Shg}) {
        if (IsTextureNumber(*base)) continue;
        *base = 0;
        ++repaired;
    }
    // Comes after the bases are mended, as a bad base would otherwise make the test fail and cost
    // a good animation length. One Ani serves all the bases, so the highest of them sets the
    // limit.
    if (o.Ani < 0 || !TextureNumbersFit(o, o.Ani)) {
        o.Ani = 0;
        ++repaired;
    }
    return repaired;
}

// Puts each object back on its base textures and recomputes its scales. The repair has to precede
// the copies, or a bad base would reach the current texture fields.
void DeriveCurrentTextures(SceneState& s) {
    int32_t repaired = 0;
    const int32_t count = std::clamp(s.ObjCount, 0, MaxObjects);
    for (int32_t obj = 0; obj < count; ++obj) {
        ObjRecord& o = s.ObjTable[obj];
        repaired += RepairTextureNumbers(o);
        o.Tex = o.TexBase;
        o.GlowTex = o.GloBase;
        o.MirrTex = o.MirBase;
        o.BumpTex = o.BumBase;
        o.DiffTex = o.PhtBase;
        o.SpecTex = o.DftBase;
        o.ShgTex = o.Shg;
        UpdateObjectDerived(o);
    }
    if (repaired > 0) {
        LogSceneError(
            "%d texture numbers or animation lengths outside the texture table were "
            "set to 0",
            repaired);
    }
}

bool HasLightSection(const SceneState& s) {
    if (s.LightCount > 0) return true;
    // A light section of flare spheres only builds objects, no light.
    const int32_t count = std::clamp(s.ObjCount, 0, MaxObjects);
    for (int32_t obj = 0; obj < count; ++obj) {
        if (s.ObjTable[obj].VolParam9 == -1) return true;
    }
    return false;
}

}  // namespace

// Cuts by length without looking at the characters: "a/room.lws" gives "a/room", to which FileName
// adds ".tex". A path shorter than four characters gives an empty base.
std::string AttributeFileBase(std::string_view scenePath) {
    return std::string(scenePath.substr(0, scenePath.size() >= 4 ? scenePath.size() - 4 : 0));
}

int32_t LightSectionFirst(const SceneState& s) {
    const int32_t count = std::clamp(s.ObjCount, 0, MaxObjects);
    if (!HasLightSection(s)) return count;
    // The upper clamp keeps the start from passing the object count, so the range of a
    // light-section file can be empty but not negative.
    return std::clamp(s.LAttrFirstObj, 0, count);
}

AttributeLoadResult LoadObjectAttributes(SceneState& s, std::string_view base) {
    AttributeLoadResult result;
    for (size_t i = 0; i < kFiles.size(); ++i) {
        const FileFit fit = ReadFile(s, base, kFiles[i]);
        // Found also covers files that do not fit or cannot be read; Unfit and Unreadable exclude
        // each other.
        result.Found[i] = fit != FileFit::Missing;
        result.Unfit[i] = fit == FileFit::Unfit;
        result.Unreadable[i] = fit == FileFit::Unreadable;
    }
    // Waits for the last row, because ".ani", the texture extents and the light-section files all
    // change what is checked, copied or derived here.
    DeriveCurrentTextures(s);
    return result;
}

// Writes the base texture numbers, not the current ones. TexBase, GloBase and MirBase of
// light-section objects go into both the full-range and the light-section file, so reading the two
// in order gives the same values back.
int32_t SaveObjectAttributes(const SceneState& s, std::string_view base,
                             const AttributeFileSet& keep) {
    int32_t written = 0;
    std::string firstFailure;
    for (size_t i = 0; i < kFiles.size(); ++i) {
        if (keep[i]) continue;
        const AttributeFile& file = kFiles[i];
        const ObjectRange range = RangeOf(s, file);
        std::string bytes;
        bytes.reserve(size_t(std::max(range.Count(), 0)) * size_t(file.count) * 4);
        for (int32_t obj = range.first; obj < range.end; ++obj) {
            for (int32_t f = 0; f < file.count; ++f) {
                const uint32_t v = file.fields[f].get(s.ObjTable[obj]);
                char le[4];
                std::memcpy(le, &v, 4);
                bytes.append(le, 4);
            }
        }
        const std::string name = FileName(base, file);
        std::string reason;
        if (tnfs::WriteWholeFile(name, bytes, reason)) {
            ++written;
        } else {
            LogSceneError("attribute file %s cannot be written (%s); the old one stays",
                          name.c_str(), reason.c_str());
            // Every failure is logged, but only the first is quoted in the message to the user.
            if (firstFailure.empty()) firstFailure = name + ": " + reason;
        }
    }
    if (!firstFailure.empty()) {
        // Editor changes of this run are lost: one message for all files.
        const int32_t total = static_cast<int32_t>(kFiles.size() - keep.count());
        const std::string text = "The attribute files of " + std::string(base) +
                                 " could not be saved (" + std::to_string(total - written) +
                                 " of " + std::to_string(total) + " failed, first " + firstFailure +
                                 "). The old files stay.";
        ErrorHandler::ReportFailure(text.c_str());
    }
    return written;
}

namespace {

// Lists the set's extensions separated by spaces: bits 0 and 6 give ".tex .gen".
std::string ExtensionList(const AttributeFileSet& files) {
    std::string list;
    for (size_t i = 0; i < AttributeFileExtensions.size(); ++i) {
        if (!files[i]) continue;
        if (!list.empty()) list += ' ';
        list += AttributeFileExtensions[i];
    }
    return list;
}

// A scene that met problems may have lost or shifted objects even where the
// count still matches: no file can be trusted to fit it, and one written now
// would no longer fit the scene once that is mended.
void KeepAllFiles(const AttributeLoadResult& files) {
    LogSceneError("%s: %d attribute files kept unchanged, none written (scene loaded with errors)",
                  Config.scene.c_str(), static_cast<int32_t>(files.Found.count()));
    // Only gives the reason. What blocks the writing is SaveAllowed, still false from the reset at
    // the start of the load.
    AttributeFiles.HeldBack = "the scene loaded with errors";
}

// A file of another size was written for other objects: rewriting it would
// cut off, or make up, the values of objects this load did not see. A file
// that is there but could not be read is no missing file: what it holds is
// unknown, so it is not written over either. The other files are written as
// always.
void KeepUnfitFiles(const AttributeLoadResult& files) {
    AttributeFiles.SaveAllowed = true;
    AttributeFiles.Kept = files.Unfit | files.Unreadable;
    // HeldBack stays empty here, which keeps SaveObjectAttributes from telling the editor's user
    // about lost edits.
    if (AttributeFiles.Kept.none()) return;
    std::string why;
    if (files.Unreadable.any()) why = "they cannot be read: " + ExtensionList(files.Unreadable);
    if (files.Unfit.any()) {
        if (!why.empty()) why += "; ";
        why += "they do not fit the " + std::to_string(Scene.ObjCount) +
               " objects loaded: " + ExtensionList(files.Unfit);
    }
    LogSceneError("%s: %d attribute files kept unchanged (%s)", Config.scene.c_str(),
                  static_cast<int32_t>(AttributeFiles.Kept.count()), why.c_str());
    // Kept is not empty at this point, so no unreadable file means at least one that does not fit,
    // and the last branch means both kinds.
    if (files.Unreadable.none()) {
        AttributeFiles.HeldBack = "they do not fit the objects loaded";
    } else if (files.Unfit.none()) {
        AttributeFiles.HeldBack = "they cannot be read";
    } else {
        AttributeFiles.HeldBack = "they cannot be read or do not fit the objects loaded";
    }
}

// Only the editor changes attribute values during a run.
void SayEditsNotSaved() {
    // Fits the sentence below: "2 of the attribute files" when some are kept, "the attribute
    // files" when none may be written.
    const std::string count = AttributeFiles.SaveAllowed
                                  ? std::to_string(AttributeFiles.Kept.count()) + " of the"
                                  : "the";
    const std::string text = "Editor changes to " + count + " attribute files of " +
                             AttributeFiles.Base + " are not saved: " + AttributeFiles.HeldBack +
                             " (see error.log). The old files stay.";
    ErrorHandler::ReportFailure(text.c_str());
}

}  // namespace

void LoadObjectAttributes(const SceneLoadReport& report) {
    // Drops the permission and reason of an earlier scene. From here SaveAllowed is false, and
    // KeepUnfitFiles alone turns it on.
    AttributeFiles = AttributeFileState{};
    AttributeFiles.Base = AttributeFileBase(Config.scene);
    const bool complete = report.Opened && !report.Truncated && Scene.ObjCount > 0;
    if (!complete) {
        LogSceneError("%s did not load completely: its attribute files will not be written back",
                      Config.scene.c_str());
    }
    // Read even for an incomplete scene, so the objects that did load still get their values and
    // defaults.
    const AttributeLoadResult files = LoadObjectAttributes(Scene, AttributeFiles.Base);
    if (!complete) {
        AttributeFiles.HeldBack = "the scene did not load completely";
    } else if (report.Errors > 0) {
        KeepAllFiles(files);
    } else {
        KeepUnfitFiles(files);
    }
}

void SaveObjectAttributes() {
    // Stands before the permission check, so the user is also told when no file at all is written.
    if (Config.editor != 0 && !AttributeFiles.HeldBack.empty()) SayEditsNotSaved();
    if (!AttributeFiles.SaveAllowed) return;
    SaveObjectAttributes(Scene, AttributeFiles.Base, AttributeFiles.Kept);
}

void UpdateObjectDerived(ObjRecord& o) {
    // Starts again from the box each time, so repeated calls do not multiply the extents in twice.
    // Call it after changing the box, the kind or the extents.
    o.TexScaleX = SafeInverse(o.MaxX - o.MinX);
    o.TexScaleY = SafeInverse(o.MaxY - o.MinY);
    o.TexScaleZ = SafeInverse(o.MaxZ - o.MinZ);
    const float dx = o.Tx2 - o.Tx1, dy = o.Ty2 - o.Ty1;
    // A scale is the texture extent divided by the box size: an X size of 4 and extents 0 to 2
    // give 0.25 * 2 = 0.5. Each listed kind scales two axes, and the third keeps its plain
    // inverse.
    switch (o.Kind) {
        case KindPlaneY:
        case KindDiscY:
        case KindCylinderZ:
        case KindCylinderX:
        case KindDiagonal:
            o.TexScaleX *= dx;
            o.TexScaleZ *= dy;
            break;
        case KindPlaneX:
        case KindDiscX:
            o.TexScaleZ *= dy;
            // For the X kinds the first extent goes with Y and the second with Z.
            o.TexScaleY *= dx;
            break;
        case KindPlaneZ:
        case KindDiscZ:
        case KindCylinderY:
            o.TexScaleX *= dx;
            o.TexScaleY *= dy;
            break;
        default:
            break;
    }
    // Must follow the switch, so that the scaled copies include the extents: a scale of 1.5
    // becomes 98304.
    o.Tx1Fixed = o.Tx1 * 65536.0f;
    o.Ty1Fixed = o.Ty1 * 65536.0f;
    o.TexScaleFixedX = o.TexScaleX * 65536.0f;
    o.TexScaleFixedY = o.TexScaleY * 65536.0f;
    o.TexScaleFixedZ = o.TexScaleZ * 65536.0f;
}

void UpdateObjectDerived(int32_t obj) {
    // Indices outside the table are ignored. The limit is the table size, not ObjCount, so entries
    // beyond the loaded objects are accepted.
    if (obj >= 0 && obj < MaxObjects) UpdateObjectDerived(Scene.ObjTable[obj]);
}
