/*
 * Fills the SceneState tables from a scene text file in one forward pass, then completes what
 * needs the whole scene. The main loop tests the current line for each section name in turn; a
 * section reader pulls further lines from the shared LineReader and leaves it where it stopped, so
 * later tests in the same pass see that line. SceneLoadContext carries the reader, the key buffer,
 * the flare fade value and the skip and truncation records between these steps. StartLoading must
 * run before the loop, and FinishLoading after it, because flare spheres, camera-following anchors
 * and parent checks depend on complete tables.
 */
#include "SceneReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>

#include "Config.h"
#include "ObjectBuilders.h"
#include "PathResolver.h"
#include "SceneLog.h"
#include "SceneObjects.h"

// Only the first truncation is recorded and logged; later calls return at once. It returns void so
// that section readers can leave with it in one return statement.
void SceneLoadContext::NoteTruncated(const char* section) {
    if (Truncated) return;
    Truncated = true;
    LogSceneError("%s ends inside %s (line %d); the rest is ignored", Settings.ScenePath.c_str(),
                  section, Reader.LineNumber());
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A light's tables while its section is read; they go into LightTable only
// when the section ends in a light.
struct PendingLight {
    float PathX[MaxFrames];
    // Holds the file's y while the keys are read, then its negative. AddFlareSphereLight negates
    // it back, because spheres keep the file's sign.
    float PathY[MaxFrames];
    float PathZ[MaxFrames];
    // Filled for every frame even when the file gives one constant, so frame 0 is valid in either
    // case.
    float Range[MaxFrames];
};

// The lens-flare keywords of one light, with their values before any keyword.
struct FlareValues {
    float Intensity = 0.0f;
    float Opacity = 1.0f;  // 1 - FlareDissolve
    int32_t Marker = -1;   // 0 once "LensFlare" was seen
    // Bit 0 ends up in Flicker and bit 0x80 in SetupByte1, so a value of 129 sets both.
    int32_t Options = 0;
    int32_t StreakIntensity = 0;
    // Pi is what a keyword value of 1 would give, since the parsed density is multiplied by pi.
    float StreakDensity = kPi;
    float StreakSharpness = 0.0f;
    float RingSize = 1.0f;
    int32_t NominalDistance = 0;
    uint8_t Distort = 0;
    int32_t StarFilter = 0;
    // 0 counts as not given; StarFilter is then used in its place.
    int32_t Rotation = 0;
    int32_t ConeSteps = 0;  // sample nodes per extended axis
    int32_t AreaNodeLimit = 0;
    int32_t EdgeSteps = 0;
};

// Kept exactly as read, because the two consumers scale it differently: AddSceneLight divides by
// 256, AddFlareSphereLight multiplies by 256.
struct LightColor {
    double Red = 0, Green = 0, Blue = 0, Intensity = 0;
};

// Takes one line at a time and changes only what that line names, so defaults survive for absent
// keywords. The tests are independent prefix matches: a LensFlareFade or LensFlareOptions line
// also matches LensFlare and sets Marker. Each number is read at the keyword's length plus one,
// for example column 15 after the 14 letters of FlareIntensity.
void ApplyFlareKeywords(const SceneLine& line, FlareValues& f, SceneLoadContext& ctx,
                        const float areaSize[3]) {
    auto at = [&line](int col) { return ParseNumber(line, col); };
    if (line.StartsWithNoCase("FlareIntensity")) f.Intensity = static_cast<float>(at(15));
    if (line.StartsWithNoCase("FlareDissolve")) f.Opacity = static_cast<float>(1.0 - at(14));
    if (line.StartsWithNoCase("LensFlare")) f.Marker = 0;
    // Stored in the context and not in f, so the value outlives this light and also holds for
    // later lights that lack the keyword.
    if (line.StartsWithNoCase("LensFlareFade")) ctx.LensFlareFade = IntegerPart(at(14));
    if (line.StartsWithNoCase("LensFlareOptions")) f.Options = IntegerPart(at(17));
    if (line.StartsWithNoCase("FlareRandStreakInt")) {
        // Adding 0.005 before scaling guards against a product just under a whole number: 0.29
        // becomes 29.5 and is cut to 29, where 28.999 would be cut to 28.
        f.StreakIntensity = IntegerPart((at(19) + 0.005) * 100);
    }
    if (line.StartsWithNoCase("FlareRandStreakDens")) {
        f.StreakDensity = static_cast<float>(at(20) * std::numbers::pi);
    }
    if (line.StartsWithNoCase("FlareRandStreakSharp")) {
        f.StreakSharpness = static_cast<float>(at(21) * 100);
    }
    if (line.StartsWithNoCase("FlareRingSize")) f.RingSize = static_cast<float>(at(14));
    if (line.StartsWithNoCase("FlareNominalDistance")) f.NominalDistance = 1;
    if (line.StartsWithNoCase("FlareDistortFactor")) f.Distort = 1;
    if (line.StartsWithNoCase("FlareStarFilter")) f.StarFilter = IntegerPart(at(16));
    if (line.StartsWithNoCase("FlareRotationAngle")) f.Rotation = IntegerPart(at(19) + 0.5);
    if (line.StartsWithNoCase("ConeAngle")) {
        // An area light has ConeAngle nodes along each axis whose size is above 1.
        const int32_t n = IntegerPart(at(10) + 0.0001);
        // Values below 2 leave ConeSteps as it was, normally 0, which makes the node count 0 as
        // soon as one axis is extended.
        if (n >= 2) f.ConeSteps = n;
        // Multiplies the steps of the extended axes: with ConeAngle 4 and sizes 2, 0.5 and 3 the
        // count is 4 * 4 = 16. It is held in 64 bits because 2000 steps on three axes already give
        // 8,000,000,000.
        int64_t count = areaSize[0] > 1 ? f.ConeSteps : 1;
        if (areaSize[1] > 1) count *= f.ConeSteps;
        if (areaSize[2] > 1) count *= f.ConeSteps;
        // A negative setting is raised to 0 first, since std::clamp requires an upper bound no
        // lower than its lower one. MaxLightNodes then caps the result whatever the setting says.
        count = std::clamp<int64_t>(count, 0, std::max(ctx.Settings.AreaLightMaxNodes, 0));
        f.AreaNodeLimit = static_cast<int32_t>(std::min<int64_t>(count, MaxLightNodes));
    }
    if (line.StartsWithNoCase("EdgeAngle")) f.EdgeSteps = IntegerPart(at(10) + 0.0001);
}

// LensFlareFade bit 0x10: the light is a volumetric flare sphere, not a light.
void AddFlareSphereLight(SceneLoadContext& ctx, const PendingLight& p, const FlareValues& f,
                         const LightColor& c, int32_t parent) {
    SceneState& s = ctx.S;
    // Only frame 0 of the path and range is used. The size is intensity times range, so 0.5 with a
    // range of 200 gives 100.
    const int32_t obj = AddSphereObject(s, {p.PathX[0], -p.PathY[0], p.PathZ[0]}, {0, 0, 0},
                                        f.Intensity * p.Range[0], 0, KindSphere, 0, 0, 0);
    if (obj < 0) {
        ++ctx.SkippedObjects;
        return;
    }
    ObjRecord& o = s.ObjTable[obj];
    // The file's number is shifted by QuadCount to become an ObjTable index, which is how
    // CheckParents later uses it. A negative number means no parent.
    o.Parent = parent >= 0 ? parent + s.QuadCount : -1;
    o.VolDensityMode = static_cast<uint8_t>(ctx.LensFlareFade & 8);
    o.VolByte1 = 1;
    o.VolParam3 = SafeDivide(f.RingSize, static_cast<float>(ctx.Settings.VolNodes));
    o.VolParam4 = SafeInverse(f.RingSize);
    o.VolByte2 = f.Distort;
    o.VolSpaceKind = f.StreakIntensity;
    o.VolSpaceScale = f.StreakDensity * o.InvRadius;
    o.VolSpaceDrift = f.StreakSharpness;
    o.VolColorR = static_cast<float>(c.Intensity * c.Red * 256);
    o.VolColorG = static_cast<float>(c.Intensity * c.Green * 256);
    o.VolColorB = static_cast<float>(c.Intensity * c.Blue * 256);
    o.VolParam9 = -1;
    o.Glow = f.Opacity;
    o.SpaceIndex = static_cast<int8_t>(f.StarFilter);
    o.RampIndex = static_cast<int8_t>(f.Rotation != 0 ? f.Rotation : f.StarFilter);
}

// Adds the light from its frame 0 values, then copies the full per-frame tables into the new
// record. If AddLight returns a negative index, nothing is stored and the light is only counted
// for the message in FinishLoading.
void AddSceneLight(SceneLoadContext& ctx, const PendingLight& p, const FlareValues& f,
                   const LightColor& c, int32_t parent, int32_t shadow, float rangeBoxFactor,
                   const float areaSize[3], bool noDiffuse, bool noSpecular) {
    SceneState& s = ctx.S;
    const Point3 color{static_cast<float>(c.Intensity * c.Red / 256),
                       static_cast<float>(c.Intensity * c.Green / 256),
                       static_cast<float>(c.Intensity * c.Blue / 256)};
    const int32_t index =
        AddLight(s, {p.PathX[0], p.PathY[0], p.PathZ[0]}, color, p.Range[0], shadow, rangeBoxFactor,
                 f.Marker, f.Intensity, f.Opacity, ctx.Settings.BspMode);
    if (index < 0) {
        ++ctx.SkippedLights;
        return;
    }
    LightRecord& l = s.LightTable[index];
    // Each copy is sized by the destination, so PendingLight's tables must never be shorter than
    // those in LightRecord.
    std::memcpy(l.PathX, p.PathX, sizeof l.PathX);
    std::memcpy(l.PathY, p.PathY, sizeof l.PathY);
    std::memcpy(l.PathZ, p.PathZ, sizeof l.PathZ);
    std::memcpy(l.RangeEnvelope, p.Range, sizeof l.RangeEnvelope);
    l.AreaSizeX = areaSize[0];
    l.AreaSizeY = areaSize[1];
    l.AreaSizeZ = areaSize[2];
    l.Parent = parent;
    l.FadeFlag = ctx.LensFlareFade & 8;
    l.NominalDistance = f.NominalDistance;
    l.RingSize = f.RingSize;
    l.StreakIntensity = f.StreakIntensity;
    l.StreakDensity = f.StreakDensity;
    l.StreakSharpness = f.StreakSharpness;
    l.StarFilter = static_cast<uint8_t>(f.StarFilter);
    l.FlareRotation = static_cast<uint8_t>(f.Rotation != 0 ? f.Rotation : f.StarFilter);
    l.AreaNodeLimit = f.AreaNodeLimit;
    l.EdgeSteps = f.EdgeSteps;
    l.NodeShadeOnce = noDiffuse ? 1 : 0;
    l.SetupByte2 = noSpecular ? 1 : 0;
    l.SetupByte1 = (f.Options & 0x80) != 0 ? 1 : 0;
    l.Flicker = (f.Options & 1) != 0 ? 1 : 0;
}

// The current line is "AddLight".
void ReadLightSection(SceneLoadContext& ctx, PendingLight& p, float rangeBoxFactor) {
    SceneState& s = ctx.S;
    LineReader& r = ctx.Reader;
    // Notes how many objects preceded the first light. 0 doubles as "not set", so a light that
    // comes before any object leaves the value open for the next light.
    if (s.LAttrFirstObj == 0) s.LAttrFirstObj = s.ObjCount;
    // The same buffer serves every light, so values from the one before must be cleared.
    std::memset(&p, 0, sizeof p);

    if (!r.SkipLines(5)) return ctx.NoteTruncated("a light");
    float* heading = ctx.ScratchTable(0);
    float* pitch = ctx.ScratchTable(1);
    float* bank = ctx.ScratchTable(2);
    // One fill clears all three tables, which relies on scratch tables 0, 1 and 2 lying back to
    // back in memory.
    std::fill(heading, heading + 3 * static_cast<size_t>(MaxFrames), 0.0f);
    const EnvelopeTables motion = {p.PathX, p.PathY, p.PathZ, heading, pitch, bank};
    const int32_t keys = ReadEnvelope(r, s, motion);
    // For a light, the first values of the three rotation channels are taken as its size along x,
    // y and z.
    const float areaSize[3] = {heading[0], pitch[0], bank[0]};
    for (float& y : p.PathY) y = -y;
    if (keys != 1) {
        // Only the position is smoothed; the rotation channels have already given up the one value
        // needed from them.
        const EnvelopeTables path = {p.PathX, p.PathY, p.PathZ};
        ctx.Smooth(path);
    }

    if (!r.SkipLines(2)) return ctx.NoteTruncated("a light");
    int32_t parent = -1;
    // The parent line is optional. It is consumed only when present, so the search for LightColor
    // starts on the right line either way.
    if (r.Line().StartsWithNoCase("parentobject")) {
        parent = IntegerPart(ParseNumber(r.Line(), 13));
        r.ReadLine();
    }
    // Skips whatever stands before the colour. If the file ends first, the section is left without
    // adding a light.
    while (!r.Line().StartsWithNoCase("lightcolor")) {
        if (!r.ReadLine()) return ctx.NoteTruncated("a light (no LightColor)");
    }
    LightColor color;
    {
        const SceneLine& line = r.Line();
        // Columns are found token by token because the numbers vary in width: red is read at
        // column 11, green after the first token and blue after the second.
        const int green = SkipToken(line, 11);
        color.Red = ParseNumber(line, 11);
        color.Green = ParseNumber(line, green);
        color.Blue = ParseNumber(line, SkipToken(line, green));
    }
    r.ReadLine();
    color.Intensity = NumberAtFirstDigit(r.Line());
    r.ReadLine();
    // The lines from here to the range are positional. NoDiffuse, NoSpecular and LightType are
    // each consumed only if present and must come in this order; one more line is then passed to
    // reach the range.
    const bool noDiffuse = r.Line().StartsWithNoCase("NoDiffuse");
    if (noDiffuse) r.ReadLine();
    const bool noSpecular = r.Line().StartsWithNoCase("NoSpecular", 9);
    if (noSpecular) r.ReadLine();
    if (r.Line().StartsWithNoCase("LightType")) r.ReadLine();
    r.ReadLine();

    if (r.Line().StartsWithNoCase("LightRange (envelope)", 19)) {
        // The key buffer is shared with the camera and fog readers, so keys left by another
        // section must go first.
        ctx.Keys.Clear();
        r.SkipLines(2);
        int32_t lastFrame = 0;
        ReadEnvelopeKeys(r, s, ctx.Keys, lastFrame);
        SampleSplineEnvelope(ctx.Keys, lastFrame, p.Range);
    } else {
        std::fill(std::begin(p.Range), std::end(p.Range),
                  static_cast<float>(NumberAtFirstDigit(r.Line())));
    }

    FlareValues flare;
    while (!r.Line().StartsWithNoCase("ShadowType")) {
        // Reads before testing, so the ShadowType line also passes through ApplyFlareKeywords
        // before the loop ends. A missing ShadowType runs to the end of the file and drops the
        // light.
        if (!r.ReadLine()) return ctx.NoteTruncated("a light (no ShadowType)");
        ApplyFlareKeywords(r.Line(), flare, ctx, areaSize);
    }
    // Column 11 is the character after "ShadowType "; anything other than '1' there gives 0.
    const int32_t shadow = r.Line().At(11) == '1' ? 1 : 0;

    // A fade value of 24 has bits 16 and 8: it builds a sphere with VolDensityMode 8. The shadow,
    // area size and no-diffuse or no-specular choices have no effect on that path.
    if (ctx.LensFlareFade & 0x10) {
        AddFlareSphereLight(ctx, p, flare, color, parent);
    } else {
        AddSceneLight(ctx, p, flare, color, parent, shadow, rangeBoxFactor, areaSize, noDiffuse,
                      noSpecular);
    }
}

// The current line is "ShowCamera".
void ReadCameraSection(SceneLoadContext& ctx) {
    SceneState& s = ctx.S;
    LineReader& r = ctx.Reader;
    CameraPathTables& cam = s.CameraPath;
    ctx.Keys.Clear();
    if (!r.SkipLines(3)) return ctx.NoteTruncated("the camera");
    int32_t lastFrame = 0;
    const int32_t keys = ReadMotion(r, s, ctx.Keys, lastFrame);
    float* const channels[6] = {cam.X, cam.Y, cam.Z, cam.Heading, cam.Pitch, cam.Bank};
    // With no keys the tables keep their contents, but the conversion further down still runs on
    // them.
    if (keys > 0) {
        if (lastFrame <= 0) {
            // Nothing to sample before the last key: the first key holds throughout.
            for (int c = 0; c < 6; ++c) {
                std::fill(channels[c], channels[c] + MaxFrames, ctx.Keys.Values[c][0]);
            }
        } else {
            // Limits sampling to the table length when the motion runs longer than MaxFrames.
            const int32_t sampled = std::min(lastFrame, MaxFrames);
            const EnvelopeTables outputs = {channels[0], channels[1], channels[2],
                                            channels[3], channels[4], channels[5]};
            SampleMotionKeys(sampled, ctx.Keys, outputs);
            // Holds the last sample for the remaining frames: with a last key at 60, frames 60
            // onward repeat frame 59.
            for (float* channel : channels) {
                std::fill(channel + sampled, channel + MaxFrames, channel[sampled - 1]);
            }
        }
    }
    // Converts to the engine's camera convention, and must run once, after all frames are filled.
    // Heading 30 becomes 210, pitch 10 becomes 170, bank 5 becomes 355 and y 2 becomes -2.
    for (int32_t i = 0; i < MaxFrames; ++i) {
        cam.Heading[i] += 180.0f;
        cam.Pitch[i] = 180.0f - cam.Pitch[i];
        cam.Bank[i] = 360.0f - cam.Bank[i];
        cam.Y[i] = -cam.Y[i];
    }
    if (r.AtEnd()) return ctx.NoteTruncated("the camera");
    r.SkipLines(22);
}

// "fogmaxdist (envelope)" and "FogMinAmount (envelope)": a spline envelope.
void ReadSplineFog(SceneLoadContext& ctx, float* table) {
    // Shares the key buffer with the light and camera readers, hence the clear. The caller picks
    // the target: fogmaxdist fills ViewRangeTable and FogMinAmount fills ZoomTable.
    ctx.Keys.Clear();
    if (!ctx.Reader.SkipLines(2)) return ctx.NoteTruncated("a fog envelope");
    int32_t lastFrame = 0;
    ReadEnvelopeKeys(ctx.Reader, ctx.S, ctx.Keys, lastFrame);
    SampleSplineEnvelope(ctx.Keys, lastFrame, table);
}

// The fogmindist envelope ends up in FocusTable. Unlike the other two fog envelopes it goes
// through ReadEnvelope, and is smoothed unless there is exactly one key.
void ReadFocusFog(SceneLoadContext& ctx) {
    if (!ctx.Reader.SkipLines(2)) return ctx.NoteTruncated("a fog envelope");
    const EnvelopeTables focus = {ctx.S.FocusTable};
    if (ReadEnvelope(ctx.Reader, ctx.S, focus) != 1) ctx.Smooth(focus);
}

void StartLoading(SceneState& s, const SceneLoadSettings& settings) {
    ResetSceneTables(s);
    // Covers the whole table and not just the used part. FinishLoading and CheckParents take a
    // non-null PathX as proof of a path, so a pointer from the previous scene must not remain.
    for (ObjRecord& o : s.ObjTable) {
        o.PathX = o.PathY = o.PathZ = nullptr;
        o.SpaceTable = o.RampTable = nullptr;
        o.MeshId = -1;
        o.GroupSize = 0;
    }
    s.MeshVertexCount = 0;
    // A default for scenes without a FogMinAmount envelope. FinishLoading multiplies by 10 later,
    // so a ZoomFaktor of 1000 gives 1 here and 10 in the end.
    std::fill(std::begin(s.ZoomTable), std::end(s.ZoomTable), settings.ZoomFaktor * 0.001f);
}

// Parent numbers must name a null object with a path; others are dropped.
void CheckParents(SceneLoadContext& ctx) {
    SceneState& s = ctx.S;
    // Checks only the upper bound, so callers must rule out negative numbers first.
    auto isNull = [&s](int32_t p) {
        return p < s.ObjCount && s.ObjTable[p].Kind == KindAnchor && s.ObjTable[p].PathX;
    };
    // Neighbouring objects with the same bad parent share one message: if objects 4 to 9 all name
    // parent 50, one line is logged instead of six.
    int32_t runStart = -1, runParent = 0;
    auto flush = [&](int32_t end) {
        if (runStart < 0) return;
        LogSceneError("objects %d to %d: parent %d is not a null object; ignored", runStart,
                      end - 1, runParent);
        runStart = -1;
    };
    for (int32_t i = 0; i < s.ObjCount; ++i) {
        ObjRecord& o = s.ObjTable[i];
        // Parent 0 is neither checked nor changed, just like the negative "no parent" value.
        const bool bad = o.Parent > 0 && !isNull(o.Parent);
        if (!bad || o.Parent != runParent) flush(i);
        if (!bad) continue;
        if (runStart < 0) {
            runStart = i;
            runParent = o.Parent;
        }
        o.Parent = -1;
    }
    // Reports a run that reaches the last object, which no later object would close.
    flush(s.ObjCount);
    for (int32_t i = 0; i < s.LightCount; ++i) {
        LightRecord& l = s.LightTable[i];
        if (l.Parent >= 1 && !isNull(l.Parent)) {
            LogSceneError("light %d: parent %d is not a null object; ignored", i, l.Parent);
            l.Parent = -1;
        }
    }
}

// The order matters: flare spheres are added first, so the loops over ObjCount that follow also
// set up their rest position and visibility.
void FinishLoading(SceneLoadContext& ctx) {
    SceneState& s = ctx.S;
    for (int32_t i = 0; i < s.LightCount; ++i) {
        LightRecord& l = s.LightTable[i];
        // -1 means no flare. Any other value is only a marker until it is replaced here by the
        // sphere's object index, or by a negative result when the sphere could not be added.
        if (l.FlareObj != -1) {
            // Spheres keep the file's y, lights hold it negated.
            l.FlareObj = AddSphereObject(s, {l.PosX, -l.PosY, l.PosZ}, {0, 0, 0},
                                         l.FlareIntensity * l.Range, 0, KindSphere, 0, 0, 0);
            if (l.FlareObj < 0) ++ctx.SkippedObjects;
        }
        l.RestX = l.PosX;
        l.RestY = l.PosY;
        l.RestZ = l.PosZ;
    }
    for (int32_t i = 0; i < s.ObjCount; ++i) {
        ObjRecord& o = s.ObjTable[i];
        // Anchors rest at the origin, while other kinds keep the position they were built with.
        const bool anchor = o.Kind == KindAnchor;
        o.RestX = anchor ? 0 : o.PosX;
        o.RestY = anchor ? 0 : o.PosY;
        o.RestZ = anchor ? 0 : o.PosZ;
    }
    for (int32_t i = 0; i < s.LightCount; ++i) {
        const LightRecord& l = s.LightTable[i];
        s.LightMovedFlag[i] = 1;
        // Skips lights without a flare as well as those whose sphere could not be added.
        if (l.FlareObj < 0) continue;
        ObjRecord& sphere = s.ObjTable[l.FlareObj];
        sphere.SpaceIndex = static_cast<int8_t>(l.StarFilter);
        sphere.RampIndex = static_cast<int8_t>(l.FlareRotation);
        sphere.VolSpaceKind = l.StreakIntensity;
    }
    for (int32_t i = 0; i < s.ObjCount; ++i) {
        s.ObjShaPairStamp[i] = 0;
        s.ObjShaChanged[i] = s.ObjVisibleBase[i] = s.ObjVisible[i] = 1;
    }
    // Starts one above the stamps just written, so no object counts as already stamped.
    s.ShaPairStamp = 1;
    // Applies to the default and to a sampled envelope alike, so it has to wait until all sections
    // are read.
    for (float& zoom : s.ZoomTable) zoom *= 10.0f;
    for (int32_t i = 0; i < s.ObjCount; ++i) {
        ObjRecord& o = s.ObjTable[i];
        // An anchor with a path and UnseenByRays set follows the camera. This waits until the end
        // because ShowCamera may come after the object. The camera's y was negated on reading, so
        // it is negated back: file y 2, camera -2, path 2.
        if (o.Kind != KindAnchor || !o.PathX || !o.UnseenByRays) continue;
        for (int32_t f = 0; f < MaxFrames; ++f) {
            o.PathX[f] = s.CameraPath.X[f];
            o.PathY[f] = -s.CameraPath.Y[f];
            o.PathZ[f] = s.CameraPath.Z[f];
        }
    }
    // Checked only now, so that an object may name a parent that appears later in the file.
    CheckParents(ctx);
    if (ctx.SkippedObjects > 0) {
        LogSceneError("%s: %d scene objects did not fit the object table (%d) and were skipped",
                      ctx.Settings.ScenePath.c_str(), ctx.SkippedObjects, MaxObjects);
    }
    if (ctx.SkippedLights > 0) {
        LogSceneError("%s: %d lights beyond the light table (%d) were skipped",
                      ctx.Settings.ScenePath.c_str(), ctx.SkippedLights, MaxLights);
    }
}

}  // namespace

