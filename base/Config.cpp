#include "Config.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ErrorHandler.h"
#include "PathResolver.h"
#include "ScreenModes.h"

ConfigSettings Config;

namespace {

enum class ValueKind { OneDigit, Digits, Scaled, TwoDigitFloat, Text, Letters };

struct KeyRule {
    const char* key;
    ValueKind kind;
    int width = 1;       // columns of a Digits/Scaled value
    float scale = 1.0f;  // Scaled only
    int32_t limit = 0;   // a value above a non-zero limit becomes the limit
    int32_t ConfigSettings::*intField = nullptr;
    float ConfigSettings::*floatField = nullptr;
    std::string ConfigSettings::*textField = nullptr;
    bool caseSensitive = false;
};

KeyRule One(const char* key, int32_t ConfigSettings::*field) {
    return {key, ValueKind::OneDigit, 1, 1.0f, 0, field};
}
KeyRule Many(const char* key, int width, int32_t ConfigSettings::*field, int32_t limit = 0) {
    return {key, ValueKind::Digits, width, 1.0f, limit, field};
}
KeyRule Scaled(const char* key, int width, float scale, float ConfigSettings::*field) {
    return {key, ValueKind::Scaled, width, scale, 0, nullptr, field};
}
KeyRule TextKey(const char* key, std::string ConfigSettings::*field) {
    return {key, ValueKind::Text, 0, 1.0f, 0, nullptr, nullptr, field};
}

using S = ConfigSettings;

// In the order the records are tested against; value columns follow from
// the key length.
const KeyRule kKeys[] = {
    {"scrmode", ValueKind::OneDigit, 1, 1.0f, 0, &S::scrmode, nullptr, nullptr, true},
    Many("framestep", 3, &S::framestep),
    {"framespeed", ValueKind::TwoDigitFloat, 2, 1.0f, 0, nullptr, &S::framespeed},
    One("volumetric", &S::volumetric),
    One("volumirror", &S::volumirror),
    One("reflection", &S::reflection),
    One("shadows", &S::shadows),
    One("editor", &S::editor),
    One("showtimes", &S::showtimes),
    One("mousespeed", &S::mousespeed),
    One("showvolsphere", &S::showvolsphere),
    One("sizefactor", &S::sizefactor),
    One("alias", &S::alias),
    One("filtering", &S::filtering),
    One("screenhalf", &S::screenhalf),
    One("bspmode", &S::bspmode),
    One("bspdetail", &S::bspdetail),
    One("window", &S::window),
    One("testflag", &S::testflag),
    One("flushperframe", &S::flushperframe),
    One("splineaccuracy", &S::splineaccuracy),
    One("gridonly", &S::gridonly),
    One("steamtype", &S::steamtype),
    One("checkvisibles", &S::checkvisibles),
    One("checkpyramid", &S::checkpyramid),
    One("shadowbsp", &S::shadowbsp),
    One("checkpyramidsha", &S::checkpyramidsha),
    One("checkvertical", &S::checkvertical),
    One("depthoffield", &S::depthoffield),
    One("mirrorpremode", &S::mirrorpremode),
    One("interpolbetweenkeys", &S::interpolbetweenkeys),
    One("waitforblitend", &S::waitforblitend),
    {"bitmode32", ValueKind::Letters},
    Many("bitdepth", 2, &S::bitdepth),
    Many("volnodes", 3, &S::volnodes),
    Many("ambient", 3, &S::ambient),
    Many("arealightmaxnodes", 5, &S::arealightmaxnodes),
    One("loop=", &S::loop),
    One("radiosity=", &S::radiosity),
    One("radiosityshadow", &S::radiosityshadow),
    Scaled("radiositydetail", 3, 0.01f, &S::radiositydetail),
    Scaled("radiositysignificant", 3, 0.001f, &S::radiositysignificant),
    Scaled("radiosityintensity", 3, 0.01f, &S::radiosityintensity),
    Many("motionblur", 4, &S::motionblur, 128),
    Many("cam ma size", 3, &S::camMaSize),
    Many("obj ma size", 3, &S::objMaSize),
    Many("addbrightness", 3, &S::addbrightness),
    Many("texturebrightness", 3, &S::texturebrightness),
    Many("zoomfaktor", 3, &S::zoomfaktor),
    One("playmod", &S::playmod),
    One("demoeffects", &S::demoeffects),
    Many("gridsize", 2, &S::gridsize),
    Many("distancefalloff", 7, &S::distancefalloff),
    Many("startframe", 5, &S::startframe),
    Many("lengthframe", 5, &S::lengthframe),
    One("animationsave", &S::animationsave),
    TextKey("scene:", &S::scene),
    TextKey("data:", &S::data),
    TextKey("sceneTNS:", &S::sceneTNS),
};

const char* const kSceneKeys[] = {"framestep", "distancefalloff", "startframe", "lengthframe",
                                  "zoomfaktor"};

constexpr int32_t kZoomMin = 50;
constexpr int32_t kZoomMax = 400;

int ValueColumn(std::string_view key) {
    char last = key.back();
    return static_cast<int>(key.size()) + ((last == '=' || last == ':') ? 0 : 1);
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void SetLetterShifts(const ConfigRecord& record, int column, ChannelShifts& shifts) {
    static constexpr int32_t kShiftOfColumn[4] = {24, 16, 8, 0};
    for (int i = 0; i < 4; ++i) {
        switch (record.At(column + i)) {
            case 'a':
                shifts.alpha = kShiftOfColumn[i];
                break;
            case 'r':
                shifts.red = kShiftOfColumn[i];
                break;
            case 'g':
                shifts.green = kShiftOfColumn[i];
                break;
            case 'b':
                shifts.blue = kShiftOfColumn[i];
                break;
            default:
                break;
        }
    }
}

bool IsNumeric(const KeyRule& rule) {
    return rule.kind != ValueKind::Text && rule.kind != ValueKind::Letters;
}

void StoreValue(const KeyRule& rule, const ConfigRecord& record, ConfigSettings& config) {
    int column = ValueColumn(rule.key);
    // Taken as character - '0', a letter, blank, sign or byte above 127 would
    // give a setting nobody wrote (shadows=yes would be 73).
    if (IsNumeric(rule) && !record.HoldsDigit(column)) return;
    switch (rule.kind) {
        case ValueKind::OneDigit:
            config.*rule.intField = record.Digit(column);
            break;
        case ValueKind::Digits: {
            int32_t value = record.Digits(column, column + rule.width - 1);
            if (rule.limit != 0 && value > rule.limit) value = rule.limit;
            config.*rule.intField = value;
            break;
        }
        case ValueKind::Scaled:
            config.*rule.floatField =
                static_cast<float>(record.Digits(column, column + rule.width - 1)) * rule.scale;
            break;
        case ValueKind::TwoDigitFloat: {
            float value = static_cast<float>(record.Digit(column));
            char second = record.At(column + 1);
            if (second >= '0' && second <= '9')
                value = value * 10.0f + static_cast<float>(second - '0');
            config.*rule.floatField = value;
            break;
        }
        case ValueKind::Text: {
            std::string text = record.Text(column);
            if (text.size() > kConfigTextMax) text.resize(kConfigTextMax);
            config.*rule.textField = std::move(text);
            break;
        }
        case ValueKind::Letters:
            SetLetterShifts(record, column, config.bitmode32);
            break;
    }
}

const KeyRule* FindRule(std::string_view key) {
    for (const KeyRule& rule : kKeys) {
        if (key == rule.key) return &rule;
    }
    return nullptr;
}

// A key that is a prefix of another (checkpyramid, checkpyramidsha) must not
// also take the longer key's records, so only the longest match applies.
const KeyRule* LongestMatch(const ConfigRecord& record, std::span<const KeyRule* const> rules) {
    const KeyRule* best = nullptr;
    size_t bestLength = 0;
    for (const KeyRule* rule : rules) {
        size_t length = std::string_view(rule->key).size();
        if (length > bestLength && record.Matches(rule->key, rule->caseSensitive)) {
            best = rule;
            bestLength = length;
        }
    }
    return best;
}

const std::vector<const KeyRule*>& AllRules() {
    static const std::vector<const KeyRule*> rules = [] {
        std::vector<const KeyRule*> list;
        for (const KeyRule& rule : kKeys) list.push_back(&rule);
        return list;
    }();
    return rules;
}

const std::vector<const KeyRule*>& SceneRules() {
    static const std::vector<const KeyRule*> rules = [] {
        std::vector<const KeyRule*> list;
        for (const char* key : kSceneKeys) list.push_back(FindRule(key));
        return list;
    }();
    return rules;
}

// The rule whose value the record set, or null for a comment or no match.
const KeyRule* StoreMatch(const ConfigRecord& record, ConfigSettings& config,
                          std::span<const KeyRule* const> rules) {
    if (record.IsComment()) return nullptr;
    const KeyRule* rule = LongestMatch(record, rules);
    if (rule) StoreValue(*rule, record, config);
    return rule;
}

bool ApplyWith(const ConfigRecord& record, ConfigSettings& config,
               std::span<const KeyRule* const> rules) {
    return StoreMatch(record, config, rules) != nullptr;
}

void ClampZoom(ConfigSettings& config) {
    if (config.zoomfaktor < kZoomMin) config.zoomfaktor = kZoomMin;
    if (config.zoomfaktor > kZoomMax) config.zoomfaktor = kZoomMax;
}

// Said in error.log and on standard error: a user who starts the engine from a
// terminal sees at once what the settings files could not give.
void SayConfig(const char* format, ...) TN_PRINTF(1, 2);
void SayConfig(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    SayConfigLine(text);
}

bool IsScreenMode(const KeyRule& rule) {
    return rule.intField == &ConfigSettings::scrmode;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool EndsValue(char c) {
    return c == ';' || c == '\r' || c == '\n' || c == '\0';
}

// Something other than blanks follows, up to the last column, before the value ends.
bool ValueGoesOn(const ConfigRecord& record, int column, int last) {
    for (; column <= last; ++column) {
        const char c = record.At(column);
        if (c != ' ') return !EndsValue(c);
    }
    return false;
}

// A value as the user wrote it: from its first column up to a blank, ';', CR,
// LF, NUL or the record's end. Blanks between the digits of a multi-digit
// value's own columns belong to it, because the reader steps over them ("1 5"
// reads 15); a blank with nothing but blanks after it up to the last column
// ends it.
std::string WrittenText(const ConfigRecord& record, int first, int last) {
    std::string text;
    for (int column = first; column < kConfigRecordSize; ++column) {
        const char c = record.At(column);
        if (EndsValue(c)) break;
        if (c == ' ' && !(column < last && ValueGoesOn(record, column + 1, last))) break;
        text += c;
    }
    return text;
}

// The number the reader takes from a numeric key's columns, before any limit
// or scale.
int64_t NumberRead(const KeyRule& rule, const ConfigRecord& record) {
    const int first = ValueColumn(rule.key);
    if (rule.kind == ValueKind::TwoDigitFloat) {
        int64_t value = record.Digit(first);
        const char second = record.At(first + 1);
        if (IsDigit(second)) value = value * 10 + (second - '0');
        return value;
    }
    return record.Digits(first, first + rule.width - 1);
}

// A written value can be used when it is a plain number (digits, blanks only
// between them) that fits the key's columns and is exactly the number the
// reader takes. That leaves out a sign or letter in any column, digits that
// run on past the columns (the reader drops them) and digits after a ';'
// inside the columns (the reader takes them).
bool UsableAsWritten(const std::string& written, int width, int64_t read) {
    if (written.empty() || written.size() > static_cast<size_t>(width)) return false;
    if (!IsDigit(written.front())) return false;
    int64_t number = 0;
    for (char c : written) {
        if (c == ' ') continue;
        if (!IsDigit(c)) return false;
        number = number * 10 + (c - '0');
    }
    return number == read;
}

// A key's value in one file as written, from the key's last record: an earlier
// record of the same key no longer counts.
struct WrittenValue {
    const KeyRule* rule;
    std::string text;
    bool usable;
    // The first column holds a digit; else the record was not used.
    bool number;
};

// One file being read: the keys it may set, the rules that hold after each
// record, and what it wrote for each numeric key.
struct FileReading {
    std::span<const KeyRule* const> rules;
    void (*afterRecord)(ConfigSettings&);
    std::vector<WrittenValue> written;

    void Take(const ConfigRecord& record, ConfigSettings& config);
    bool Wrote(std::string_view key) const;
};

void FileReading::Take(const ConfigRecord& record, ConfigSettings& config) {
    const KeyRule* rule = StoreMatch(record, config, rules);
    afterRecord(config);
    if (!rule || !IsNumeric(*rule)) return;
    const int first = ValueColumn(rule->key);
    WrittenValue value{rule, {}, false, record.HoldsDigit(first)};
    if (value.number) {
        value.text = WrittenText(record, first, first + rule->width - 1);
        value.usable = UsableAsWritten(value.text, rule->width, NumberRead(*rule, record));
    } else {
        value.text = record.Written(first);
    }
    for (WrittenValue& earlier : written) {
        if (earlier.rule == rule) {
            earlier = std::move(value);
            return;
        }
    }
    written.push_back(std::move(value));
}

bool FileReading::Wrote(std::string_view key) const {
    return std::any_of(written.begin(), written.end(),
                       [&](const WrittenValue& value) { return key == value.rule->key; });
}

// Far above any settings file; the rest of a larger one is not read (and that
// is said).
constexpr size_t kMaxConfigBytes = 1u << 20;

// Lines edited by hand on Linux end in LF wherever the text ends; the files
// the launcher writes are 32-byte records whose LF (after CR) is the last
// byte. A file counts as lines when an LF before its "end" record stands
// anywhere else.
bool IsLineFile(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += kConfigRecordSize) {
        const std::string_view record = bytes.substr(at, kConfigRecordSize);
        const size_t lf = record.find('\n');
        if (lf != std::string_view::npos && lf != kConfigRecordSize - 1) return true;
        if (ConfigRecord::FromText(record).IsEnd()) return false;
    }
    return false;
}

// Each line, without its CR LF or LF, read as a record; a line longer than a
// record is read up to the record's end.
void ReadLines(std::string_view name, std::string_view bytes, ConfigSettings& config,
               FileReading& reading) {
    size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > static_cast<size_t>(kConfigRecordSize)) {
            SayConfig("Config: line %zu of %s is longer than 32 characters, read up to column 31",
                      number, std::string(name).c_str());
        }
        const ConfigRecord record = ConfigRecord::FromText(line);
        reading.Take(record, config);
        if (record.IsEnd()) return;
    }
}

