#pragma once
// The per-object attribute files: 31 small files of raw little-endian 32-bit
// values beside the scene file, one file per attribute and one value (two or
// eight for some) per object in object order. They carry what the scene file
// cannot: texture numbers and extents, ray flags, glow, bump, mirror,
// lighting and radiosity settings, mapping coordinates. Read after the scene,
// written back at the end of every run so the editor's changes persist.
//
// Values are matched to objects by position only: a file written for another
// object list still applies as far as it goes (the mismatch is logged), and
// the next save rewrites it for the current objects.

#include <array>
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

// Reads every file base + extension that exists into the objects, refusing
// texture numbers outside the texture table, then sets the current textures
// from their bases and derives the texture scales of every object.
void LoadObjectAttributes(SceneState& s, std::string_view base);
// Writes all 31 files (each through a temporary file); returns how many were
// written. A file that cannot be written is skipped and logged.
int32_t SaveObjectAttributes(const SceneState& s, std::string_view base);

// Where the engine's run reads and writes its attribute files, and whether
// the scene loaded completely enough to write them back.
struct AttributeFileState {
    std::string Base;
    bool SaveAllowed = false;
};
extern AttributeFileState AttributeFiles;

// The engine's scene and `scene:` path. A scene that did not open, ended
// early or holds no objects is not written back at the end of the run, so
// its good files are not replaced.
void LoadObjectAttributes(const SceneLoadReport& report);
// Writes the files where they were read from, when the load allowed it.
void SaveObjectAttributes();

// Texture scales of one object from its box, kind and texture extents.
void UpdateObjectDerived(ObjRecord& o);
void UpdateObjectDerived(int32_t obj);
