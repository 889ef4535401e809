#pragma once
// The engine's picture pools ("KWS" files): the ray pool (the scene's
// textures, file named by `data:`), the gfx pool (digits, banners, overlay
// pictures) and the menu pool. A pool is opened once, its header checked and
// the file kept open for the run; pictures are loaded out of it by entry
// number into counted memory blocks (int16 width, int16 height, RGB565
// texels).
//
// Failures set the platform's detail text and return 0 or null; the run goes
// on without the pool or the picture.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ResourceFormats.h"

constexpr int kPictureSlots = 512;
constexpr uint16_t kPoolFileVersion = 21;
// Largest side of a pool picture we accept.
constexpr int32_t kMaxPoolPictureSide = 4096;

constexpr const char* kGfxPoolFirstFile = "\\Marble Rally\\gfx.dat";
constexpr const char* kGfxPoolFile = "data\\gfx.dat";
constexpr const char* kMenuPoolFile = "data\\menu.dat";

// Detail texts of the pool failures.
constexpr const char* kPoolUnreadable = "TGP-FILE";
constexpr const char* kPoolNotAPool = "NO TGP-FILE !";
constexpr const char* kPoolEntryMissing = "Pool Entry NOT AVAILABLE";
constexpr const char* kPoolImageHeader = "Pool Image Header";
constexpr const char* kPoolPicture = "Pool Picture";

// Picture slots of the gfx pool with a fixed use.
constexpr int32_t kDigitPicture0 = 4;        // 4..13: digits 0..9
constexpr int32_t kFrameRateBanner320 = 20;  // 20..25: frame-rate banners by width

struct PoolState {
    FILE* RayPoolFile = nullptr;
    FILE* GfxPoolFile = nullptr;
    FILE* MenuPoolFile = nullptr;
    int32_t RayPoolCount = 0;
    int32_t GfxPoolCount = 0;
    int32_t MenuPoolCount = 0;
    // Slot n holds entry n of the gfx pool, resp. the menu pool.
    std::array<PictureHeader*, kPictureSlots> PictureTable{};
    std::array<PictureHeader*, kPictureSlots> MenuPictureTable{};
    // Pictures handed out by LoadRayPoolImage; they belong to the pools and
    // are released at the end of the run (FreeRayPoolImages).
    std::vector<PictureHeader*> RayPoolImages;
    // Prefixes in front of the data and the game file names; empty, so every
    // name is relative to the working folder.
    std::string DataPathPrefix;
    std::string GamePathPrefix;
};

extern PoolState Pools;

// 1 when the pool was accepted (a previously open file of that pool is then
// closed), else 0; a rejected file is closed at once.
int32_t OpenRayPool();
int32_t OpenGfxPool();
int32_t OpenMenuPool();

// Entry n of an open pool as a counted picture block, or null. Only 16-bit
// TBF pictures with sides of 1 to 4096 whose size matches are loaded.
PictureHeader* LoadPoolImage(FILE* pool, int32_t n);
// Entry n of the pool file `name` as LoadPoolImage gives it; the file is
// closed again. A file that is no pool fails with kPoolNotAPool.
PictureHeader* LoadPoolFilePicture(std::string_view name, int32_t n);
// Entry n of the ray pool; the block is kept for FreeRayPoolImages, so the
// caller never frees it itself (ReleaseRayPoolImage gives one back early).
PictureHeader* LoadRayPoolImage(int32_t n);
void ReleaseRayPoolImage(PictureHeader* picture);

// Loads entries 0 .. count - 1 of a pool into the table's slots (at most the
// table's size); a failed entry leaves its slot empty. Returns the pictures
// loaded.
int32_t LoadPoolPictures(FILE* pool, int32_t count, std::span<PictureHeader*> table);

// The picture in a gfx slot, or null.
const PictureHeader* GfxPicture(int32_t slot);

void FreeRayPoolImages();
// Frees the pictures of PictureTable and MenuPictureTable.
void FreePoolPictures();
void ClosePools();
// Everything of the pools back to the start state: pictures freed, files
// closed, counts 0.
void ReleasePools();

// The 8-byte pool header as the openers test it.
struct PoolHeaderInfo {
    bool valid = false;  // magic "KWS" and version 21
    uint16_t version = 0;
    uint16_t count = 0;
};
PoolHeaderInfo ParsePoolHeader(std::span<const uint8_t> header);
