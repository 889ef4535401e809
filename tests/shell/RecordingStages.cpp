/*
 * Implements the frame stages as functions that do no rendering and write down how they were
 * called. Nearly all of them pass their name and arguments to Note, which appends one line of text
 * to a single shared recorder, advances a fake clock and runs an optional hook. A test prepares
 * the recorder, runs the frame code, and then reads the calls back in order or searches them by
 * name. The recorder also supplies the scene data behind GetFrameLinks and the results that a few
 * stages hand back. Its state lasts until ResetRecorder, so calls from an earlier run stay in the
 * list until then.
 */
#include "RecordingStages.h"

#include <algorithm>
#include <cstdio>

#include "EngineGlobals.h"
#include "FakeClock.h"
#include "FrameStages.h"

namespace {

StageRecorder g_storage;
// The pointer itself is const, so every helper and stage below works on the same object for the
// whole run.
StageRecorder* const g_recorder = &g_storage;

std::string Arg(int32_t v) {
    return std::to_string(v);
}
// Unsigned values need their own overload so that a colour with its top bit set does not print as
// negative: 0xFF000000 becomes 4278190080.
std::string Arg(uint32_t v) {
    return std::to_string(v);
}
// The %g format keeps six significant digits and drops trailing zeros, so 0.5 prints as 0.5 and
// 1234567 as 1.23457e+06. Floats that differ only beyond the sixth digit give the same text.
std::string Arg(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
// Records the address and not what it points to. The form of %p depends on the platform, so an
// expected text should be produced with the same format.
std::string Arg(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Builds text such as GenActTexture(3), or ResetFrameCounters() when there are no arguments. An
// Arg overload for another built-in type must be declared above this template, because for such
// types only the overloads visible here are found.
template <typename... Args>
void Note(const char* name, Args... args) {
    std::string call = std::string(name) + "(";
    // The fold runs from left to right and clears this after the first argument, so commas appear
    // only between values.
    bool first = true;
    ((call += (first ? "" : ",") + Arg(args), first = false), ...);
    call += ")";
    StageRecorder& r = *g_recorder;
    r.calls.push_back(call);
    // Uses find and not the index operator, so looking up a stage without a set duration does not
    // add an entry for it.
    auto ticks = r.ticks.find(name);
    // Makes the stage appear to take time. Without a clock, or without an entry for this name,
    // time stands still.
    if (r.clock && ticks != r.ticks.end()) r.clock->Advance(ticks->second);
    // Runs last, so the hook already finds the call in the list and the clock moved on. It
    // receives only the name, not the arguments.
    if (r.onCall) r.onCall(name);
}

}  // namespace

StageRecorder& Recorder() {
    return *g_recorder;
}

// Assigns a fresh recorder over the old one, which drops the calls, durations, clock and hook
// together. The object stays at its address, so a reference obtained from Recorder remains valid.
void ResetRecorder() {
    *g_recorder = StageRecorder();
}

std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    // Everything from the first parenthesis on is cut off, which leaves the bare stage names in
    // call order, repeats included.
    for (const std::string& call : g_recorder->calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Returns the first matching call with its arguments, or an empty string if the stage was not
// called.
std::string FindCall(const std::string& name) {
    for (const std::string& call : g_recorder->calls) {
        // The parenthesis is part of the comparison, so a search for SetupShadowAllTable does not
        // stop at SetupShadowAllTableMirr.
        if (call.compare(0, name.size() + 1, name + "(") == 0) return call;
    }
    return "";
}

// Compares whole names, so VolSetupObjParams2 does not count as VolSetupObjParams.
int CountCalls(const std::string& name) {
    auto names = CallNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Points every link set here into the recorder, so a test can change scene values between frames
// and sees what the frame code writes through them. The pointers taken with data() hold only while
// their containers do not reallocate.
FrameLinks GetFrameLinks() {
    StageRecorder& r = *g_recorder;
    FrameLinks links;
    links.objCount = &r.objCount;
    links.lightCount = &r.lightCount;
    // The camera array holds the position in entries 0 to 2 and the three angles in entries 3 to
    // 5.
    links.camX = &r.camera[0];
    links.camY = &r.camera[1];
    links.camZ = &r.camera[2];
    links.camAngle0 = &r.camera[3];
    links.camAngle1 = &r.camera[4];
    links.camAngle2 = &r.camera[5];
    links.viewPyramidX = r.pyramid[0].data();
    links.viewPyramidY = r.pyramid[1].data();
    links.viewPyramidZ = r.pyramid[2].data();
    links.viewRangeTable = r.viewRange.data();
    links.focusTable = r.focus.data();
    links.visObjCount = &r.visObjCount;
    links.topVisObjCount = &r.topVisObjCount;
    links.visObjList = r.visObjList.data();
    links.bspPlaneCount = &r.bspPlaneCount;
    links.frameLightCount = &r.frameLightCount;
    links.lineOffset = r.lineOffset.data();
    links.lineVolFlag = r.lineVolFlag.data();
    return links;
}

void AnimateFrame(int32_t frame, int32_t cameraFlag, float f, float time) {
    Note("AnimateFrame", frame, cameraFlag, f, time);
}
void AnimateMeshGroups(float time) {
    Note("AnimateMeshGroups", time);
}

void SetupLineValues(float step, float ox, float oy, float oz, float x0, float x1, float x2,
                     float x3, float y0, float y1, float y2, float y3, float z0, float z1, float z2,
                     float z3, int32_t rowPitch, int32_t lastLine) {
    // Keeps the parameter order: the step and origin, four values each for x, y and z, then
    // rowPitch and lastLine as the 17th and 18th values.
    Note("SetupLineValues", step, ox, oy, oz, x0, x1, x2, x3, y0, y1, y2, y3, z0, z1, z2, z3,
         rowPitch, lastLine);
}
void SetupRayBox(int32_t lastLine, float span) {
    Note("SetupRayBox", lastLine, span);
}
void SetupGlobalObjTables() {
    Note("SetupGlobalObjTables");
}
void SetupLightSampleBoxes() {
    Note("SetupLightSampleBoxes");
}
void SetupNormBoxes() {
    Note("SetupNormBoxes");
}
void SetupBspViewPyramidPositions() {
    Note("SetupBspViewPyramidPositions");
}
void GenActTexture(int32_t frame) {
    Note("GenActTexture", frame);
}
void GenxyzDummy(int32_t frameIndex, float ox, float oy, float oz) {
    Note("GenxyzDummy", frameIndex, ox, oy, oz);
}
void SortShadowsTables() {
    Note("SortShadowsTables");
}
// Fills both counts from the recorder before noting the call, so a hook already sees them. The top
// count is half, rounded down: 5 visible objects give 2. The two output pointers are left out of
// the text.
void GenObjectVisibility(float vx, float vy, float vz, int32_t width, int32_t height,
                         int32_t* visObjCount, int32_t* topVisObjCount) {
    *visObjCount = g_recorder->visibleObjects;
    *topVisObjCount = g_recorder->visibleObjects / 2;
    Note("GenObjectVisibility", vx, vy, vz, width, height);
}
void BspSetupTable() {
    Note("BspSetupTable");
}
void BspRemoveUnseen() {
    Note("BspRemoveUnseen");
}
void BspSearchHidden() {
    Note("BspSearchHidden");
}
void BspUpdateLRTopTable() {
    Note("BspUpdateLRTopTable");
}
void PreselectMirrorInitTables() {
    Note("PreselectMirrorInitTables");
}
int32_t CheckCalcMirr(int32_t count) {
    Note("CheckCalcMirr", count);
    // Read after the call is noted, so a hook can still change the result of this very call.
    return g_recorder->mirrorResult;
}
void SetupPlaneCutBoxes(int32_t count, const int32_t* list, int32_t width, int32_t height,
                        int32_t blockX, int32_t blockY) {
    // The list appears as an address only; its entries are not read, and later changes to them
    // leave no trace in the record.
    Note("SetupPlaneCutBoxes", count, static_cast<const void*>(list), width, height, blockX,
         blockY);
}
void FlushMirrBspTable() {
    Note("FlushMirrBspTable");
}
void SetupNearMirrTable() {
    Note("SetupNearMirrTable");
}
void SetupMirrObjPairTable(int32_t count) {
    Note("SetupMirrObjPairTable", count);
}
void LightSelectInit() {
    Note("LightSelectInit");
}
void LightSelectShadows(float reach, int32_t mirrorFlag, int32_t width, int32_t height, float vx,
                        float vy, float vz) {
    Note("LightSelectShadows", reach, mirrorFlag, width, height, vx, vy, vz);
}
void InitObjOkTable() {
    Note("InitObjOkTable");
}
void LightShadowInitTables() {
    Note("LightShadowInitTables");
}
void SetupShadowAllTable(int32_t lightCount, int32_t width, int32_t height) {
    Note("SetupShadowAllTable", lightCount, width, height);
}
// Noted under its own name, so the mirrored and the plain table setup can be counted separately.
void SetupShadowAllTableMirr(int32_t lightCount, int32_t width, int32_t height) {
    Note("SetupShadowAllTableMirr", lightCount, width, height);
}
void SetupShadowObjObjTable(int32_t mirrorFlag) {
    Note("SetupShadowObjObjTable", mirrorFlag);
}
void ResetFrameCounters() {
    Note("ResetFrameCounters");
}

void ProceduralSpacesCalc(int32_t force, float time) {
    Note("ProceduralSpacesCalc", force, time);
}
void CalcTextureAdd() {
    Note("CalcTextureAdd");
}
void SetAreaLightData() {
    Note("SetAreaLightData");
}
void SetAreaRadioLightData(const float* acosCentre, float reach, int32_t flag) {
    // The table is not read here, so this works whether or not the maths tables were filled.
    Note("SetAreaRadioLightData", static_cast<const void*>(acosCentre), reach, flag);
}
void SetupExcludeTable() {
    Note("SetupExcludeTable");
}
void RaySetupxyzNull(float camX, float camY, float camZ) {
    Note("RaySetupxyzNull", camX, camY, camZ);
}
void RayRenderPass1(int32_t width, int32_t height, int32_t lineLimit, int32_t pitch,
                    int32_t splitColumn, uint32_t* frame) {
    // No pixel is written, so the frame keeps whatever it held before. The last value in the text
    // shows which buffer the pass was given.
    Note("RayRenderPass1", width, height, lineLimit, pitch, splitColumn,
         static_cast<const void*>(frame));
}
void RayRenderPass2(int32_t width, int32_t height, int32_t step, int32_t blockSize, int32_t pitch,
                    uint32_t* frame, float columnUnit) {
    Note("RayRenderPass2", width, height, step, blockSize, pitch, static_cast<const void*>(frame),
         columnUnit);
}
void RayInitObjectGlow(int32_t width, int32_t height, int32_t stepX, int32_t stepY) {
    Note("RayInitObjectGlow", width, height, stepX, stepY);
}
void RayCalcObjectGlow(int32_t width, int32_t height, int32_t stepX, int32_t stepY) {
    Note("RayCalcObjectGlow", width, height, stepX, stepY);
}
void VolSetupLightParams(float invVolNodes) {
    Note("VolSetupLightParams", invVolNodes);
}
void VolSetupObjParams() {
    Note("VolSetupObjParams");
}
void VolSetupObjDist() {
    Note("VolSetupObjDist");
}
void VolCalcMirrorLights(int32_t width, int32_t height) {
    Note("VolCalcMirrorLights", width, height);
}
void VolSetupObjParams2() {
    Note("VolSetupObjParams2");
}
void VolSetupVerticalInit() {
    Note("VolSetupVerticalInit");
}
void FillCoarseGrid(int32_t width, int32_t height, int32_t step) {
    Note("FillCoarseGrid", width, height, step);
}
void VolCalcLights(int32_t width, int32_t height) {
    Note("VolCalcLights", width, height);
    // Raised only after the call is noted, so a hook in this stage still sees the earlier value.
    // The flag is not cleared here when volumetricDrawn is false.
    if (g_recorder->volumetricDrawn) FrameVars.VolumetricDrawnFlag = 1;
}

void FillGridBlocks(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t recordsPerRow) {
    Note("FillGridBlocks", static_cast<const void*>(frame), pitch, x0, y0, x1, y1,
         static_cast<const void*>(samples), blockWidth, blockHeight, recordsPerRow);
}
void AntiAliasIdEdges(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                      int32_t recordsPerRow, int32_t rows, uint32_t maskColour) {
    // The mask colour is printed in decimal, so 0x00FF00FF appears as 16711935 at the end of the
    // text.
    Note("AntiAliasIdEdges", static_cast<const void*>(frame), pitch, x0, y0, x1, y1,
         static_cast<const void*>(samples), blockWidth, blockHeight, recordsPerRow, rows,
         maskColour);
}
void SmoothMaskedPixels(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t blockWidth, int32_t blockHeight, int32_t width,
                        int32_t height, uint32_t maskColour) {
    Note("SmoothMaskedPixels", static_cast<const void*>(frame), pitch, x0, y0, x1, y1, blockWidth,
         blockHeight, width, height, maskColour);
}
void DofExpandFrame(int32_t width, int32_t height, uint32_t* frame, int32_t pitch) {
    Note("DofExpandFrame", width, height, static_cast<const void*>(frame), pitch);
}
void DepthOfField(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                  uint32_t* frame, int32_t pitch, float focus, float nearLimit, float farLimit) {
    // The three distances at the end go through the float format and are therefore compared to six
    // digits.
    Note("DepthOfField", width, height, blockWidth, blockHeight, static_cast<const void*>(frame),
         pitch, focus, nearLimit, farLimit);
}
void LightSmoothing(int32_t width, int32_t height, int32_t stepX, int32_t stepY,
                    VolPixel* volPixels, const int32_t* lineOffset, int32_t* lineVolFlag) {
    // The line tables are noted by address, which lets a test check them against the pointers
    // handed out by GetFrameLinks.
    Note("LightSmoothing", width, height, stepX, stepY, static_cast<const void*>(volPixels),
         static_cast<const void*>(lineOffset), static_cast<const void*>(lineVolFlag));
}
void PaintVolumetric(int32_t width, int32_t height, int32_t stepX, int32_t stepY,
                     int32_t gridLevelX, int32_t gridLevelY, int32_t pitch, VolPixel* volPixels,
                     uint32_t* frame, const int32_t* lineOffset, int32_t* lineVolFlag) {
    Note("PaintVolumetric", width, height, stepX, stepY, gridLevelX, gridLevelY, pitch,
         static_cast<const void*>(volPixels), static_cast<const void*>(frame),
         static_cast<const void*>(lineOffset), static_cast<const void*>(lineVolFlag));
}
void DrawBanner(uint32_t* frame, int32_t pitch, int32_t picture) {
    Note("DrawBanner", static_cast<const void*>(frame), pitch, picture);
}
void DrawOverlayText(int32_t x, int32_t y, const char* text) {
    // Bypasses Note, where the text would convert to a plain pointer and be recorded as an
    // address. As a result this call neither advances the clock nor runs the hook. The text must
    // be a valid terminated string and is added as it is, so commas in it look like argument
    // separators.
    g_recorder->calls.push_back("DrawOverlayText(" + Arg(x) + "," + Arg(y) + "," + text + ")");
}
void ShowObjectInfo(int32_t keyCode) {
    Note("ShowObjectInfo", keyCode);
}
