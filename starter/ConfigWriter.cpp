/*
 * Turns the launcher's button states and the chosen scene into the text of config.cfg and writes
 * it. WriteConfigFile asks BuildConfigText for the whole text first, so a refused name leaves the
 * file untouched. BuildConfigText walks a fixed table of lines in file order, picking the wording
 * by button, then adds the scene line, the data line and the closing lines. Lines that go through
 * AppendRecord come out 32 bytes long as long as the text fits its 29 columns. A failure ends in a
 * message to the user and a false result.
 */
#include "ConfigWriter.h"

#include <cstring>

#include "LauncherMessages.h"
#include "OptionButtons.h"
#include "PathResolver.h"

namespace starter {
namespace {

constexpr size_t kTextColumns = 29;
constexpr const char* kConfigFile = "config.cfg";

// A record that is not a plain text line: the two full-width rulers at the
// top, and the lines that follow a button.
enum class Line { Text, Ruler, ScreenMode, Button };

// For Text and Ruler lines `button` is a mere 0 that nothing reads. `offText` is read for Button
// lines only, so each of those needs one; a ScreenMode line has none because it is left out while
// its button is off.
struct ConfigLine {
    Line kind;
    int button;
    const char* text;     // the text when `button` is on, or the only text
    const char* offText;  // the text when `button` is off
};

// The records of columns 0 to 28 in file order; the scene and data lines
// follow the table, then the closing lines.
constexpr ConfigLine kHeadLines[] = {
    {Line::Ruler, 0, ";-----------------------------", nullptr},
    {Line::Text, 0, ";           SCRMODE", nullptr},
    {Line::Ruler, 0, ";-----------------------------", nullptr},
    // The sizes the engine opens for each scrmode value.
    {Line::Text, 0, ";0= 512x 384", nullptr},
    {Line::Text, 0, ";1= 640x 480  2=1024x 768", nullptr},
    {Line::Text, 0, ";             4=1280x1024", nullptr},
    {Line::ScreenMode, kScreenMode0Button, "scrmode=0", nullptr},
    {Line::ScreenMode, kScreenMode1Button, "scrmode=1", nullptr},
    {Line::ScreenMode, kScreenMode2Button, "scrmode=2", nullptr},
    {Line::ScreenMode, kScreenMode4Button, "scrmode=4", nullptr},
    {Line::Text, 0, "window=0", nullptr},
    {Line::Text, 0, "demoeffects=1", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
    {Line::Text, 0, ";1-99", nullptr},
    {Line::Text, 0, "framestep=5", nullptr},
    {Line::Text, 0, "framespeed=40", nullptr},
    {Line::Text, 0, "interpolbetweenkeys=1", nullptr},
    {Line::Text, 0, "startframe=00000", nullptr},
    {Line::Text, 0, "lengthframe=05950", nullptr},
    {Line::Button, kDemoLoopButton, "loop=1", "loop=0"},
    {Line::Text, 0, "splineaccuracy=1", nullptr},
    {Line::Text, 0, "showfps=0", nullptr},
    {Line::Text, 0, "cam ma size=001", nullptr},
    {Line::Text, 0, "obj ma size=100", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
    {Line::Text, 0, ";                        1..9", nullptr},
    {Line::Text, 0, "mousespeed=3", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Text, 0, "volumetric=1", nullptr},
    {Line::Text, 0, "volumirror=1", nullptr},
    {Line::Text, 0, "volnodes=200", nullptr},
    {Line::Text, 0, ";                     0..9999", nullptr},
    {Line::Button, kAreaLightsButton, "arealightmaxnodes=9999", "arealightmaxnodes=0000"},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Button, kRadiosityButton, "radiosity=1", "radiosity=0"},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Button, kShadowsButton, "radiosityshadow=1", "radiosityshadow=0"},
    {Line::Text, 0, ";   0=none 100=normal 999=max", nullptr},
    {Line::Text, 0, "radiositydetail=100", nullptr},
    {Line::Text, 0, ";   0=high 100=normal 999=low", nullptr},
    {Line::Text, 0, "radiositysignificant=100", nullptr},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Button, kShadowsButton, "shadows=1", "shadows=0"},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Button, kReflectionButton, "reflection=1", "reflection=0"},
    {Line::Text, 0, ";                  0=off 1..9", nullptr},
    {Line::Button, kDepthOfFieldButton, "depthoffield=1", "depthoffield=0"},
    {Line::Text, 0, ";                  0=off 6=on", nullptr},
    {Line::Button, kAntiAliasButton, "alias=6", "alias=0"},
    {Line::Text, 0, ";              0-128 strength", nullptr},
    {Line::Text, 0, "motionblur=0", nullptr},
    {Line::Text, 0, ";          0=full 1=1/2 2=1/4", nullptr},
    {Line::Text, 0, "sizefactor=0", nullptr},
    {Line::Text, 0, ";                  0=off 1=on", nullptr},
    {Line::Text, 0, "filtering=0", nullptr},
    {Line::Text, 0, ";           16:9   0=off 1=on", nullptr},
    {Line::Text, 0, "screenhalf=1", nullptr},
    {Line::Text, 0, ";                         1,4", nullptr},
    {Line::Text, 0, "gridsize=4", nullptr},
    {Line::Text, 0, ";               000000-999999", nullptr},
    {Line::Text, 0, "distancefalloff=34999", nullptr},
    {Line::Text, 0, ";                       0-100", nullptr},
    {Line::Text, 0, "ambient=15", nullptr},
    {Line::Text, 0, ";                     100-400", nullptr},
    {Line::Text, 0, "zoomfaktor=100", nullptr},
    {Line::Text, 0, "texturebrightness=000", nullptr},
    {Line::Text, 0, "addbrightness=000", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
    {Line::Text, 0, "editor=0", nullptr},
    {Line::Text, 0, "testflag=0", nullptr},
    {Line::Text, 0, "showtimes=0", nullptr},
    {Line::Text, 0, "showvistypes=0", nullptr},
    {Line::Text, 0, "showvolsphere=0", nullptr},
    {Line::Text, 0, "flushperframe=0", nullptr},
    {Line::Text, 0, "gridonly=0", nullptr},
    {Line::Text, 0, ";----- optimization ---------", nullptr},
    {Line::Text, 0, "checkpyramid=1", nullptr},
    {Line::Text, 0, "checkpyramidsha=1", nullptr},
    {Line::Text, 0, "checkvisibles=1", nullptr},
    {Line::Text, 0, ";       0=prebsp 1=per Object", nullptr},
    {Line::Text, 0, "mirrorpremode=1", nullptr},
    {Line::Text, 0, ";   0=noshadowbsp 1=shadowbsp", nullptr},
    {Line::Text, 0, "shadowbsp=0", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
    {Line::Text, 0, "animationsave=0", nullptr},
    {Line::Text, 0, ";----------------------------", nullptr},
};

constexpr const char* kTailLines[] = {
    ";----------------------------",
    "language=1",
    ";----------------------------",
    "end",
};

// Dots, backslashes and blanks are refused, so a name stays a single path part between the
// separators that BuildConfigText adds. The ranges are compared directly, which keeps letters to
// plain ASCII whatever the locale.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsValidName(std::string_view name, size_t maxLength) {
    if (name.size() > maxLength) return false;
    for (char c : name) {
        if (!IsNameCharacter(c)) return false;
    }
    return true;
}

// Columns 0 to 28 blank-padded, ";" in column 29, CR LF.
void AppendRecord(std::string& out, std::string_view text) {
    out.append(text);
    // The test also guards the unsigned subtraction, which would wrap to a huge count for a longer
    // text. "loop=1" has 6 characters and gets 23 blanks; a text over 29 columns is kept whole and
    // pushes the ";" to the right.
    if (text.size() < kTextColumns) out.append(kTextColumns - text.size(), ' ');
    out.append(";\r\n");
}

// A ruler brings its own character for column 29, so it gets neither padding nor the closing ";".
void AppendRuler(std::string& out, std::string_view text) {
    out.append(text);
    out.append("\r\n");
}

// The view points into the table itself and copies nothing, so it is valid only while that table
// lives unchanged. An index outside the table gives an empty view.
std::string_view ListEntry(const char (&table)[kListCapacity][kNameWidth], int index) {
    if (index < 0 || index >= kListCapacity) return {};
    // strnlen stops at the entry's width, so a name that fills its entry without a terminator does
    // not run on into the next one.
    return std::string_view(table[index], strnlen(table[index], kNameWidth));
}

// Printable form of a refused name for a message; the name came from a file.
std::string Printable(std::string_view name) {
    std::string shown;
    for (char c : name) {
        // Made unsigned so that the range test means the same whether or not char is signed. Each
        // refused byte becomes one "?", so an overlong name still shows its real length.
        unsigned char u = static_cast<unsigned char>(c);
        shown.push_back(u >= 0x20 && u < 0x7F ? c : '?');
    }
    return shown;
}

}  // namespace

