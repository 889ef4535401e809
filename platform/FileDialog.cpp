/*
 * Keeps a filter buffer of description and pattern pairs and runs the open or save dialog with it.
 * A caller first fills the buffer, from a group of the type table or from its own lists; each
 * build replaces what was there. RunDialog then splits the buffer into filters, adds flags and
 * default extension, and hands them to RunFileChooser. The buffer is shared by all FileDialog
 * objects, while flags, default extension and chosen name belong to one object.
 */
#include "FileDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FileChooser.h"
#include "svgahi.h"

namespace {

struct FileType {
    const char* description;  // 26 characters, padded with blanks
    const char* pattern;
};

// A row's number is its position here. kFilterGroupRows and the two row lookups use it, so a row
// inserted in the middle would shift all later ones.
constexpr FileType kFileTypes[kFileTypeRows] = {
    {"ZSOFT Paintbrush Version 5", "*.PCX"}, {"Kestrelwinding Image File ", "*.TBF"},
    {"Kestrelwinding Animation  ", "*.TAF"}, {"Kestrelwinding Font File  ", "*.TFF"},
    {"Creative Voice File       ", "*.VOC"}, {"Kestrelwinding TPF File   ", "*.TPF"},
    {"Kestrelwinding Music File ", "*.TMF"}, {"AMIGA Pro Tracker Modul   ", "*.MOD"},
    {"Raw Sound File            ", "*.RAW"}, {"Deluxe Paint LBM File     ", "*.LBM"},
    {"Z.P.V Raum Detail Info    ", "*.RDI"}, {"Text File                 ", "*.TXT"},
    {"Z.P.V Inventar Info Block ", "*.IIB"}, {"Z.P.V Static   Info Block ", "*.SIB"},
    {"Z.P.V Exit     Info Block ", "*.EIB"}, {"Z.P.V Advent. Text System ", "*.ATS"},
    {"Kestrelwinding SAA File   ", "*.SAA"}, {"Autodesk Animator FLC File", "*.FLC"},
    {"Z.P.V Advent. Auto Dialog ", "*.AAD"}, {"Z.P.V Advent. Dialog Syst.", "*.ADS"},
    {"Z.P.V Advent. ADH File    ", "*.ADH"}, {"Kestrelwinding GPX Pool   ", "*.TGP"},
    {"Kestrelwinding VOC Pool   ", "*.TVP"}, {"Kestrelwinding TMF Pool   ", "*.TTP"},
    {"Kestrelwinding ALL Pool   ", "*.TAP"}, {"Kestrelwinding Custom Flc ", "*.CFO"},
    {"Kestrelwinding Text Format", "*.TCF"}, {"Microsoft Wave File       ", "*.WAV"},
    {"Z.P.V Ground Edit File    ", "*.GED"}, {"Misc Project File         ", "*.PRJ"},
    {"All Files                 ", "*.*"},
};

// Rows of each filter group, ended by -1.
constexpr int kFilterGroupRows[kFilterGroups][12] = {
    {0, 1, 5, 9, 21, 24, -1},
    {2, 17, 25, 24, -1},
    {4, 8, 27, 24, -1},
    {6, 7, 24, -1},
    {3, 24, -1},
    {10, 12, 13, 14, 15, 19, 18, 20, 28, 29, 24, -1},
    {16, 24, -1},
    {11, 26, 24, -1},
    {21, 22, 23, 24, -1},
    {29, -1},
    {30, -1},
    {21, -1},
    {24, -1},
};

constexpr const char* kAllExtensions = "*.*";

struct FilterBuffer {
    char bytes[kFilterBufferSize] = {};
    size_t used = 1;  // the closing empty string
};
FilterBuffer g_filter;

void ClearFilter() {
    std::memset(g_filter.bytes, 0, sizeof g_filter.bytes);
    g_filter.used = 1;
}

// Appends one pair in front of the closing empty string; false when it does
// not fit.
bool AppendPair(std::string_view description, std::string_view pattern) {
    // Both terminators count: a 26-character description with "*.PCX" needs 26 + 1 + 5 + 1 = 33
    // bytes, which takes `used` from 1 to 34.
    const size_t need = description.size() + 1 + pattern.size() + 1;
    if (g_filter.used + need > kFilterBufferSize) return false;
    // Starts on the closing empty string, so the new pair overwrites it and a new one has to be
    // written behind the pair.
    char* at = g_filter.bytes + g_filter.used - 1;
    std::memcpy(at, description.data(), description.size());
    at[description.size()] = '\0';
    at += description.size() + 1;
    std::memcpy(at, pattern.data(), pattern.size());
    at[pattern.size()] = '\0';
    g_filter.used += need;
    g_filter.bytes[g_filter.used - 1] = '\0';
    return true;
}

// Reads pairs until an empty description, which is the end mark; an empty pattern does not end the
// list.
std::vector<FileFilter> FiltersFromBuffer() {
    std::vector<FileFilter> filters;
    size_t at = 0;
    while (at < g_filter.used && g_filter.bytes[at] != '\0') {
        const std::string description(g_filter.bytes + at);
        at += description.size() + 1;
        if (at >= g_filter.used) break;
        const std::string pattern(g_filter.bytes + at);
        at += pattern.size() + 1;
        filters.push_back({description, pattern});
    }
    return filters;
}

// The extension a typed name gets, from the stored default extension.
std::string ConcreteExtension(const char* stored) {
    std::string_view text(stored);
    while (!text.empty() && (text.front() == '*' || text.front() == '.')) text.remove_prefix(1);
    // By now "*.TXT" has become "TXT" and "*.*" nothing. A remaining wildcard, separator or inner
    // dot, as in "TAR.GZ", also gives no extension.
    if (text.empty() || text.find_first_of("*?.\\/:") != std::string_view::npos) return {};
    return std::string(text);
}

}  // namespace