// Whole records until "end" or the end of the file; a short record at the
// end is not a record and is not applied.
void ReadFixedRecords(std::string_view name, std::string_view bytes, ConfigSettings& config,
                      FileReading& reading) {
    for (; bytes.size() >= static_cast<size_t>(kConfigRecordSize);
         bytes.remove_prefix(kConfigRecordSize)) {
        ConfigRecord record;
        std::copy_n(bytes.data(), kConfigRecordSize, record.bytes.data());
        reading.Take(record, config);
        if (record.IsEnd()) return;
    }
    if (!bytes.empty()) {
        SayConfig("Config: %s ends in a short record of %zu bytes, not read",
                  std::string(name).c_str(), bytes.size());
    }
}

// A file that is missing is left to the caller (a fallback or nothing to
// do); one that is there but gives nothing is said.
void SayNotOpened(std::string_view name, const std::string& reason) {
    const std::string shown(name);
    if (tnfs::IsFolder(name)) {
        SayConfig("Config: %s is a folder, not a settings file", shown.c_str());
    } else if (tnfs::Exists(name)) {
        SayConfig("Config: %s cannot be opened (%s)", shown.c_str(), reason.c_str());
    }
}

// Reads the settings of a file in records or in lines; false when it does not
// open.
bool ReadRecords(std::string_view name, ConfigSettings& config, FileReading& reading) {
    std::string reason;
    FILE* file = tnfs::Open(name, "rb", reason);
    if (!file) {
        SayNotOpened(name, reason);
        return false;
    }
    SkipByteOrderMark(file);
    std::string bytes(kMaxConfigBytes, '\0');
    errno = 0;
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    const bool longer = !failed && bytes.size() == kMaxConfigBytes && std::fgetc(file) != EOF;
    std::fclose(file);
    if (longer) {
        SayConfig("Config: %s is longer than %zu bytes, only its first %zu bytes are read",
                  std::string(name).c_str(), kMaxConfigBytes, kMaxConfigBytes);
    }
    if (failed) {
        SayConfig("Config: %s could not be read to its end (%s), %zu bytes read",
                  std::string(name).c_str(), std::strerror(error), bytes.size());
    } else if (bytes.empty()) {
        SayConfig("Config: %s is empty, no setting read from it", std::string(name).c_str());
    }
    if (IsLineFile(bytes)) {
        ReadLines(name, bytes, config, reading);
    } else {
        ReadFixedRecords(name, bytes, config, reading);
    }
    return true;
}

