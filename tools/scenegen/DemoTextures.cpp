/*
 * Holds one table that gives each ray pool number its packing and picture spec, and prints that
 * table as the text of the pool list. The table is built on first use and shared from then on, so
 * the list and any other caller read the same entries. A picture's place in the table is its
 * number, so the order of the printed entries carries meaning.
 */
#include "DemoTextures.h"

namespace scenegen {

// Going 5 slots on must move the animation on by one picture: 13(m + 5) = 13m + 65, and 65 mod 16
// = 1. The loop below repeats the 13 as its own literal, so a new step or frame count means
// changing both places.
static_assert((13 * 5) % kPlasmaFrames == 1, "slot order of the animated screen");

const std::vector<PoolPicture>& DemoPoolPictures() {
    // The lambda runs once, on the first call, and the returned reference stays valid until the
    // program exits.
    static const std::vector<PoolPicture> pictures = [] {
        // Sized up front so rows can be set by number in any order; a number without a row would
        // keep two empty strings.
        std::vector<PoolPicture> p(kTextureCount);
        p[kStone] = {"words", "noise:128x128:3:a09888"};
        p[kFloorTiles] = {"words", "marbletiles:256x256:4:e8e2d8:2c2c34:606068"};
        p[kFloorMirror] = {"bytes", "tilemask:256x256:4"};
        p[kBricks] = {"words", "bricks:256x256:9a4a38:b8b0a0"};
        p[kBrickHeights] = {"words", "brickheights:256x256"};
        p[kWood] = {"words", "wood:256x256:7:5a3418:b07840"};
        p[kWoodDark] = {"words", "wood:256x256:11:2a1408:704020"};
        p[kMarble] = {"words", "marble:256x256:5"};
        p[kBackWall] = {"words", "archwall:512x256:9a4a38:b8b0a0"};
        p[kGlass] = {"words", "stainedglass:512x256:3:202020"};
        p[kGlassFilter] = {"words", "stainedglass:512x256:3:none"};
        p[kWhite] = {"bytes", "checker:8x8:8:f0f0f0:f0f0f0"};
        p[kSky] = {"words", "sky:128x128"};
        p[kFireStrip] = {"raw", "firestrip:1024x16"};
        p[kLantern] = {"bytes", "lantern:128x128"};
        p[kCarpet] = {"words", "carpet:128x128:4"};
        p[kBrushed] = {"words", "brushed:128x128:b0b4b8"};
        p[kGold] = {"words", "brushed:128x128:e0b040"};
        p[kWater] = {"words", "water:128x128:2"};
        p[kCrystal] = {"words", "crystal:128x128"};
        p[kLeaves] = {"bytes", "leaves:256x256:8"};
        p[kEmblem] = {"bytes", "text:128x128:3:ffe080:8a5a10:TESSARION"};
        p[kRings] = {"words", "rings:128x128:302010:ffd090"};
        p[kNeon] = {"bytes", "checker:8x8:8:60d0ff:60d0ff"};
        p[kChecker] = {"bytes", "checker:256x256:32:f0f0f0:303038"};
        p[kStoneBlocks] = {"words", "bricks:128x128:787068:303030"};
        p[kRuby] = {"words", "brushed:128x128:c02040"};
        // The run steps 5 frames at a time and shows slot m of the animation
        // at the frame numbers f with f mod 16 = m. Slot m therefore holds
        // the picture that comes 13m mod 16 steps into the cycle (13 x 5 = 1
        // mod 16): the screen plays in order at the demo's step.
        for (int m = 0; m < kPlasmaFrames; ++m) {
            // Frames 0, 5, 10, 15, 20 show slots 0, 5, 10, 15, 4, which hold pictures 0, 1, 2, 3,
            // 4.
            p[kPlasmaFirst + m] = {
                "words", "plasmacycle:128x128:" + std::to_string((13 * m) % kPlasmaFrames) + ":" +
                             std::to_string(kPlasmaFrames)};
        }
        // Both ends count, so each axis takes 33 slots and the two ranges must lie at least 33
        // apart.
        for (int s = 0; s <= 32; ++s) {
            p[kHoloZFirst + s] = {"words", "tesseract:64x64:z:" + std::to_string(s)};
            p[kHoloXFirst + s] = {"words", "tesseract:64x64:x:" + std::to_string(s)};
        }
        return p;
    }();
    return pictures;
}

std::string DemoPoolList() {
    std::string text =
        "# The ray pool \"data\\ray.dat\" (the default of the configuration key data:):\n"
        "# the textures of the demo scene, picked by number. tools/scenegen\n"
        "# (DemoTextures.h) names every number and writes this list with\n"
        "# `tnscenegen poollist`; keep the two in step. Sides are powers of two\n"
        "# from 2 to 2048; the fire light's flare sphere wears the 1024-wide strip,\n"
        "# which gives it a procedural space and a colour ramp.\n"
        "#\n"
        "# <packing: raw | bytes | words>  <file.ppm | file.bmp | gen:<picture>>\n";
    const auto& pictures = DemoPoolPictures();
    // Entries carry no number of their own, so they must be written in table order without gaps;
    // headings start with # and go before the first entry of their group.
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (i == kPlasmaFirst)
            text += "\n# " + std::to_string(i) + "-" + std::to_string(i + kPlasmaFrames - 1) +
                    ": the animated screen, in the order a step of 5 plays it\n";
        if (i == kHoloZFirst)
            text += "\n# " + std::to_string(i) + "-" + std::to_string(i + 32) +
                    ": hologram sections across z\n";
        if (i == kHoloXFirst)
            text += "\n# " + std::to_string(i) + "-" + std::to_string(i + 32) +
                    ": hologram sections across x\n";
        // This range takes every number below kPlasmaFirst as a surface, so a new surface belongs
        // before the animation slots.
        if (i == 0) text += "\n# 0-" + std::to_string(kPlasmaFirst - 1) + ": surfaces\n";
        // The gen: prefix is added here, so specs in the table go without it.
        text += pictures[i].packing + " gen:" + pictures[i].spec + "\n";
    }
    return text;
}

}  // namespace scenegen
