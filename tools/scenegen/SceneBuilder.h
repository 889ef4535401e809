#pragma once
// Puts a scene together entry by entry while counting the engine objects each
// entry builds, exactly as the engine's loader counts them: the object a
// parent number names, the triangles and quads that shift those numbers, the
// first object of the light section and the flare spheres added at the end.
// Mistakes that the loader would only log (a parent that is not a null, more
// than 800 objects or 9 lights) stop the generator instead.

#include <functional>
#include <stdexcept>
#include <string>

#include "SceneModel.h"

namespace scenegen {

constexpr int kMaxObjects = 800;
constexpr int kMaxLights = 9;

class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Surface of a face of a mesh group, by face number.
using FaceSurface = std::function<Surface(int face, Kind kind)>;
// Surface of a volume slice: stack 0-5, slice 0-63.
using SliceSurface = std::function<Surface(int stack, int slice)>;

class SceneBuilder {
  public:
    // A null object on a path; returns its entry number for parent tags.
    int Null(std::vector<Key> path, bool unseenByRays = false);

    // Axis planes, discs and their corner pieces: name "unten", "obenb2",
    // "linksc", "untenc linksi", "vornecuntenih", ...
    void Plane(const std::string& name, const Key& key, Tags tags, const Surface& surface);
    // "sphere", "Sphere", "spherei", "sphere50", "sphere cut 433", ...; only
    // the first key builds. Equal sizes make a sphere, others an ellipsoid.
    void Sphere(const std::string& name, std::vector<Key> keys, Tags tags, const Surface& surface);
    // "cylinder y", "cylinder x unten i", ...
    void Cylinder(const std::string& name, const Key& key, Tags tags, const Surface& surface);
    // "diag_xz-ur" ... "diag_xy-hr"
    void Diagonal(const std::string& name, const Key& key, Tags tags, const Surface& surface);
    // "donut", "octaeder", "prop" or "cube"; the key's rotation values are
    // the turn rates in degrees per frame.
    void BuiltInMesh(const std::string& name, const Key& key, Tags tags, const FaceSurface& faces);
    // "poly_<file>": the mesh is written to "Objects\<file>.txt".
    void Poly(const std::string& file, const Key& key, Tags tags, const Mesh& mesh,
              const FaceSurface& faces);
    void Volume64(const Key& key, Tags tags, const SliceSurface& slices);
    // A light; the flare keywords decide whether it is a light with a flare
    // sphere or only a volume sphere.
    void Light(LightEntry light);

    void Camera(std::vector<Key> keys) { scene_.camera = std::move(keys); }
    void Focus(std::vector<EnvelopeKey> keys) { scene_.focus = std::move(keys); }
    void ViewRange(std::vector<EnvelopeKey> keys) { scene_.viewRange = std::move(keys); }
    void Zoom(std::vector<EnvelopeKey> keys) { scene_.zoom = std::move(keys); }
    void Parts(std::vector<ScenePart> parts) { scene_.parts = std::move(parts); }

    // Adds the flare spheres the engine makes at the end of loading and
    // hands the scene over.
    Scene Finish();

    int ObjectCount() const { return scene_.objectCount; }
    int NullObject(int null) const { return scene_.nulls.at(null).object; }

  private:
    ObjectEntry& NewObject(const std::string& name, Family family, std::vector<Key> keys,
                           Tags tags);
    void Append(ObjectEntry& entry, Built built);
    int ParentNumber(int null, int quadsBefore) const;
    int AddMeshGroup(const Key& key, Mesh mesh, int parentNull);

    Scene scene_;
    int lensFlareFade_ = 0;  // carried from light to light within a file
};

// Vertex and face tables of the engine's built-in meshes for half sizes
// w, h, d (the donut: major radius w, minor radius h, 8 x 8 segments).
Mesh BuiltInMeshTable(const std::string& name, double w, double h, double d);

}  // namespace scenegen