// The limit is also spelled out as 6 in WriteConfigFile's message, and the data name's as 14;
// change them together.
bool IsValidSceneName(std::string_view name) {
    return IsValidName(name, kMaxSceneNameLength);
}

bool IsValidDataName(std::string_view name) {
    return IsValidName(name, kMaxDataNameLength);
}

std::optional<std::string> BuildConfigText(const LauncherState& state) {
    // One index serves both lists, so entry n of the data names belongs to scene n.
    std::string_view scene = ListEntry(state.lists.SceneNames, state.SceneIndex);
    std::string_view data = ListEntry(state.lists.SceneDataNames, state.SceneIndex);
    if (!IsValidSceneName(scene) || !IsValidDataName(data)) return std::nullopt;

    std::string out;
    // A size hint only; a longer text makes the string grow.
    out.reserve(96 * kConfigRecord);
    for (const ConfigLine& line : kHeadLines) {
        switch (line.kind) {
            case Line::Ruler:
                AppendRuler(out, line.text);
                break;
            // Switched-off modes leave no line at all: with only mode 2 on, the file holds just
            // "scrmode=2".
            case Line::ScreenMode:
                if (IsOn(state, line.button)) AppendRecord(out, line.text);
                break;
            case Line::Button:
                // One of the two wordings is written either way. A button may feed several lines:
                // kShadowsButton sets both radiosityshadow and shadows.
                AppendRecord(out, IsOn(state, line.button) ? line.text : line.offText);
                break;
            case Line::Text:
                AppendRecord(out, line.text);
                break;
        }
    }
    // "room1" gives "scene:scn\room1\room1.lws", 25 characters. The name counts twice, so one of 6
    // characters makes 27 and still fits the 29 columns.
    std::string sceneLine = "scene:scn\\";
    sceneLine.append(scene).append("\\").append(scene).append(".lws");
    AppendRecord(out, sceneLine);
    // The name counts once here, so one of 14 characters gives 28, one column short of the limit.
    std::string dataLine = "data:data\\";
    dataLine.append(data).append(".dat");
    AppendRecord(out, dataLine);
    for (const char* text : kTailLines) AppendRecord(out, text);
    return out;
}

bool WriteConfigFile(const LauncherState& state) {
    std::optional<std::string> text = BuildConfigText(state);
    if (!text) {
        std::string_view scene = ListEntry(state.lists.SceneNames, state.SceneIndex);
        std::string_view data = ListEntry(state.lists.SceneDataNames, state.SceneIndex);
        // BuildConfigText fails for these two names only, so a good scene name means that the data
        // name was refused. When both are bad, the scene alone is reported.
        if (!IsValidSceneName(scene)) {
            WinInfoMsg(
                "The scene name \"%s\" of scn\\scenes.ini cannot be used (at most 6 "
                "letters, digits, _ or -); config.cfg was not written.",
                Printable(scene).c_str());
        } else {
            WinInfoMsg(
                "The data name \"%s\" of scn\\datas.ini cannot be used (at most 14 "
                "letters, digits, _ or -); config.cfg was not written.",
                Printable(data).c_str());
        }
        return false;
    }
    std::string reason;
    if (!tnfs::WriteWholeFile(kConfigFile, *text, reason)) {
        WinInfoMsg("The settings file %s could not be written: %s.", kConfigFile, reason.c_str());
        return false;
    }
    return true;
}

}  // namespace starter