std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// What start-up makes of a screen mode, in the words a user reads.
std::string ScreenModeText(int32_t scrmode) {
    const StartupMode mode = MapScreenMode(scrmode);
    char buffer[64];
    if (mode.known) {
        std::snprintf(buffer, sizeof buffer, "%d (%d x %d)", static_cast<int>(scrmode),
                      static_cast<int>(mode.size.width), static_cast<int>(mode.size.height));
    } else {
        std::snprintf(buffer, sizeof buffer, "no screen mode (%d x %d)",
                      static_cast<int>(mode.size.width), static_cast<int>(mode.size.height));
    }
    return buffer;
}

// The value the engine goes on with for a numeric key.
std::string UsedText(const KeyRule& rule, const ConfigSettings& config) {
    if (IsScreenMode(rule)) return ScreenModeText(config.scrmode);
    if (rule.intField) return std::to_string(config.*rule.intField);
    return NumberText(static_cast<double>(config.*rule.floatField));
}

// Bytes after a UTF-8 lead byte that complete its character, or 0 when they
// do not (a stray or cut byte).
size_t Utf8Length(std::string_view text, size_t at) {
    const auto u = static_cast<unsigned char>(text[at]);
    const size_t length = (u >= 0xC2 && u <= 0xDF)   ? 2
                          : (u >= 0xE0 && u <= 0xEF) ? 3
                          : (u >= 0xF0 && u <= 0xF4) ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = at + 1; i < at + length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Control characters and bytes that are no UTF-8 become '?'; a full-width
// digit or an accented letter shows as written.
std::string Printable(std::string_view written) {
    std::string shown;
    for (size_t at = 0; at < written.size();) {
        const auto u = static_cast<unsigned char>(written[at]);
        if (u >= 0x20 && u < 0x7F) {
            shown += written[at++];
        } else if (const size_t length = Utf8Length(written, at)) {
            shown += written.substr(at, length);
            at += length;
        } else {
            shown += '?';
            ++at;
        }
    }
    return shown;
}

// A written value as the line shows it: in quotes when it is empty or holds a
// blank, so that its start and end show.
std::string Shown(const std::string& written) {
    if (written.empty() || written.find(' ') != std::string::npos) return Quoted(written);
    return Printable(written);
}

void SayReplacement(const char* key, const std::string& was, const std::string& now) {
    SayConfig("Config: %s %s is not usable, using %s", key, was.c_str(), now.c_str());
}

struct Replacement {
    const char* key;
    std::string was;
    std::string now;
};

template <typename T>
void Replace(T& value, T fallback, bool bad, const char* key, std::vector<Replacement>& replaced) {
    if (!bad) return;
    replaced.push_back(
        {key, NumberText(static_cast<double>(value)), NumberText(static_cast<double>(fallback))});
    value = fallback;
}

// Values that would crash or hang the engine, replaced by their defaults.
std::vector<Replacement> ReplaceUnusable(ConfigSettings& config) {
    const ConfigSettings defaults;
    std::vector<Replacement> replaced;
    const int32_t g = config.gridsize;
    Replace(config.gridsize, defaults.gridsize, g != 1 && g != 4 && g != 8 && g != 16, "gridsize",
            replaced);
    Replace(config.sizefactor, defaults.sizefactor, config.sizefactor < 0 || config.sizefactor > 2,
            "sizefactor", replaced);
    Replace(config.motionblur, defaults.motionblur, config.motionblur < 0, "motionblur", replaced);
    Replace(config.volnodes, defaults.volnodes, config.volnodes < 1, "volnodes", replaced);
    Replace(config.framespeed, defaults.framespeed, !(config.framespeed > 0.0f), "framespeed",
            replaced);
    Replace(config.lengthframe, defaults.lengthframe, config.lengthframe < 1, "lengthframe",
            replaced);
    Replace(config.distancefalloff, defaults.distancefalloff, config.distancefalloff < 1,
            "distancefalloff", replaced);
    Replace(config.objMaSize, defaults.objMaSize, config.objMaSize < 1, "obj ma size", replaced);
    // A negative step or first frame would index the per-frame tables below 0.
    Replace(config.framestep, defaults.framestep, config.framestep < 0, "framestep", replaced);
    Replace(config.startframe, defaults.startframe, config.startframe < 0, "startframe", replaced);
    return replaced;
}

// After a file: one line for each key whose value it gives cannot be used as
// written, or was replaced, or (scrmode) names no screen mode, with the value
// the engine goes on with. A key this file does not name but whose value had
// to be replaced is said by its number.
void SayUnusableValues(const FileReading& reading, ConfigSettings& config) {
    const std::vector<Replacement> replaced = ReplaceUnusable(config);
    auto wasReplaced = [&](std::string_view key) {
        return std::any_of(replaced.begin(), replaced.end(),
                           [&](const Replacement& r) { return key == r.key; });
    };
    for (const WrittenValue& value : reading.written) {
        const bool noScreenMode = IsScreenMode(*value.rule) && !MapScreenMode(config.scrmode).known;
        if (value.usable && !noScreenMode && !wasReplaced(value.rule->key)) continue;
        // A value that is no number at all is always quoted: "yes" and " 1"
        // show as written, and where the written text ends.
        const std::string was = value.number ? Shown(value.text) : Quoted(value.text);
        SayReplacement(value.rule->key, was, UsedText(*value.rule, config));
    }
    for (const Replacement& r : replaced) {
        if (!reading.Wrote(r.key)) SayReplacement(r.key, r.was, r.now);
    }
}

}  // namespace

