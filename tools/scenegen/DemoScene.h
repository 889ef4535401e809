#pragma once
// The benchmark's default workload: a gallery hall of 3200 x 1200 x 4800
// units (x from -1600 to 1600, floor at y 0, z from -2400 to 2400) seen on a
// 5,950-frame camera tour. content/demo/CONTENTS.md says what each object
// and light is there to show.

#include "SceneFiles.h"
#include "SceneModel.h"

namespace scenegen {

Scene BuildDemoScene();

// The demo's own run: 5,950 frames at a step of 5.
RunSettings DemoRunSettings();

// The crystal of the centre, as its polygon file holds it.
Mesh CrystalMesh();

}  // namespace scenegen
