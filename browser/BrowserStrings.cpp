/*
 * Looks up user-visible texts by number in a constant table and fills in their placeholders.
 * FindString does the search and the other two functions build on it: LoadString turns a missing
 * id into an empty string, and FormatString then replaces "%1" to "%9" in the loaded text. The
 * search is binary, so the table has to stay in ascending order of id, which is checked when the
 * file is compiled. Nothing is changed at run time.
 */
#include "BrowserStrings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace browser {
namespace {

// One row of the table. The text points to a string literal, so it lives as long as the program
// and nobody frees it.
struct StringEntry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {1, "About Tessarion Benchmark V3.00"},
    {2, "TNResultBrowser V3.07"},
    {3,
     "Tessarion Benchmark\n\nA real-time ray-tracing benchmark.\n\n"
     "The result browser keeps your results together with an analysis of the machine they "
     "were measured on, and compares them."},
    {16, "Shadows"},
    {20, "Reflections"},
    {22, "Volume Lights"},
    {24, "Yes"},
    {25, "No"},
    {28, "Clear Buffer"},
    {29, "Select. Objects"},
    {30, "Sellect Visibility"},
    {31, "Select Mirror Objects"},
    {32, "Select Lights"},
    {33, "Rendering Pass1"},
    {34, "Rendering Pass2"},
    {37, "Object Glow"},
    {38, "Volumetric Mirror"},
    {39, "Volumetric"},
    {40, "Light Smoothing"},
    {41, "Paint Volumetric"},
    {43, "Overall"},
    {46, "Overall+VGA Time"},
    {50, "Unknown CPU"},
    {51, "Intel(r) Pentium(r)"},
    {52, "Intel(r) Pentium(r) 4"},
    {53, "Intel(r) Pentium(r) Pro"},
    {54, "Intel(r) Pentium(r) II"},
    {55, "Intel(r) Celeron(r)"},
    {56, "Intel(r) Pentium(r) II Xeon(tm)"},
    {57, "Intel(r) Pentium(r) III"},
    {58, "Intel(r) Pentium(r) III Xeon(tm)"},
    {59, "Intel(r) Xeon(tm)"},
    {61, "Intel(r) Pentium(r) MMX(tm)"},
    {65, "Type, Family, Model, Stepping"},
    {66, "Intel(r) Processor"},
    {67, "AMD Athlon(tm)"},
    {68, "AMD Duron(tm)"},
    {69, "AMD Processor"},
    {70, "AMD-K5(tm)"},
    {71, "AMD-K6(r)"},
    {72, "AMD-K6(r)-2"},
    {73, "AMD-K6(r)-III"},
    {74, "AMD Athlon(tm) XP"},
    {76, "Processor"},
    {77, "L1 Instruction-Cache"},
    {82, "L1 Data-Cache"},
    {83, "L2 Cache"},
    {85, "N/A"},
    {86, "MMX(tm)"},
    {87, "Streaming SIMD Extensions"},
    {88, "Streaming SIMD Extensions2"},
    {89, "AMD MMX(tm) Extensions"},
    {90, "3DNow![tm)"},
    {91, "3DNow![tm) Extension"},
    {93, "Hyper-Threading Technology"},
    {103, "Your System"},
    {104, "Ref. System"},
    {105, "Fr."},
    {106, "FPS"},
    {108, "Frequency [MHz]"},
    {109, "MHz"},
    {110, "KB"},
    {111, "Entry"},
    {117, "System Memory [MB]"},
    {118, "MB"},
    {120, "Microsoft(r) Windows(r) 95"},
    {121, "Microsoft(r) Windows(r) 98"},
    {122, "Microsoft(r) Windows(r) ME"},
    {123, "Microsoft(r) Windows(r) NT"},
    {124, "Microsoft(r) Windows(r) 2000"},
    {125, "Microsoft(r) Windows(r) XP"},
    {126, "Unknown OS-Version"},
    {127, "Operating System"},
    {128, "Major, Minor, Build"},
    {133, "Entry(s) removed !"},
    {134, "New benchmark result found - Please enter a short comment"},
    {135, "Please enter a short comment"},
    {136, "Couldn't read:"},
    {137, "Couldn't write:"},
    {139, "Database:"},
    {140, "System analyse:"},
    {141, "Undefined info"},
    {142, "Out of memory:"},
    {143, "Internal error:"},
    {144, "Undefined error"},
    {147, "Max amount of entrys in database reached"},
    {148, "Reference clock instable,\ncan't measure CPU frequency"},
    {150, "Not supported version of database file"},
    {152, "Entry(s) imported !"},
    {172, "Base System"},
    {177, "Are you sure ?"},
    {178,
     "Entry used as base for comparison is not longer present,\nswitching back to YourSystem "
     "and disable filter if it was enabled !"},
    {179, "Ratio"},
    {180, " Frame:"},
    {181, "No description available"},
    {182, "Item"},
    {183, "Depth Of Field"},
    {184, "Anti Aliasing"},
    {185, "Changed Database format,\nconversion successful"},
    {186, "Your [ms]"},
    {187, "Base [ms]"},
    {188, "Ref. [ms]"},
    {190, "Your [%]"},
    {191, "Ref. [%]"},
    {192, "Diff. [ms]"},
    {193, "Base [%]"},
    {194, "way"},
    {196, "B line"},
    {197, "full-way"},
    {198, "VGA Time"},
    {199, "----------"},
    {202, "Comment"},
    {203, "Avg. FPS"},
    {211, "Remove selected entry"},
    {212, "Filter by settings of Your/Base system"},
    {213, "Date"},
    {214,
     "The filter was deactivated because you have set the base for\nthe comparison back to "
     "YourSystem.\nNote: This message is shown only once."},
    {215, "K uOps"},
    {216, "Enter CPU-Frequency [MHz]"},
    {220, "Intel(r) Pentium(r) 4-M"},
    {221, "Intel(r) Pentium(r) III-M"},
    {222, "Can't access your default browser!"},
    {224, "Edit comment of selected entry"},
    {225, "Radiosity"},
    {226, "Scene"},
    {227, " Scenepart:"},
    {228, " Avg. FPS:"},
    {229, " FPS:"},
    {230, " Ratio:"},
    {231, "Screenmode"},
    {280, "Database update successful."},
    {281, "Intel(r) Pentium(r) M"},
    {282, "L3 Cache"},
    {283, "AMD Athlon(tm) 64"},
    {284, "AMD Athlon(tm) 64 FX"},
    {285, "ERR"},
    {286, "Streaming SIMD Extensions3"},
    {300, "Edit CPU-Frequency"},
    {301, "file too large"},
    {302, "file ends before all entries were read"},
    {303, "entry count out of range"},
    {304, "frame count out of range"},
    {305, "text longer than the file"},
    {306, "entries without valid frame times skipped:"},
    {307, "entries not taken:"},
    {308, "the file was kept as"},
    {309, "the damaged file could not be copied, it is not overwritten:"},
    {310, "key without a value"},
    {311, "the timeline comes before FramesRendered"},
    {312, "the timeline holds %1 frame times for FramesRendered %2"},
    {313, "no valid frame times"},
    {314, "is missing"},
    {315, "No update page has been set up for this version."},
    {316, "Please enter a whole number."},
    {317, "(no address has been set up for this version)"},
    {318, "is not a number"},
    {319, "is not between %1 and %2"},
    {320, "is longer than %1 characters"},
    {321, "frame time"},
    {322, "in line"},
    {323, "has no value"},
    {324, "is below 0"},
    {325, "is not above 0"},
    {326, "is too large"},
    {327, "is too small"},
    {328, "is beyond 32 bits"},
    {329, "gives a score above %1"},
    {330, "the file is not a results database"},
    {331, "no entries were read from it"},
    {332, "is far below the %1 ms the timeline's frame times add up to"},
    {333, "is below the %1 ms its stage lines add up to"},
};

