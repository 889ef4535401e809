#pragma once
// The preselection "opened": after the real stages of a frame, the lists are
// widened so that every object is a candidate for every pixel, every mirror
// and every light. A frame rendered so shows what the scene looks like when
// the preselection drops nothing; pixels that differ from the real frame are
// what the preselection lost (or, where a design rule says so, dropped on
// purpose). Reached through the frame driver's block hook, so the render
// passes run unchanged.
//
// What stays closed, because it is the design and not a shortcut:
// - lights with a range of 10 or less (they light nothing);
// - objects unseen by the camera, switched off or anchors are never drawn;
// - a light behind a plane or polygon neither lights it nor makes it cast
//   a shadow (the shading itself would light a face from behind);
// - faces of one mesh never shadow each other, and nothing behind a
//   polygon's plane shadows its face;
// - configuration switches (reflection, shadows) keep their meaning.

#include <cstdint>

#include "FrameDriver.h"

namespace openpresel {

enum Parts : uint32_t {
    OpenObjects = 1,  // range, visible lists, screen spans, column chunks
    OpenMirrors = 2,  // every drawable object in every mirror
    OpenLights = 4,   // every light for every object, every caster for every receiver
    OpenAll = OpenObjects | OpenMirrors | OpenLights,
};

// Renders through RenderFrame with the given parts opened (0: the real
// preselection) while the object lives.
class ScopedOpening {
  public:
    explicit ScopedOpening(uint32_t parts);
    ~ScopedOpening();
    ScopedOpening(const ScopedOpening&) = delete;
    ScopedOpening& operator=(const ScopedOpening&) = delete;
};

// The steps themselves, for a test that drives the stages by hand.
void OpenObjectLists(int32_t frameIndex, int32_t width, int32_t height);
void OpenMirrorLists(int32_t width, int32_t height);
void OpenLightLists(int32_t width, int32_t height);

}  // namespace openpresel