FileDialog::FileDialog(MemoryManager* memory) : memory_(memory) {
    if (std::getenv(kPlatformTraceSetting)) std::printf("FileDialog: dialog trace on\n");
    std::snprintf(defaultExt_, sizeof defaultExt_, "%s", kAllExtensions);
}

void FileDialog::BuildFileFilter(int group) {
    ClearFilter();
    if (group < 0 || group >= kFilterGroups) return;
    // Unfilled cells of a group are 0, a valid row, so the -1 must be there to stop the loop.
    // Group 0 gives six pairs of 33 bytes, and FilterLength then answers 199.
    for (const int* row = kFilterGroupRows[group]; *row >= 0; ++row) {
        AppendPair(kFileTypes[*row].description, kFileTypes[*row].pattern);
    }
}

// Both lists must hold at least `count` strings, as their end is not checked. The first pair that
// does not fit ends the build, even if a later one is shorter.
void FileDialog::BuildFilterFromLists(const char* descriptions, const char* patterns, int count) {
    ClearFilter();
    if (!descriptions || !patterns) return;
    for (int i = 0; i < count; ++i) {
        const std::string_view description(descriptions);
        const std::string_view pattern(patterns);
        if (!AppendPair(description, pattern)) return;
        descriptions += description.size() + 1;
        patterns += pattern.size() + 1;
    }
}

const char* FileDialog::FilterBuffer() {
    return g_filter.bytes;
}

size_t FileDialog::FilterLength() {
    return g_filter.used;
}

const char* FileDialog::FileTypeDescription(int row) {
    return row >= 0 && row < kFileTypeRows ? kFileTypes[row].description : nullptr;
}

const char* FileDialog::FileTypePattern(int row) {
    return row >= 0 && row < kFileTypeRows ? kFileTypes[row].pattern : nullptr;
}

char* FileDialog::OpenFileDialog(WindowHandle) {
    char* result = RunDialog(false, openFlags_);
    // Each open, a cancelled one too, puts "*.*" back, so SetDefaultExt has to come before every
    // open that needs it. A save keeps the setting.
    std::snprintf(defaultExt_, sizeof defaultExt_, "%s", kAllExtensions);
    return result;
}

char* FileDialog::SaveFileDialog(WindowHandle) {
    return RunDialog(true, saveFlags_);
}

void FileDialog::SetDefaultExt(const char* text) {
    // Null becomes empty text, and anything beyond 49 characters is cut.
    std::snprintf(defaultExt_, sizeof defaultExt_, "%s", text ? text : "");
}

char* FileDialog::RunDialog(bool save, uint32_t flags) {
    // Cleared first, so that FileName() is empty after a cancel instead of holding the previous
    // choice. The result points into this buffer and the next run overwrites it.
    std::memset(fileName_, 0, sizeof fileName_);
    const WindowRecord* window = svgahi::CurrentWindowRecord();
    if (!window || !window->window) {
        ErrorCode = 20;
        SetErrorMessage("No window for the file dialog");
        return nullptr;
    }
    FileChooserSpec spec;
    spec.title = save ? "Save As" : "Open";
    spec.filters = FiltersFromBuffer();
    spec.filterIndex = 0;
    spec.save = save;
    spec.fileMustExist = (flags & kOfnFileMustExist) != 0;
    spec.pathMustExist = (flags & kOfnPathMustExist) != 0;
    spec.overwritePrompt = (flags & kOfnOverwritePrompt) != 0;
    spec.createPrompt = (flags & kOfnCreatePrompt) != 0;
    spec.defaultExtension = ConcreteExtension(defaultExt_);
    spec.maxNameLength = kFileNameSize - 1;
    const std::optional<std::string> chosen = RunFileChooser(spec);
    // A cancel sets no ErrorCode, and an older one is not cleared in this method.
    if (!chosen) return nullptr;
    std::snprintf(fileName_, sizeof fileName_, "%s", chosen->c_str());
    return fileName_;
}
