#pragma once
// The engine's settings: one value per configuration key, read from
// fixed 32-byte text records ("config.cfg", its fallback "scn\demo\demo.txb"
// and the scene's own ".cfg").
//
// Every member carries its key's built-in default, so a key that no record
// names keeps it. Field names follow the keys ("obj ma size" -> objMaSize,
// "loop=" -> loop, "radiosity=" -> radiosity, "scene:" -> scene).

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

constexpr int kConfigRecordSize = 32;
// A text value (scene:, data:, sceneTNS:) holds at most this many characters.
constexpr size_t kConfigTextMax = 255;

constexpr const char* kConfigFile = "config.cfg";
constexpr const char* kConfigFallbackFile = "scn\\demo\\demo.txb";

// Channel shifts of the 32-bit output pixels ("bitmode32").
struct ChannelShifts {
    int32_t alpha = 24;
    int32_t red = 16;
    int32_t green = 8;
    int32_t blue = 0;
    bool operator==(const ChannelShifts&) const = default;
};

struct ConfigSettings {
    int32_t scrmode = -1;
    int32_t framestep = 0;
    float framespeed = 40.0f;
    int32_t volumetric = 1;
    int32_t volumirror = 1;
    int32_t reflection = 1;
    int32_t shadows = 1;
    int32_t editor = 0;
    int32_t showtimes = 0;
    int32_t mousespeed = 1;
    int32_t showvolsphere = 0;
    int32_t sizefactor = 0;
    int32_t alias = 0;
    int32_t filtering = 0;
    int32_t screenhalf = 0;
    int32_t bspmode = 0;
    int32_t bspdetail = 0;
    int32_t window = 0;
    int32_t testflag = 0;
    int32_t flushperframe = 0;
    int32_t splineaccuracy = 1;
    int32_t gridonly = 0;
    int32_t steamtype = 0;
    int32_t checkvisibles = 1;
    int32_t checkpyramid = 1;
    int32_t shadowbsp = 0;
    int32_t checkpyramidsha = 1;
    int32_t checkvertical = 0;
    int32_t depthoffield = 0;
    int32_t mirrorpremode = 1;
    int32_t interpolbetweenkeys = 1;
    int32_t waitforblitend = 1;
    ChannelShifts bitmode32;
    int32_t bitdepth = 32;
    int32_t volnodes = 200;
    int32_t ambient = 15;
    int32_t arealightmaxnodes = 0;
    int32_t loop = 0;
    int32_t radiosity = 0;
    int32_t radiosityshadow = 0;
    float radiositydetail = 1.0f;
    float radiositysignificant = 1.0f;
    float radiosityintensity = 1.0f;
    int32_t motionblur = 0;
    int32_t camMaSize = 10;
    int32_t objMaSize = 100;
    int32_t addbrightness = 0;
    int32_t texturebrightness = 0;
    int32_t zoomfaktor = 100;
    int32_t playmod = 1;
    int32_t demoeffects = 1;
    int32_t gridsize = 4;
    int32_t distancefalloff = 25000;
    int32_t startframe = 0;
    int32_t lengthframe = 18700;
    int32_t animationsave = 0;
    std::string scene = "scn\\demo\\demo.lws";
    std::string data = "data\\ray.dat";
    std::string sceneTNS = "scn\\demo\\demo.tns";
};

// The engine's one set of settings.
extern ConfigSettings Config;

// Scene path without its ".lws": the length of the effective `scene` text
// minus 4, never below 0.
int32_t SceneNameLength(const ConfigSettings& config);
// The scene's override file: the scene path cut at SceneNameLength plus ".cfg".
std::string SceneConfigPath(const ConfigSettings& config);

// One 32-byte record. Columns past the bytes actually present read as NUL.
struct ConfigRecord {
    std::array<char, kConfigRecordSize> bytes{};

    static ConfigRecord FromText(std::string_view text);
    char At(int column) const;
    bool IsComment() const { return bytes[0] == ';'; }
    // "end" in lower case in columns 0-2.
    bool IsEnd() const;
    // The record starts with the key over the key's length (ASCII letter
    // case ignored unless caseSensitive).
    bool Matches(std::string_view key, bool caseSensitive = false) const;
    // '0' to '9' at the column. A number whose first column fails this is
    // not a number at all, and its value is not used.
    bool HoldsDigit(int column) const;
    // Character - '0' at the column, whatever the character.
    int32_t Digit(int column) const;
    // First column untested, further columns append digits and skip others.
    int32_t Digits(int first, int last) const;
    // From the column up to a blank, ';', CR, LF, NUL or the record's end.
    std::string Text(int column) const;
    // A value as the user wrote it, blanks and all: from the column up to
    // ';', CR, LF, NUL or the record's end, less the blanks that pad the
    // record after it (a value of blanks alone stays one blank).
    std::string Written(int column) const;
};

// Steps over the UTF-8 byte-order mark that some editors put at the start of
// a text file, so that the first record starts at the file's first setting;
// without one the file stays at its start. For a file just opened.
void SkipByteOrderMark(FILE* file);

// A written value in double quotes, for a line that names it: bytes a
// terminal cannot show become '?'.
std::string Quoted(std::string_view written);
// Says one line in "error.log" and on standard error, the road of every
// "Config: ..." line (the effects script's readers take it too).
void SayConfigLine(const std::string& text);

// Applies one record to the settings (all keys of "config.cfg"); the
// longest matching key wins, and a numeric value that does not begin with a
// digit leaves its field as it was. Returns false for a comment or no match.
bool ApplyConfigRecord(const ConfigRecord& record, ConfigSettings& config);
// Same for the scene override keys only (framestep, distancefalloff,
// startframe, lengthframe, zoomfaktor).
bool ApplySceneConfigRecord(const ConfigRecord& record, ConfigSettings& config);

// The rules that hold after every record: no letterbox in the editor,
// zoom within 50..400.
void ApplyRecordRules(ConfigSettings& config);

// Replaces values that would crash or hang the engine by their defaults,
// each with one line in "error.log" and on standard error. Returns the number
// replaced.
int ValidateConfig(ConfigSettings& config);

// Reads "config.cfg", else the fallback, into `Config` (scrmode starts at
// -1, every other setting keeps its current value). False when neither
// file opens; the settings then stay as they were.
bool ReadConfig();
// Reads the scene's override file into `Config`; false when it is missing.
bool ReadSceneConfig();

// The readers' work on any named file and settings (used by the two above).
// What the file cannot give is said in "error.log" and on standard error,
// while the values read stay as the column rules make them: a file that is
// there but empty, a folder or unreadable, or longer than the first 1 MiB
// that is read, and one line per numeric key whose value in force is not a
// plain number in its columns, names no screen mode or had to be replaced,
// with the value written and the value used. A numeric value whose first
// column holds no digit is not used at all: the key keeps the value it had,
// as if the record were missing, and its line quotes the value as written.
bool ReadConfigFile(std::string_view name, ConfigSettings& config);
bool ReadSceneConfigFile(std::string_view name, ConfigSettings& config);
