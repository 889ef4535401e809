#pragma once
// The texture table: up to 512 RGB565 textures from the ray pool, loaded for
// the texture numbers the objects use, brightened by `texturebrightness`,
// with the width and height masks and the row shift the texel lookups use.
// Every slot that holds no loaded texture shows a small built-in one, so a
// lookup never reads through a null pointer.

#include <array>
#include <cstdint>
#include <functional>

#include "ResourceFormats.h"
#include "SceneState.h"

constexpr int32_t MaxTextures = 512;
constexpr int32_t MaxTextureSide = 2048;

struct TextureTableState {
    // The picture loaded from the ray pool, or null. The pictures stay the
    // pool's: the table only points at them.
    std::array<PictureHeader*, MaxTextures> Image{};
    // First texel; the built-in texture where nothing was loaded.
    std::array<const uint16_t*, MaxTextures> TexPixels{};
    // Width - 1, height - 1 and log2(width) for sides 2 .. 2048; 0 otherwise.
    std::array<int32_t, MaxTextures> TexWidthMask{}, TexHeightMask{}, TexShift{};
    std::array<uint8_t, MaxTextures> TextureUsed{};
    // Bytes of texture and procedural-space memory loaded.
    int64_t TextureMemory = 0;
};

extern TextureTableState TextureTable;

// The ray pool as the texture set-up sees it: its entry count, a loader of
// one entry as a counted memory block (MemoryManager::MemAlloc), null when
// the entry cannot be loaded, and the way back for a picture the table
// refuses (its header promises more texels than the block holds). The source
// keeps the pictures it hands out and frees them at the end of the run.
struct TextureSource {
    int32_t count = 0;
    std::function<PictureHeader*(int32_t entry)> load;
    std::function<void(PictureHeader*)> release;
};

inline bool IsTextureNumber(int32_t t) {
    return t >= 0 && t < MaxTextures;
}

// Marks the textures the objects use (all 512 when loadAll is non-zero),
// loads the marked ones the pool holds and brightens them. Replaces whatever
// the table held before.
void SetupTextureTable(const SceneState& s, int32_t loadAll, int32_t brightness,
                       const TextureSource& source);
// The engine's scene with `texturebrightness`.
void SetupTextureTable(int32_t loadAll, const TextureSource& source);

// Forgets the loaded pictures (before their source frees them); every slot
// shows the built-in texture again.
void FreeTextureTable();

// Each channel times 1 + brightness / 100, cut to an integer and held within
// 0..31, 0..63, 0..31.
void BrightenTexels(uint16_t* pixels, size_t count, int32_t brightness);

// Width of the texture in a slot: the loaded picture's, else the built-in
// one's (8).
int32_t TextureWidth(int32_t t);
