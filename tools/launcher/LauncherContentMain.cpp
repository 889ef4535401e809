// Makes the launcher's content in a working folder:
//   launchercontent background <run-folder>   IMAGES\BACK.BMP
//   launchercontent buttons <run-folder>      IMAGES\B1.BMP (off), IMAGES\B2.BMP (on)
//   launchercontent tune <run-folder>         WAVES\MAIN.WAV
//   launchercontent lists <source-folder> <run-folder>
//       scn\scenes.ini, scn\datas.ini, scn\scenet.ini, scn\configs.ini and
//       scn\S\S.txt for every listed scene S, from the readable sources
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "LauncherArt.h"
#include "ListContent.h"
#include "PathResolver.h"
#include "TuneSynth.h"

using namespace launcher_content;

namespace {

// Size limit passed for each source text: 1,048,576 bytes.
constexpr size_t kMaxSource = 1u << 20;

// Prints the message and returns 1, so a command can report and end with a single return. Usage
// errors return 2 from main instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "launchercontent: %s\n", message.c_str());
    return 1;
}

// Sets the working folder on each call because it is shared state that ReadIn points at the source
// folder. Names are relative to it and use backslashes.
bool WriteIn(const std::string& runFolder, const std::string& name, const std::string& bytes) {
    tnfs::SetWorkingFolder(runFolder);
    // Makes each parent folder from the outside in: for scn\S\S.txt first scn, then scn\S. Several
    // files share a folder, so this relies on MakeFolder accepting one that already exists.
    for (size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
        if (!tnfs::MakeFolder(name.substr(0, cut))) return false;
    }
    return tnfs::WriteWholeFile(name, bytes);
}

std::optional<std::string> ReadIn(const std::string& folder, const std::string& name) {
    tnfs::SetWorkingFolder(folder);
    return tnfs::ReadWholeFile(name, kMaxSource);
}

int MakeBackground(const std::string& run) {
    std::string error;
    // The picture is empty when the label font fails to load, and error then holds the text to
    // show.
    std::optional<Picture> picture = RenderBackground(error);
    if (!picture) return Fail(error);
    if (!WriteIn(run, "IMAGES\\BACK.BMP", EncodeBmp24(*picture))) {
        return Fail("cannot write IMAGES\\BACK.BMP");
    }
    return 0;
}

int MakeButtons(const std::string& run) {
    // The unlit face goes to B1 and the lit one to B2. If B1 cannot be written, B2 is not
    // attempted.
    if (!WriteIn(run, "IMAGES\\B1.BMP", EncodeBmp24(RenderButton(false))) ||
        !WriteIn(run, "IMAGES\\B2.BMP", EncodeBmp24(RenderButton(true)))) {
        return Fail("cannot write the button pictures");
    }
    return 0;
}

int MakeTune(const std::string& run) {
    if (!WriteIn(run, "WAVES\\MAIN.WAV", EncodeWav16(SynthesiseTune(), kTuneSampleRate))) {
        return Fail("cannot write WAVES\\MAIN.WAV");
    }
    return 0;
}

// Works in two stages: everything is read, checked and converted into files first, and written
// afterwards. A missing or faulty source therefore leaves the run folder untouched, but a failed
// write leaves the files already written in place.
int MakeLists(const std::string& source, const std::string& run) {
    // The scene names must stay first, since their count is what the later lists are measured
    // against.
    const std::pair<const char*, ListKind> lists[] = {
        {"scn\\scenes.ini", ListKind::SceneNames},
        {"scn\\datas.ini", ListKind::DataNames},
        {"scn\\scenet.ini", ListKind::Titles},
        {"scn\\configs.ini", ListKind::OptionRows},
    };
    std::map<std::string, std::string> files;
    size_t scenes = 0;
    for (const auto& [name, kind] : lists) {
        std::optional<std::string> text = ReadIn(source, name);
        if (!text) return Fail(std::string("cannot read ") + name);
        std::string error;
        std::optional<std::string> bytes = ListFileBytes(*text, kind, error);
        if (!bytes) return Fail(std::string(name) + ": " + error);
        size_t entries = ListEntries(*text).size();
        // Set by the first list, which thus passes the test below. With 5 scenes, a title list of
        // 4 or 6 entries stops the command.
        if (kind == ListKind::SceneNames) scenes = entries;
        // Every list is indexed by the scene: a shorter one leaves scenes without data.
        if (entries != scenes)
            return Fail(std::string(name) + " does not have one entry per scene");
        files[name] = *bytes;
    }
    std::optional<std::string> names = ReadIn(source, "scn\\scenes.ini");
    // Each scene needs a description in a folder of its own name. A scene listed twice yields the
    // same key in files, so its text is written once.
    for (const std::string& scene : ListEntries(*names)) {
        std::string name = "scn\\" + scene + "\\" + scene + ".txt";
        std::optional<std::string> text = ReadIn(source, name);
        if (!text) return Fail("cannot read the description " + name);
        std::string error;
        std::optional<std::string> bytes = DescriptionBytes(*text, error);
        if (!bytes) return Fail(name + ": " + error);
        files[name] = *bytes;
    }
    // Source and run folders are used in separate stages, so the working folder changes for the
    // last time at the first write.
    for (const auto& [name, bytes] : files) {
        if (!WriteIn(run, name, bytes)) return Fail("cannot write " + name);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc includes the program name, so one folder makes 3 and the two folders of lists make 4. A
    // wrong count or an unknown command ends at the usage text.
    if (argc == 3 && std::strcmp(argv[1], "background") == 0) return MakeBackground(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "buttons") == 0) return MakeButtons(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "tune") == 0) return MakeTune(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "lists") == 0) return MakeLists(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: launchercontent background|buttons|tune <run-folder>\n"
                 "       launchercontent lists <source-folder> <run-folder>\n");
    return 2;
}
