#pragma once
// The many-object scene of the frame guard, shared with the guard-frames
// driver so that the instruction counts measure the frames the guard keeps.

#include <cstdint>
#include <string>

#include "SceneFixtures.h"

namespace framefix {

// The light of the spheres scene, and whether the spheres cast shadows (the
// floor always receives them).
struct SpheresSetup {
    float lightX = -4.0f, lightY = 6.0f, lightZ = 16.0f;
    float lightRange = 60.0f;
    bool spheresCast = false;
};

// The spheres cast shadows under a high light, so each floor point's shadow
// walk meets many casters.
inline SpheresSetup CastingSpheres() {
    SpheresSetup setup;
    setup.lightX = 0.0f, setup.lightY = 60.0f, setup.lightZ = 30.0f;
    setup.lightRange = 150.0f;
    setup.spheresCast = true;
    return setup;
}

// A floor under as many small spheres as the object table holds, lit by one
// light: the shadow walk and the preselection tables with many objects.
inline std::string SpheresScene(const SpheresSetup& setup = {}) {
    using fixture::At;
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 30, 60, 0, 80));
    // Bit 0 receives shadows, bit 1 casts them.
    const int sphereShadows = setup.spheresCast ? 3 : 1;
    int32_t placed = 1;
    for (int32_t row = 0; placed < MaxObjects; ++row) {
        for (int32_t col = 0; col < 40 && placed < MaxObjects; ++col, ++placed) {
            const float x = -19.5f + col + 0.3f * static_cast<float>(row % 2);
            const float z = 4.0f + 1.5f * static_cast<float>(row);
            const float y = 0.45f + 0.25f * static_cast<float>((col * 7 + row * 3) % 5);
            t += fixture::Object("sphere.lwo", At(x, y, z, 0.8f, 0.8f, 0.8f), {}, sphereShadows);
        }
    }
    fixture::Light light;
    light.motion = {At(setup.lightX, setup.lightY, setup.lightZ)};
    light.range = setup.lightRange;
    t += fixture::LightBlock(light);
    t += fixture::Camera({At(0, 7, -12, 1, 1, 1)});
    t += fixture::Footer();
    return t;
}

}  // namespace framefix
