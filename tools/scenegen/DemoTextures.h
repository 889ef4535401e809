#pragma once
// The demo scene's textures: their numbers in the ray pool and the pool
// tool's picture for each. content/pools/ray.txt lists exactly these, in this
// order (a test compares the two).

#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

enum Texture : int32_t {
    kStone,  // default of mesh faces and flare spheres
    kFloorTiles,
    kFloorMirror,  // mirror map of the tiles: grout does not reflect
    kBricks,
    kBrickHeights,  // bump heights of the bricks
    kWood,
    kWoodDark,
    kMarble,
    kBackWall,     // bricks with the window openings as holes
    kGlass,        // stained glass as seen
    kGlassFilter,  // its colours for the light, lead lines black
    kWhite,        // mirror map and shadow mask that cover everything
    kSky,
    kFireStrip,  // 1024 wide: marks the fire light's flare sphere for the colour ramps
    kLantern,    // the lantern's projected pattern
    kCarpet,
    kBrushed,
    kGold,
    kWater,
    kCrystal,
    kLeaves,  // shadow mask of the leaves outside the windows
    kEmblem,
    kRings,
    kNeon,
    kChecker,
    kStoneBlocks,
    kRuby,
    kPlasmaFirst,                     // 16 frames of the animated screen
    kHoloZFirst = kPlasmaFirst + 16,  // 33 hologram sections across z
    kHoloXFirst = kHoloZFirst + 33,   // 33 hologram sections across x
    kTextureCount = kHoloXFirst + 33,
};

constexpr int kPlasmaFrames = kHoloZFirst - kPlasmaFirst;

struct PoolPicture {
    std::string packing;  // raw, bytes or words
    std::string spec;     // the pool tool's "gen:" picture
};

// The pool list in texture order.
const std::vector<PoolPicture>& DemoPoolPictures();

// The text of content/pools/ray.txt.
std::string DemoPoolList();

}  // namespace scenegen