ConfigRecord ConfigRecord::FromText(std::string_view text) {
    ConfigRecord record;
    for (size_t i = 0; i < text.size() && i < record.bytes.size(); ++i) record.bytes[i] = text[i];
    return record;
}

char ConfigRecord::At(int column) const {
    if (column < 0 || column >= kConfigRecordSize) return '\0';
    return bytes[static_cast<size_t>(column)];
}

bool ConfigRecord::IsEnd() const {
    return bytes[0] == 'e' && bytes[1] == 'n' && bytes[2] == 'd';
}

bool ConfigRecord::Matches(std::string_view key, bool caseSensitive) const {
    if (key.size() > bytes.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char a = bytes[i];
        char b = key[i];
        if (caseSensitive ? a != b : Lower(a) != Lower(b)) return false;
    }
    return true;
}

bool ConfigRecord::HoldsDigit(int column) const {
    return IsDigit(At(column));
}

int32_t ConfigRecord::Digit(int column) const {
    return At(column) - '0';
}

int32_t ConfigRecord::Digits(int first, int last) const {
    int32_t value = Digit(first);
    for (int column = first + 1; column <= last; ++column) {
        char c = At(column);
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    }
    return value;
}

std::string ConfigRecord::Text(int column) const {
    std::string text;
    for (int i = column; i < kConfigRecordSize; ++i) {
        char c = At(i);
        if (c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\0') break;
        text += c;
    }
    return text;
}

std::string ConfigRecord::Written(int column) const {
    std::string text;
    for (int i = column; i < kConfigRecordSize && !EndsValue(At(i)); ++i) text += At(i);
    const size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? std::min<size_t>(text.size(), 1) : last + 1);
    return text;
}

