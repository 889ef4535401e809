#pragma once
// The view pyramid in camera space: the eye ray, the four screen corners at
// the zoom, the edge-plane normals and the reference points of the view and
// shadow tests. The frame driver turns it by the camera every frame.

#include <array>
#include <cstdint>

constexpr int32_t ViewPyramidRows = 47;
// Rows 0..34 are set; the rest stay 0.
constexpr int32_t ViewPyramidSetRows = 35;

struct ViewPyramidPoints {
    std::array<float, ViewPyramidRows> X{}, Y{}, Z{};
};

extern ViewPyramidPoints ViewPyramidTable;

// Builds the pyramid for a zoom (the screen half-width is 1 / zoom, the
// half-height 0.75 / zoom, or 0.5625 / zoom with the letterbox band); records
// the zoom as the motion's current one. A zoom that is not a positive number
// counts as 1.
void SetupViewPyramid(float zoom);

// The table for a zoom and a height ratio (0.75 or 0.5625).
ViewPyramidPoints BuildViewPyramid(float zoom, float heightRatio);
