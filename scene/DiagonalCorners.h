#pragma once
// The twelve diagonal plane codes ("xz-ur" ... "xy-hr") and, per code and
// corner, which bound (0 min, 1 max) of the key box's x, y and z the corner
// takes. The scene generator builds its preview from the same table.

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kDiagonalCodes[12] = {"xz-ur", "xz-ul", "xz-or", "xz-ol",
                                                        "xz-uv", "xz-uh", "xz-ov", "xz-oh",
                                                        "xy-vl", "xy-vr", "xy-hl", "xy-hr"};

inline constexpr uint8_t kDiagonalCorners[12][4][3] = {
    {{0, 0, 1}, {0, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 1, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 1}},
    {{0, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}}, {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}},
    {{0, 1, 0}, {0, 0, 0}, {1, 0, 1}, {1, 1, 1}}, {{0, 1, 1}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}},
    {{0, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 1}, {1, 0, 1}},
};