void SkipByteOrderMark(FILE* file) {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    char start[kMark.size()];
    const size_t got = std::fread(start, 1, sizeof start, file);
    if (std::string_view(start, got) != kMark) std::rewind(file);
}

std::string Quoted(std::string_view written) {
    return '"' + Printable(written) + '"';
}

void SayConfigLine(const std::string& text) {
    ErrorHandler::WriteLog("error.log", "%s \n ", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

int32_t SceneNameLength(const ConfigSettings& config) {
    int32_t length = static_cast<int32_t>(config.scene.size()) - 4;
    return length < 0 ? 0 : length;
}

std::string SceneConfigPath(const ConfigSettings& config) {
    return config.scene.substr(0, static_cast<size_t>(SceneNameLength(config))) + ".cfg";
}

bool ApplyConfigRecord(const ConfigRecord& record, ConfigSettings& config) {
    return ApplyWith(record, config, AllRules());
}

bool ApplySceneConfigRecord(const ConfigRecord& record, ConfigSettings& config) {
    return ApplyWith(record, config, SceneRules());
}

void ApplyRecordRules(ConfigSettings& config) {
    if (config.editor != 0) config.screenhalf = 0;
    ClampZoom(config);
}

int ValidateConfig(ConfigSettings& config) {
    const std::vector<Replacement> replaced = ReplaceUnusable(config);
    for (const Replacement& r : replaced) SayReplacement(r.key, r.was, r.now);
    return static_cast<int>(replaced.size());
}

bool ReadConfigFile(std::string_view name, ConfigSettings& config) {
    FileReading reading{AllRules(), &ApplyRecordRules, {}};
    if (!ReadRecords(name, config, reading)) return false;
    if (config.splineaccuracy < 1) config.splineaccuracy = 1;
    SayUnusableValues(reading, config);
    return true;
}

bool ReadSceneConfigFile(std::string_view name, ConfigSettings& config) {
    FileReading reading{SceneRules(), &ClampZoom, {}};
    if (!ReadRecords(name, config, reading)) return false;
    SayUnusableValues(reading, config);
    return true;
}

bool ReadConfig() {
    Config.scrmode = -1;
    if (ReadConfigFile(kConfigFile, Config)) return true;
    if (ReadConfigFile(kConfigFallbackFile, Config)) return true;
    SayConfig("Config: neither %s nor %s opened, using defaults", kConfigFile, kConfigFallbackFile);
    return false;
}

bool ReadSceneConfig() {
    return ReadSceneConfigFile(SceneConfigPath(Config), Config);
}
