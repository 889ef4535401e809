#pragma once
// The open and save dialog of the file dialog, drawn on the engine's window:
// a list of the folders and of the files that match the chosen type below
// the working folder, a type line and a name field. Keys: arrows, Page Up/
// Down, Home, End to pick, letters to type a name, Backspace, Tab for the
// next type (Shift+Tab the previous), Enter to open a folder or take the
// file, Esc to cancel; a click picks an entry, a double click takes it.
//
// The result is a system name below the working folder ("data\pic.tbf");
// nothing outside it can be chosen.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileFilter {
    std::string description;
    std::string patterns;  // "*.TBF", several separated by ";"
};

struct FileChooserSpec {
    std::string title;
    std::vector<FileFilter> filters;
    size_t filterIndex = 0;
    bool save = false;
    bool fileMustExist = false;    // open: the file must exist
    bool pathMustExist = false;    // the folder must exist
    bool overwritePrompt = false;  // save: ask before replacing a file
    bool createPrompt = false;     // open: ask before taking a new file
    // Added to a typed name without an extension; empty for none.
    std::string defaultExtension;
    size_t maxNameLength = 254;
};

// Runs the dialog; nothing when it was cancelled or cannot be shown.
std::optional<std::string> RunFileChooser(const FileChooserSpec& spec);

// Whether a file name matches one of the patterns ("*" and "?", any letter
// case; "*.*" matches every name).
bool MatchesFilePattern(std::string_view name, std::string_view patterns);

// A typed name taken from `folder` (components below the working folder):
// separators "\" and "/", "." and ".." within the working folder, a leading
// separator starts at the working folder. The joined system name, or
// nothing when it would leave the working folder or is not a name.
std::optional<std::string> JoinChooserName(const std::vector<std::string>& folder,
                                           std::string_view typed);

// The character a key press types into the name field, or 0.
char ChooserKeyChar(int virtualKey, bool shift, bool capsLock);
