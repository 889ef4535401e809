#pragma once
// The per-object attribute files: 31 small files of raw little-endian 32-bit
// values beside the scene file, one file per attribute and one value (two or
// eight for some) per object in object order. They carry what the scene file
// cannot: texture numbers and extents, ray flags, glow, bump, mirror,
// lighting and radiosity settings, mapping coordinates. Read after the scene,
// written back at the end of every run so the editor's changes persist.
//
// Values are matched to objects by position only: a file written for another
// object list still applies as far as it goes (the mismatch is logged), but the
// engine does not write it back: the values of the objects that did not load
// would be gone for good.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "SceneReader.h"
#include "SceneState.h"

constexpr int32_t AttributeFileCount = 31;

// The extensions in the writer's order, ".tex" to ".uvt".
extern const std::array<const char*, AttributeFileCount> AttributeFileExtensions;

// The scene path without its ".lws" (its last four characters).
std::string AttributeFileBase(std::string_view scenePath);

// The first object of the light section, where ".ltex", ".lglo" and ".lmir"
// begin; ObjCount for a scene without a light section.
int32_t LightSectionFirst(const SceneState& s);

// Attribute files by their place in AttributeFileExtensions.
using AttributeFileSet = std::bitset<AttributeFileCount>;

// What reading found: the files that exist, those of them that do not fit the
// objects (another size than the objects need) and those that could not be
// read (too large, a folder, no regular file, no permission).
struct AttributeLoadResult {
    AttributeFileSet Found;
    AttributeFileSet Unfit;
    AttributeFileSet Unreadable;
};

// Reads every file base + extension that exists into the objects, refusing
// texture numbers outside the texture table, then sets the current textures
// from their bases and derives the texture scales of every object.
AttributeLoadResult LoadObjectAttributes(SceneState& s, std::string_view base);
// Writes the 31 files (each through a temporary file), those in `keep`
// excepted; returns how many were written. A file that cannot be written is
// skipped and logged.
int32_t SaveObjectAttributes(const SceneState& s, std::string_view base,
                             const AttributeFileSet& keep = {});

// Where the engine's run reads and writes its attribute files, and which of
// them the load allows to write back.
struct AttributeFileState {
    std::string Base;
    bool SaveAllowed = false;  // false: none is written
    AttributeFileSet Kept;     // left as they are even when saving is allowed
    std::string HeldBack;      // why files are not written; empty when all are
};
extern AttributeFileState AttributeFiles;

// The engine's scene and `scene:` path. Files are written back only for a
// scene that loaded without problems, and only those that fit its objects:
// a scene that did not open, ended early, holds no objects or met any problem
// while loading writes none, and a file of another size than its objects need,
// or one that could not be read, is kept as it is. Which files are kept, and
// why, is said once in the log.
void LoadObjectAttributes(const SceneLoadReport& report);
// Writes the files where they were read from, as far as the load allowed it.
// With the editor on, files held back are said where the user sees them: the
// edits of this run to them are lost.
void SaveObjectAttributes();

// Texture scales of one object from its box, kind and texture extents.
void UpdateObjectDerived(ObjRecord& o);
void UpdateObjectDerived(int32_t obj);
