#pragma once
// A rough preview of the generated scene at one frame, to check the camera's
// framing and the composition without the engine: the shapes, their
// textures and holes, the boolean cuts, one bounce of mirrors and glass,
// glow and the volume spheres, lit by the lights without shadows. It follows
// the engine's conventions (camera angles, y orientations, mapping, mesh
// rotation), not its renderer.

#include <cstdint>
#include <vector>

#include "SceneModel.h"

namespace scenegen {

struct PreviewOptions {
    int width = 480;
    int height = 270;
    bool drawQuads = false;  // the engine's view rays skip quads
    // Look from `eye` at `target` instead of the camera's tour.
    bool freeLook = false;
    Vec3 eye, target;
    double zoom = 1;
};

// 0x00RRGGBB pixels, row after row.
std::vector<uint32_t> RenderPreview(const Scene& scene, int frame, const PreviewOptions& options);

}  // namespace scenegen