// Runs every step even when the file cannot be opened, so the state is still reset and finished,
// and the caller learns of the failure from the report.
SceneLoadReport LoadLwsScene(SceneState& s, const SceneLoadSettings& settings, float rangeBoxFactor,
                             const SceneProgress& progress) {
    // The logger keeps a running count, so this load's errors are the difference at the end.
    const int32_t errorsBefore = SceneErrorsLogged();
    StartLoading(s, settings);
    SceneLoadReport report;
    std::ifstream file = tnfs::OpenIn(settings.ScenePath, std::ios::binary, report.OpenFailure);
    report.Opened = file.is_open();
    if (!report.Opened) {
        LogSceneError("scene file %s cannot be opened (%s); the scene is empty",
                      settings.ScenePath.c_str(), report.OpenFailure.c_str());
    }
    LineReader reader(report.Opened ? &file : nullptr);
    SceneLoadContext ctx(s, settings, reader);
    // One allocation is reused for all lights; ReadLightSection clears it each time.
    auto pending = std::make_unique<PendingLight>();

    bool end = false;
    while (!end && reader.ReadLine()) {
        // Each section leaves the reader on the line where it stopped, and the
        // tests after it look at that line.
        bool progressDue = false;
        // Ends the loop after this pass; the remaining tests still run on the line.
        if (reader.Line().StartsWith("ShowField")) end = true;
        if (reader.Line().StartsWith("AddLight")) {
            ReadLightSection(ctx, *pending, rangeBoxFactor);
            progressDue = true;
        }
        if (ReadObjectLine(ctx) == ObjectLineResult::Built) progressDue = true;
        if (reader.Line().StartsWith("ShowCamera")) {
            ReadCameraSection(ctx);
            progressDue = true;
        }
        if (reader.Line().StartsWithNoCase("fogmindist (envelope)")) ReadFocusFog(ctx);
        if (reader.Line().StartsWithNoCase("fogmaxdist (envelope)")) {
            ReadSplineFog(ctx, s.ViewRangeTable);
            progressDue = true;
        }
        if (reader.Line().StartsWithNoCase("FogMinAmount (envelope)")) {
            ReadSplineFog(ctx, s.ZoomTable);
            progressDue = true;
        }
        // Reports only when the object count is a multiple of 8, including 0. A light or camera
        // adding no object can therefore report the same count again.
        if (progressDue && s.ObjCount % 8 == 0 && progress) progress(s.ObjCount);
    }
    FinishLoading(ctx);
    report.Empty = report.Opened && reader.LineNumber() == 0;
    // Taken after FinishLoading, so flare spheres are included.
    report.Objects = s.ObjCount;
    report.Truncated = ctx.Truncated;
    report.SkippedObjects = ctx.SkippedObjects;
    report.SkippedLights = ctx.SkippedLights;
    report.Errors = SceneErrorsLogged() - errorsBefore;
    return report;
}

// An empty result means the scene is usable. The order gives the most specific reason, since an
// unopened or empty file also holds no objects.
std::string SceneNotLoadedReason(const SceneLoadReport& report) {
    if (!report.Opened) return "it cannot be opened (" + report.OpenFailure + ")";
    if (report.Empty) return "the file is empty";
    if (report.Objects == 0) return "it holds no object";
    return {};
}

SceneLoadSettings SceneSettingsFromConfig(const ConfigSettings& config) {
    SceneLoadSettings settings;
    settings.ScenePath = config.scene;
    settings.ZoomFaktor = config.zoomfaktor;
    settings.VolNodes = config.volnodes;
    // Raised to at least 1, whatever the configuration holds.
    settings.SplineAccuracy = std::max(config.splineaccuracy, 1);
    settings.ObjMaSize = config.objMaSize;
    settings.AreaLightMaxNodes = config.arealightmaxnodes;
    settings.BspMode = config.bspmode != 0;
    return settings;
}

// Loads into the global Scene with settings taken from the global Config.
SceneLoadReport LoadLwsScene(float rangeBoxFactor, const SceneProgress& progress) {
    return LoadLwsScene(Scene, SceneSettingsFromConfig(Config), rangeBoxFactor, progress);
}
