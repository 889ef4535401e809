#pragma once
// Builds scene text in the layout the scene reader expects (lines joined
// with LF; WithLineEnds turns them into CR LF or CR).

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SceneState.h"

namespace fixture {

struct Key {
    float x = 0, y = 0, z = 0, h = 0, p = 0, b = 0, sx = 1, sy = 1, sz = 1;
    int frame = 0;
    int linear = 0;
    float tension = 0, continuity = 0, bias = 0;
};

inline std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

inline std::string KeyLines(const Key& k) {
    return "  " + Num(k.x) + " " + Num(k.y) + " " + Num(k.z) + " " + Num(k.h) + " " + Num(k.p) +
           " " + Num(k.b) + " " + Num(k.sx) + " " + Num(k.sy) + " " + Num(k.sz) + "\n  " +
           std::to_string(k.frame) + " " + std::to_string(k.linear) + " " + Num(k.tension) + " " +
           Num(k.continuity) + " " + Num(k.bias) + "\n";
}

inline std::string Motion(const char* header, const std::vector<Key>& keys) {
    std::string text = std::string(header) + "\n  9\n  " + std::to_string(keys.size()) + "\n";
    for (const Key& k : keys) text += KeyLines(k);
    return text;
}

// A scene object: the name stands at column 15 ("LoadObject obj\" fills 0-14),
// then its motion, the tag lines and the shadow-options line.
inline std::string Object(const std::string& name, const std::vector<Key>& keys,
                          const std::vector<std::string>& tags = {}, int shadowOptions = 1) {
    std::string text = "LoadObject obj\\" + name + "\nShowObject 6 7\n";
    text += Motion("ObjectMotion (unnamed)", keys);
    text += "EndBehavior 1\n";
    for (const std::string& tag : tags) text += tag + "\n";
    text += "ShadowOptions " + std::to_string(shadowOptions) + "\n";
    return text;
}

inline std::string Object(const std::string& name, const Key& key,
                          const std::vector<std::string>& tags = {}, int shadowOptions = 1) {
    return Object(name, std::vector<Key>{key}, tags, shadowOptions);
}

inline std::string NullObject(const std::vector<Key>& keys, bool unseenByRays = false) {
    std::string text = "AddNullObject NullObject\nShowObject 6 7\n";
    text += Motion("ObjectMotion (unnamed)", keys);
    text += "EndBehavior 1\n";
    text += unseenByRays ? "UnseenByRays\nShadowOptions 7\n" : "ShadowOptions 7\n";
    return text;
}

struct Light {
    std::vector<Key> motion = std::vector<Key>(1);
    int parent = -1;
    int red = 255, green = 255, blue = 255;
    double intensity = 1.0;
    bool noDiffuse = false;
    bool noSpecular = false;
    double range = 100.0;
    std::vector<Key> rangeKeys;  // non-empty: "LightRange (envelope)"
    std::vector<std::string> flareLines;
    int shadowType = 1;
};

inline std::string LightBlock(const Light& l) {
    std::string text = "AddLight\nLightName Light\nShowLight 1 7\n";
    text += Motion("LightMotion (unnamed)", l.motion);
    text += "EndBehavior 1\n";
    if (l.parent >= 0) text += "ParentObject " + std::to_string(l.parent) + "\n";
    text += "LightColor " + std::to_string(l.red) + " " + std::to_string(l.green) + " " +
            std::to_string(l.blue) + "\n";
    text += "LgtIntensity " + Num(l.intensity) + "\n";
    if (l.noDiffuse) text += "NoDiffuse\n";
    if (l.noSpecular) text += "NoSpecular\n";
    text += "LightType 1\nFalloff 0.0\n";
    if (l.rangeKeys.empty()) {
        text += "LightRange " + Num(l.range) + "\n";
    } else {
        text += "LightRange (envelope)\n  1\n  " + std::to_string(l.rangeKeys.size()) + "\n";
        for (const Key& k : l.rangeKeys) {
            text += "  " + Num(k.x) + "\n  " + std::to_string(k.frame) + " " +
                    std::to_string(k.linear) + " " + Num(k.tension) + " " + Num(k.continuity) +
                    " " + Num(k.bias) + "\n";
        }
    }
    for (const std::string& line : l.flareLines) text += line + "\n";
    text += "ShadowType " + std::to_string(l.shadowType) + "\n";
    return text;
}

inline std::string Camera(const std::vector<Key>& keys) {
    std::string text = "ShowCamera 1 2\n";
    text += Motion("CameraMotion (unnamed)", keys);
    for (int i = 0; i < 22; ++i) text += "CameraSetting " + std::to_string(i) + "\n";
    return text;
}

// One-channel envelope keys: value in x.
inline std::string Envelope(const char* keyword, const std::vector<Key>& keys) {
    std::string text = std::string(keyword) + "\n  1\n  " + std::to_string(keys.size()) + "\n";
    for (const Key& k : keys) {
        text += "  " + Num(k.x) + "\n  " + std::to_string(k.frame) + " " +
                std::to_string(k.linear) + " " + Num(k.tension) + " " + Num(k.continuity) + " " +
                Num(k.bias) + "\n";
    }
    return text;
}

inline std::string Header() {
    return "LWSC\n1\n\nFirstFrame 1\nLastFrame 300\n";
}
inline std::string Footer() {
    return "ShowField 1\n";
}

inline std::string WithLineEnds(const std::string& lf, const std::string& end) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

inline Key At(float x, float y, float z, float sx = 1, float sy = 1, float sz = 1) {
    Key k;
    k.x = x, k.y = y, k.z = z, k.sx = sx, k.sy = sy, k.sz = sz;
    return k;
}

inline Key Frame(int frame, float value) {
    Key k;
    k.frame = frame;
    k.x = value;
    return k;
}

inline std::unique_ptr<SceneState> FreshScene() {
    return std::make_unique<SceneState>();
}

// "Objects\tri.txt" of the test scene: one triangle and one quad.
inline const char* TrianglePolyFile() {
    return "Faces\r\n2\r\n0 1 2 2\r\n0 1 2 3\r\n\r\nVertices\r\n4\r\n"
           "0 0 0 0 0\r\n1 0 0 64 0\r\n1 1 0 64 64\r\n0 1 0 0 64\r\n";
}

// One item of every shape family and one light of each kind, with key y = 7
// wherever the shape has a position, so the stored y signs show. Objects:
//   0 null on a three-key path, 1 null riding with the camera,
//   2 sphere (parent 1), 3 ellipsoid, 4 inside sphere, (a cut sphere: nothing),
//   5 unten, 6 obenb2, 7 linksc, 8 rechtscih, 9 hinten, 10 untenc links,
//   11 linkscunten, 12 vorneclinks, 13 untenc2,
//   14 cylinder y, 15 cylinder x unten i, 16 cylinder z links, 17 diag_xz-ur,
//   18 donut (+64 quads), 83 octaeder (+8), 92 prop (+8), 101 cube (+6),
//   108 poly_tri (+2), 111 volume64 (384 slices),
//   495 the flare-sphere light L4, 496 and 497 the lens-flare spheres of L1 and L2.
// Lights: L0 point, L1 lens flare with flicker, L2 area light on null 1,
// L3 range envelope without diffuse and specular.
// L4 names null 1 as its parent, which for a sphere counts past the quads
// built before it and lands on a triangle: the one problem the load reports.
// Without `strayFlareParent` L4 has no parent and the scene loads clean.
inline std::string EverythingScene(bool strayFlareParent = true) {
    std::string t = Header();
    Key n0 = At(0, 0, 0), n1 = At(10, 5, 0), n2 = At(10, 5, 20);
    n1.frame = 100;
    n2.frame = 200;
    t += NullObject({n0, n1, n2});
    t += NullObject({At(0, 0, 0)}, true);
    t += Object("sphere.lwo", At(1, 7, 3, 2, 2, 2), {"ParentObject 1", "ObjDissolve 0.5"}, 3);
    t += Object("sphere.lwo", At(2, 7, 3, 4, 2, 2));
    t += Object("spherei.lwo", At(3, 7, 3, 1, 1, 1));
    t += Object("sphere cut 433.lwo", At(0, 7, 0, 1, 1, 1), {"ObjDissolve 0.9"});
    t += Object("unten.lwo", At(0, 7, 0, 10, 0, 10),
                {"ObjPolygonEdges 1", "ObjEdgeColor 2 0", "x", "UnseenByCamera"}, 5);
    t += Object("obenb2.lwo", At(0, 7, 0, 8, 0, 8));
    t += Object("linksc.lwo", At(-5, 7, 0, 0, 4, 6));
    t += Object("rechtscih.lwo", At(5, 7, 0, 0, 4, 6));
    t += Object("hinten.lwo", At(0, 7, 5, 6, 4, 0));
    t += Object("untenc links.lwo", At(1, 7, 2, 4, 0, 4));
    t += Object("linkscunten.lwo", At(-5, 7, 1, 0, 4, 4));
    t += Object("vorneclinks.lwo", At(2, 7, -5, 4, 4, 0));
    t += Object("untenc2.lwo", At(0, 7, 0, 2, 0, 2));
    t += Object("cylinder y.lwo", At(0, 7, 0, 2, 6, 2));
    t += Object("cylinder x unten i.lwo", At(0, 7, 0, 8, 19, 2));
    t += Object("cylinder z links.lwo", At(3, 7, 0, 2, 2, 8));
    t += Object("diag_xz-ur.lwo", At(0, 7, 0, 2, 2, 2), {"PolygonSize 0.5"});
    t += Object("donut.lwo", At(0, 7, 0, 4, 2, 4), {"Metamorph 0.5", "MetamorphEnvelope", "x"});
    t += Object("octaeder.lwo", At(0, 7, 0, 2, 2, 2));
    t += Object("prop.lwo", At(0, 7, 0, 2, 2, 2));
    t += Object("cube.lwo", At(0, 7, 0, 2, 2, 2));
    t += Object("poly_tri.lwo", At(0, 7, 0, 2, 2, 2));
    t += Object("volume64.lwo", At(0, 7, 0, 64, 64, 64));

    Light l0;
    l0.motion = {At(1, 7, 3)};
    l0.green = 128;
    l0.blue = 0;
    l0.range = 50;
    t += LightBlock(l0);

    Light l1;
    l1.motion = {At(-4, 7, 0)};
    l1.range = 50;
    l1.flareLines = {"LensFlare 1",       "FlareIntensity 0.1",     "FlareDissolve 0.25",
                     "FlareStarFilter 2", "FlareRandStreakInt 0.3", "LensFlareOptions 129"};
    l1.shadowType = 0;
    t += LightBlock(l1);

    Light l2;
    Key area = At(0, 20, 0);
    area.h = 4, area.p = 0.5f, area.b = 3;
    l2.motion = {area};
    l2.parent = 1;
    l2.flareLines = {"LensFlareFade 8", "ConeAngle 5", "EdgeAngle 2.5"};
    t += LightBlock(l2);

    Light l3;
    l3.noDiffuse = l3.noSpecular = true;
    l3.rangeKeys = {Frame(0, 10), Frame(100, 30)};
    t += LightBlock(l3);

    Light l4;
    l4.motion = {At(6, 7, 6)};
    if (strayFlareParent) l4.parent = 1;
    l4.range = 40;
    l4.intensity = 2;
    l4.green = l4.blue = 0;
    l4.flareLines = {"LensFlareFade 16", "FlareIntensity 0.5", "FlareRingSize 2",
                     "FlareDissolve 0.5"};
    t += LightBlock(l4);

    Key c0 = At(0, 10, -20), c1 = At(5, 10, -20), c2 = At(10, 10, -20);
    c1.frame = 150, c1.h = 90;
    c2.frame = 300, c2.h = 180, c2.p = 10;
    t += Camera({c0, c1, c2});
    t += Envelope("FogMinDist (envelope)", {Frame(0, 5), Frame(100, 20)});
    t += Envelope("FogMaxDist (envelope)", {Frame(0, 1000), Frame(200, 2000)});
    t += Envelope("FogMinAmount (envelope)", {Frame(0, 2), Frame(100, 4)});
    t += Footer();
    // Past the end mark: never read.
    t += Object("sphere.lwo", At(0, 0, 0));
    return t;
}

}  // namespace fixture
