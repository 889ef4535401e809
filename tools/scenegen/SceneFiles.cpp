/*
 * Writes a finished scene as the text and binary files the engine reads. SceneText walks
 * scene.order and sends its lines through Text, which checks them against the words that would
 * make the engine begin a new section. The attribute files are made from scene.table, one record
 * per object in object order, so they and the scene text agree only if both come from the same
 * finished scene. Parent numbers are taken as they stand, which means SceneBuilder::Finish must
 * have run before. Everything is returned as strings; nothing is written to disk here.
 */
#include "SceneFiles.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "SceneBuilder.h"

namespace scenegen {
namespace {

// The length of "LoadObject obj\", after which the object's name begins.
constexpr int kNameColumn = 15;
constexpr size_t kLineLimit = 259;  // the engine's line buffer holds 260 bytes

// Six decimals and no exponent, so 1.5 becomes "1.500000".
std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// The casts are needed because tolower is undefined for negative values, which a plain char can
// hold.
bool StartsWithNoCase(std::string_view line, std::string_view word) {
    if (line.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// What the engine's line loop would start on this line, or nothing.
std::string SectionStart(std::string_view line) {
    static constexpr std::string_view kShapeWords[] = {
        "diag", "donut", "octaeder", "prop",  "cube",   "poly_",  "volume64", "unten",
        "oben", "links", "rechts",   "vorne", "hinten", "sphere", "Sphere",   "cylinder"};
    // The name column is tested whatever the line begins with, so a long line of another sort can
    // match by accident. "LoadObject obj\cube.lwo" gives "cube"; a line of 15 characters or fewer
    // cannot match here.
    if (line.size() > static_cast<size_t>(kNameColumn)) {
        const std::string_view name = line.substr(kNameColumn);
        for (std::string_view w : kShapeWords) {
            if (name.substr(0, w.size()) == w) return std::string(w);
        }
    }
    // These words match in either case, so "AddNullObject NullObject" is found by its lower-case
    // form. The three words in the next loop must match exactly.
    for (std::string_view w : {"addnullobject", "fogmindist (envelope)", "fogmaxdist (envelope)",
                               "FogMinAmount (envelope)"}) {
        if (StartsWithNoCase(line, w)) return std::string(w);
    }
    for (std::string_view w : {"AddLight", "ShowCamera", "ShowField"}) {
        if (line.substr(0, w.size()) == w) return std::string(w);
    }
    return {};
}

// Collects lines with CR LF endings. The caller says with Line or Start whether a line is meant to
// begin something, and a mismatch in either direction throws, so a badly chosen name cannot
// silently shift the entries after it.
class Text {
  public:
    // A line that must not start anything.
    void Line(const std::string& line) {
        const std::string start = SectionStart(line);
        if (!start.empty()) {
            throw SceneError("the line \"" + line + "\" would be read as " + start);
        }
        Add(line);
    }
    // A line that starts a section or names an object.
    void Start(const std::string& line) {
        if (SectionStart(line).empty()) throw SceneError("\"" + line + "\" starts nothing");
        Add(line);
    }
    // Moves the text out, so it is called once, at the end.
    std::string Take() { return std::move(text_); }

  private:
    void Add(const std::string& line) {
        // Measured before the CR LF is added.
        if (line.size() > kLineLimit) throw SceneError("line too long: " + line);
        text_ += line;
        text_ += "\r\n";
    }
    std::string text_;
};

// Two lines per key: the nine channel values, then the frame with its curve settings. The 9 that
// Motion writes ahead of the keys is the number of values on the first line.
void KeyLines(Text& t, const Key& k) {
    t.Line("  " + Num(k.x) + " " + Num(k.y) + " " + Num(k.z) + " " + Num(k.h) + " " + Num(k.p) +
           " " + Num(k.b) + " " + Num(k.sx) + " " + Num(k.sy) + " " + Num(k.sz));
    t.Line("  " + std::to_string(k.frame) + " " + std::to_string(k.linear) + " " + Num(k.tension) +
           " " + Num(k.continuity) + " " + Num(k.bias));
}

void Motion(Text& t, const char* header, const std::vector<Key>& keys) {
    t.Line(header);
    t.Line("  9");
    t.Line("  " + std::to_string(keys.size()));
    for (const Key& k : keys) KeyLines(t, k);
}

// The same layout as a motion with a single channel: the 1 stands where Motion writes 9, and each
// key has one value on its own line.
void EnvelopeLines(Text& t, const std::vector<EnvelopeKey>& keys) {
    t.Line("  1");
    t.Line("  " + std::to_string(keys.size()));
    for (const EnvelopeKey& k : keys) {
        t.Line("  " + Num(k.value));
        t.Line("  " + std::to_string(k.frame) + " " + std::to_string(k.linear) + " " +
               Num(k.tension) + " " + Num(k.continuity) + " " + Num(k.bias));
    }
}

// Writes nothing for a negative mode. Otherwise an unused colour or z scale is replaced by a
// filler line, so the lines that follow keep their places.
void EdgeGroup(Text& t, const Tags& g) {
    if (g.edgeMode < 0) return;
    t.Line("ObjPolygonEdges " + std::to_string(g.edgeMode));
    // The group always takes three lines.
    t.Line(g.edgeColor ? "ObjEdgeColor " + std::to_string(g.edgeGroup) + " " +
                             std::to_string(g.edgeGroupHigh)
                       : std::string("ObjEdgeFlags 0"));
    t.Line(g.zscale >= 0 ? "PolygonEdgesZScale " + std::to_string(g.zscale)
                         : std::string("PolygonEdgeThickness 1"));
}

// Writes the optional tags in an order that depends on the family, so lines must not be moved
// between the branches. Combinations a family does not take are refused before the first tag is
// written.
void TagLines(Text& t, const ObjectEntry& e) {
    const Tags& g = e.tags;
    const bool sphereOrCylinder = e.family == Family::SphereCylinder;
    if (g.unseenByCamera && sphereOrCylinder) {
        throw SceneError(e.name + ": spheres and cylinders take no UnseenByCamera");
    }
    if (g.edgeMode >= 0 && e.family == Family::Mesh) {
        throw SceneError(e.name + ": meshes take no polygon-edge group");
    }
    // -1 means no parent. Finish fills this in; the index in the tags is not a number the file can
    // use.
    if (e.parentNumber >= 0) t.Line("ParentObject " + std::to_string(e.parentNumber));
    if (g.metamorph) {
        t.Line("Metamorph " + Num(*g.metamorph));
        t.Line("MetamorphTarget 0");
        t.Line("MetamorphSurfaces 0");
    }
    if (g.dissolve) t.Line("ObjDissolve " + Num(*g.dissolve));
    if (g.distanceDissolve) {
        t.Line("DistanceDissolve 1");
        // Written only below DistanceDissolve; a negative value leaves the line out, and
        // MaterialOf then assumes 1.
        if (g.maxDissolve >= 0) t.Line("MaxDissolveDistance " + std::to_string(g.maxDissolve));
    }
    auto polygonSize = [&] {
        if (g.polygonSize) t.Line("PolygonSize " + Num(*g.polygonSize));
    };
    auto particle = [&] {
        if (g.particle > 0) t.Line("Particle/LineSize " + std::to_string(g.particle));
    };
    // Diagonals have their size lines before the edge group, planes, spheres and cylinders after
    // it. Meshes have no edge group and put the particle line first.
    switch (e.family) {
        case Family::Diagonal:
            polygonSize();
            particle();
            EdgeGroup(t, g);
            break;
        case Family::Mesh:
            particle();
            polygonSize();
            break;
        case Family::Plane:
        case Family::SphereCylinder:
            EdgeGroup(t, g);
            particle();
            polygonSize();
            break;
    }
    if (g.unseenByCamera) t.Line("UnseenByCamera");
    t.Line("ShadowOptions " + std::to_string(g.shadowOptions));
}

void ObjectLines(Text& t, const ObjectEntry& e) {
    // The family also holds cylinders, but SceneBuilder gives those exactly one key.
    if (e.keys.size() != 1 && e.family != Family::SphereCylinder) {
        throw SceneError(e.name + ": only spheres take more than one key");
    }
    // Start throws if the name does not begin with a shape word, since the engine would then not
    // take the line as an object.
    t.Start("LoadObject obj\\" + e.name + ".lwo");
    t.Line("ShowObject 6 7");
    Motion(t, "ObjectMotion (unnamed)", e.keys);
    t.Line("EndBehavior 1");
    TagLines(t, e);
}

void NullLines(Text& t, const NullEntry& n) {
    t.Start("AddNullObject NullObject");
    t.Line("ShowObject 6 7");
    Motion(t, "ObjectMotion (unnamed)", n.path);
    t.Line("EndBehavior 1");
    if (n.unseenByRays) t.Line("UnseenByRays");
    t.Line("ShadowOptions 7");
}

void LightLines(Text& t, const LightEntry& l) {
    t.Start("AddLight");
    t.Line("LightName " + l.name);
    t.Line("ShowLight 1 7");
    Motion(t, "LightMotion (unnamed)", l.motion);
    t.Line("EndBehavior 1");
    if (l.parentNumber >= 0) t.Line("ParentObject " + std::to_string(l.parentNumber));
    t.Line("LightColor " + std::to_string(l.red) + " " + std::to_string(l.green) + " " +
           std::to_string(l.blue));
    t.Line("LgtIntensity " + Num(l.intensity));
    if (l.noDiffuse) t.Line("NoDiffuse");
    if (l.noSpecular) t.Line("NoSpecular");
    t.Line("LightType 1");
    t.Line("Falloff 0.000000");
    // Either one fixed number or an envelope. The envelope brings its own EndBehavior line in
    // addition to the one after the motion.
    if (l.rangeKeys.empty()) {
        t.Line("LightRange " + Num(l.range));
    } else {
        t.Line("LightRange (envelope)");
        EnvelopeLines(t, l.rangeKeys);
        t.Line("EndBehavior 1");
    }
    // Copied as they were given, but through Line, so a flare line that would begin a section is
    // still caught.
    for (const std::string& line : l.flareLines) t.Line(line);
    t.Line(std::string("ShadowType ") + (l.shadows ? "1" : "0"));
}

void CameraLines(Text& t, const std::vector<Key>& keys) {
    t.Start("ShowCamera 1 2");
    Motion(t, "CameraMotion (unnamed)", keys);
    // The engine skips the 22 camera settings that follow the keys.
    static const char* const kSettings[22] = {
        "EndBehavior 1",        "ZoomFactor 3.200000",   "Resolution 1",
        "PixelAspectRatio 1",   "SegmentMemory 2200000", "LimitedRegion 0",
        "Antialiasing 0",       "AdaptiveSampling 1",    "AdaptiveThreshold 8",
        "FilterType 0",         "MotionBlur 0",          "DepthOfField 0",
        "FocalDistance 8.0",    "LensFStop 4.0",         "SolidBackdrop 1",
        "BackdropColor 0 0 0",  "ZenithColor 0 40 80",   "SkyColor 120 180 240",
        "GroundColor 50 40 30", "NadirColor 100 80 60",  "DitherIntensity 1",
        "AnimatedDither 0"};
    // The settings pass through Line as well, so a changed one that happens to read as a section
    // start throws.
    for (const char* line : kSettings) t.Line(line);
}

// AttributeFiles makes one file per name. A name added here also needs a branch in WriteValues, or
// the first object written throws.
const char* const kAttributeExtensions[] = {
    ".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2",  ".gen",  ".glo",  ".bum", ".bup", ".bxy",
    ".pho", ".phm", ".dii", ".dim", ".shg", ".pht",  ".dft",  ".bmn",  ".mir", ".add", ".ani",
    ".rad", ".rd1", ".rd2", ".rd3", ".rdm", ".ltex", ".lglo", ".lmir", ".uvt"};

// Packs 32-bit values with the lowest byte first, independent of the machine: 258 becomes the
// bytes 02 01 00 00. Floats go the same way with their bit pattern unchanged, so 1.0 becomes 00 00
// 80 3F.
class Values {
  public:
    void Int(int32_t v) { Put(static_cast<uint32_t>(v)); }
    void Float(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(bits);
    }
    std::string Take() { return std::move(bytes_); }

  private:
    void Put(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::string bytes_;
};

// Adds one object's record for one file. The record length must be the same for every object,
// because nothing but the position links a record to its object.
void WriteValues(const std::string& ext, const Surface& s, Values& out) {
    if (ext == ".tex" || ext == ".ltex") return out.Int(s.tex);
    if (ext == ".tet") return out.Int(s.tet);
    if (ext == ".tx1") return out.Float(s.tx1);
    if (ext == ".tx2") return out.Float(s.tx2);
    if (ext == ".ty1") return out.Float(s.ty1);
    if (ext == ".ty2") return out.Float(s.ty2);
    // Only the low byte is kept, so -1 is written as 255.
    if (ext == ".gen") return out.Int(s.gen & 0xFF);
    if (ext == ".glo" || ext == ".lglo") return out.Int(s.glo);
    if (ext == ".bum") return out.Int(s.bum);
    // Two values per object, hence 8 bytes. The order matters: bup2 comes before bup, as the base
    // value comes before the main one in ".pht" and ".dft".
    if (ext == ".bup") return out.Int(s.bup2), out.Int(s.bup);
    if (ext == ".bxy") return out.Int(s.bx), out.Int(s.by);
    if (ext == ".pho") return out.Float(s.pho);
    if (ext == ".phm") return out.Int(s.phm);
    if (ext == ".dii") return out.Float(s.dii);
    if (ext == ".dim") return out.Int(s.dim);
    if (ext == ".shg") return out.Int(s.shg);
    if (ext == ".pht") return out.Int(s.phtBase), out.Int(s.pht);
    if (ext == ".dft") return out.Int(s.dftBase), out.Int(s.dft);
    if (ext == ".bmn") return out.Int(s.bmn);
    if (ext == ".mir" || ext == ".lmir") return out.Int(s.mir);
    if (ext == ".add") return out.Float(s.add);
    if (ext == ".ani") return out.Int(s.ani);
    if (ext == ".rad") return out.Int(s.rad);
    if (ext == ".rd1") return out.Int(s.rd1);
    if (ext == ".rd2") return out.Int(s.rd2);
    if (ext == ".rd3") return out.Int(s.rd3);
    if (ext == ".rdm") return out.Int(s.rdm);
    // The four u values, then the four v values, not pairs: 32 bytes per object.
    if (ext == ".uvt") {
        for (float u : s.uvU) out.Float(u);
        for (float v : s.uvV) out.Float(v);
        return;
    }
    throw SceneError("no attribute file " + ext);
}

// One 32-byte configuration record: text in columns 0-28, ";" and CR LF.
std::string Record(const std::string& text) {
    std::string r = text;
    if (r.size() > 29) throw SceneError("configuration record too long: " + text);
    r.resize(29, ' ');
    return r + ";\r\n";
}

}  // namespace

// The entries come out in the order they were built, since the object numbers were counted in that
// order. Camera and envelopes follow after the last entry.
std::string SceneText(const Scene& scene) {
    Text t;
    t.Line("LWSC");
    t.Line("1");
    t.Line("");
    t.Line("FirstFrame 1");
    t.Line("LastFrame 5950");
    t.Line("FrameStep 5");
    t.Line("");
    for (const Entry& entry : scene.order) {
        switch (entry.type) {
            case EntryType::Object:
                ObjectLines(t, scene.objects[entry.index]);
                break;
            case EntryType::Null:
                NullLines(t, scene.nulls[entry.index]);
                break;
            case EntryType::Light:
                LightLines(t, scene.lights[entry.index]);
                break;
        }
        // An empty line is too short to match a section word, so Line accepts it.
        t.Line("");
    }
    CameraLines(t, scene.camera);
    t.Line("");
    t.Line("FogType 1");
    // The three fog envelopes carry other data here: the minimum distance holds the focus keys,
    // the maximum distance the view range and the minimum amount the zoom.
    t.Start("FogMinDist (envelope)");
    EnvelopeLines(t, scene.focus);
    t.Start("FogMaxDist (envelope)");
    EnvelopeLines(t, scene.viewRange);
    t.Start("FogMinAmount (envelope)");
    EnvelopeLines(t, scene.zoom);
    t.Line("FogMaxAmount 1.000000");
    t.Line("");
    t.Start("ShowField 1");
    t.Line("GridSize 1.000000");
    return t.Take();
}

// The numbers are padded with zeros to a fixed width, so a frame step of 5 gives "framestep=005".
// The widths are minimums: a larger number makes the text longer, and Record throws once it passes
// 29 characters.
std::string SceneConfigText(const RunSettings& run) {
    char line[64];
    std::string text;
    text += Record("; the demo scene's own run");
    std::snprintf(line, sizeof line, "framestep=%03d", run.frameStep);
    text += Record(line);
    std::snprintf(line, sizeof line, "startframe=%05d", run.startFrame);
    text += Record(line);
    std::snprintf(line, sizeof line, "lengthframe=%05d", run.lengthFrame);
    text += Record(line);
    std::snprintf(line, sizeof line, "distancefalloff=%07d", run.distanceFalloff);
    text += Record(line);
    std::snprintf(line, sizeof line, "zoomfaktor=%03d", run.zoomFaktor);
    text += Record(line);
    text += Record("end");
    return text;
}

std::string ScenePartText(const std::vector<ScenePart>& parts, const RunSettings& run) {
    // A step of zero or less counts as 1, which keeps the divisions below defined.
    const int step = run.frameStep > 0 ? run.frameStep : 1;
    std::string text;
    for (const ScenePart& part : parts) {
        // Converts scene frames to pictures of this run. With start frame 100 and step 5, a part
        // from 350 to 595 becomes 50 to 99. The division drops remainders, so a frame between two
        // steps belongs to the earlier picture.
        const int first = (part.firstFrame - run.startFrame) / step;
        const int last = (part.lastFrame - run.startFrame) / step;
        text += "[ScenePart]\r\n";
        text += "FirstFrame=" + std::to_string(first) + "\r\n";
        text += "LastFrame=" + std::to_string(last) + "\r\n";
        text += "Name=" + part.name + "\r\n";
    }
    return text;
}

const char* const* AttributeExtensions(int& count) {
    // Taken from the array itself, so the count follows when an extension is added. The returned
    // pointer stays valid for the whole run.
    count = static_cast<int>(sizeof kAttributeExtensions / sizeof kAttributeExtensions[0]);
    return kAttributeExtensions;
}

std::map<std::string, std::string> AttributeFiles(const Scene& scene) {
    std::map<std::string, std::string> files;
    for (const char* ext : kAttributeExtensions) {
        const std::string e = ext;
        const bool lightSection = e == ".ltex" || e == ".lglo" || e == ".lmir";
        // The light files leave out the objects built before the first light, so their record 0
        // belongs to object lightSectionFirst. Without lights that number is negative, and the
        // files then start at object 0.
        const int first = lightSection ? std::max(scene.lightSectionFirst, 0) : 0;
        Values out;
        for (int i = first; i < static_cast<int>(scene.table.size()); ++i) {
            // Anchors get a record too. Skipping them would move the records of all later objects.
            WriteValues(e, scene.table[i].surface, out);
        }
        files[e] = out.Take();
    }
    return files;
}

std::map<std::string, std::string> PolyFiles(const Scene& scene) {
    std::map<std::string, std::string> files;
    for (const ObjectEntry& e : scene.objects) {
        if (e.polyFile.empty()) continue;
        // Cuts off the five characters of "poly_" that SceneBuilder::Poly put in front. Two
        // objects with the same file name share one map entry, and the later text stays.
        files["Objects\\" + e.name.substr(5) + ".txt"] = e.polyFile;
    }
    return files;
}

}  // namespace scenegen