// Stops the build when a row is out of place. FindString halves the table at each step and would
// otherwise miss ids that are present, without any sign of it at run time. A new text therefore
// goes where its number belongs and not simply at the end.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) {
                                 // Ids may have gaps but must not go down. Equal neighbours would
                                 // pass this test, and FindString would then return the first of
                                 // the two.
                                 return a.id < b.id;
                             }));

}  // namespace

// Returns a pointer into constant data, which the caller may keep but must not free. Callers that
// can't handle null use LoadString.
const char* FindString(int id) {
    // Finds the first row whose id is not below the wanted one. That row need not match: the
    // search for 17 stops at 20, because the table goes from 16 to 20.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int value) { return e.id < value; });
    // The end test has to come first. An id above the last row, such as 334, leaves the iterator
    // past the table, where it must not be dereferenced.
    if (it == std::end(kStrings) || it->id != id) return nullptr;
    return it->text;
}

std::string LoadString(int id) {
    const char* text = FindString(id);
    // A std::string must not be built from a null pointer, so a missing id gets its own branch.
    return text ? std::string(text) : std::string();
}

// Copies the text character by character and puts an argument in place of each placeholder that
// has one. Id 319, "is not between %1 and %2", with the arguments "1" and "999" gives "is not
// between 1 and 999". An unknown id gives an empty result.
std::string FormatString(int id, const std::vector<std::string>& args) {
    const std::string text = LoadString(id);
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign counts only with a digit from 1 to 9 behind it, so "Your [%]" passes
        // through unchanged. The length test keeps a percent sign at the very end from reading
        // beyond the text. Only one digit is taken: "%10" is argument 1 followed by a "0".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // Placeholders count from 1 and the vector from 0, so "%1" gives n = 0.
            const auto n = static_cast<size_t>(text[i + 1] - '1');
            // A placeholder without an argument stays in the text as written; with one argument,
            // "%2" is still shown as "%2".
            if (n < args.size()) {
                // The argument goes straight to the result and is not scanned again, so a "%1"
                // inside it stays as it is.
                result += args[n];
                // Steps over the digit; the loop's own increment then moves on to the character
                // behind it.
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

}  // namespace browser
