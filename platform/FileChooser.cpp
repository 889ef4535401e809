/*
 * Runs a modal file dialog drawn with the engine's own text and fill routines, and returns the
 * chosen system name or nothing when cancelled. RunFileChooser draws a frame, waits for one input
 * and hands it to a Chooser, which answers whether to stay open, finish or cancel. Keys and clicks
 * change the folder, the filter, the selection and the name field; each change of folder or filter
 * rebuilds the entry list. Enter and double clicks lead to Accept, which filters the list, opens a
 * folder or passes a name to the final checks in TakeFile. Folders are held as lists of components
 * and joined with backslashes only when a name is needed.
 */
#include "FileChooser.h"

#include <algorithm>
#include <cctype>

#include "ModalScreen.h"
#include "PathResolver.h"
#include "VideoBackend.h"
#include "VirtualKeys.h"

namespace {

constexpr int kMargin = 6;
constexpr int kMaxColumns = 72;
constexpr int kRowHeight = kModalLineHeight;

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Matches without regard to case, keeping only the latest star for backtracking. For "a.pcx" and
// "*.pcx" the star first covers nothing, 'a' fails against '.', so the star grows by one character
// and the rest then matches.
bool GlobMatch(std::string_view name, std::string_view glob) {
    size_t n = 0, g = 0, starG = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (g < glob.size() && (glob[g] == '?' || Lower(glob[g]) == Lower(name[n]))) {
            ++n;
            ++g;
        } else if (g < glob.size() && glob[g] == '*') {
            starG = g++;
            starN = n;
        } else if (starG != std::string_view::npos) {
            // Retries from just after the star with one more name character given to it.
            g = starG + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    // Stars left over at the end match nothing; any other remaining pattern character means no
    // match.
    return g == glob.size();
}

std::string Trim(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    return std::string(text.substr(a, b - a));
}

// The root is an empty list and gives an empty name; no leading or trailing backslash is produced.
std::string FolderName(const std::vector<std::string>& folder) {
    std::string name;
    for (const std::string& part : folder) {
        if (!name.empty()) name += '\\';
        name += part;
    }
    return name;
}

// At the root the bare name is used, so no name starts with a backslash.
std::string Child(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// The last component of a system name has an extension.
bool HasExtension(std::string_view name) {
    // A dot in a folder name does not count: in "A.B\FILE" the dot at 1 lies before the slash at
    // 3, so there is no extension.
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

struct Entry {
    std::string name;
    bool folder = false;
    bool parent = false;  // ".."
};

// Holds the dialog's state between messages. If there are entries, selected_ is a valid index;
// otherwise it is -1. top_entry_ is the first entry shown.
class Chooser {
  public:
    Chooser(const FileChooserSpec& spec, int width, int height) : spec_(spec) {
        // Guarantees at least one filter. Without it size() - 1 below would wrap and the filter
        // lookups would have nothing to read.
        if (spec_.filters.empty()) spec_.filters.push_back({"All Files", "*.*"});
        filter_ = std::min(spec_.filterIndex, spec_.filters.size() - 1);
        // Columns stay between 20 and 72: a width of 320 gives (320 - 24) / 6 = 49, a width of 640
        // gives 102 and is cut to 72. The panel is then limited to the screen.
        const int columns = std::min(kMaxColumns, std::max(20, (width - 4 * kMargin) / 6));
        width_ = std::min(width, columns * kModalCharWidth + 2 * kMargin);
        height_ = std::min(height, 22 * kRowHeight);
        left_ = std::max(0, (width - width_) / 2);
        top_ = std::max(0, (height - height_) / 2);
        Relist();
    }

    enum class Step { Open, Done, Cancelled };

    Step Handle(const WindowMessage& m) {
        // A status message lasts until the next message handled; clearing comes first so that the
        // handlers below can set a new one.
        status_.clear();
        switch (m.id) {
            case WM_KEYDOWN:
                return Key(static_cast<int>(m.wParam), m.modifiers);
            case WM_SYSKEYDOWN:
                return Step::Open;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                return Click(LParamX(m.lParam), LParamY(m.lParam), m.id == WM_LBUTTONDBLCLK);
            default:
                return Step::Open;
        }
    }

    void Draw() const {
        const int right = left_ + width_ - 1, bottom = top_ + height_ - 1;
        ModalPanel(left_, top_, right, bottom);
        int y = top_ + kMargin;
        const int x = left_ + kMargin;
        ModalFill(left_ + 2, top_ + 2, right - 2, y + kRowHeight - 1, kModalHighlight);
        ModalText(x, y + 1, kModalHighlightText, spec_.title);
        y += kRowHeight + 2;
        ModalText(x, y, kModalText, Fit("Folder: \\" + FolderName(folder_)));
        y += kRowHeight;
        const FileFilter& f = spec_.filters[filter_];
        ModalText(x, y, kModalText, Fit("Type: " + Trim(f.description) + " (" + Pattern() + ")"));
        y += kRowHeight + 2;
        // This running y must come out equal to ListTop(), which Click uses: margin, three rows
        // and two gaps of 2. A change to the header lines has to be made in both places.
        const int listTop = y, listBottom = ListBottom();
        ModalFill(x, listTop, right - kMargin, listBottom, kModalField);
        ModalFrame(x, listTop, right - kMargin, listBottom, 0x00808080);
        for (int row = 0; row < VisibleRows(); ++row) {
            const size_t i = top_entry_ + static_cast<size_t>(row);
            if (i >= entries_.size()) break;
            const int ry = listTop + 2 + row * kRowHeight;
            uint32_t colour = kModalText;
            if (static_cast<int>(i) == selected_) {
                ModalFill(x + 1, ry - 1, right - kMargin - 1, ry + kRowHeight - 2, kModalHighlight);
                colour = kModalHighlightText;
            }
            const Entry& e = entries_[i];
            ModalText(x + 3, ry, colour, Fit(e.folder ? "[" + e.name + "]" : e.name));
        }
        y = listBottom + 4;
        ModalText(x, y + 1, kModalText, "Name:");
        const int fieldX = x + 6 * kModalCharWidth;
        ModalFill(fieldX, y - 1, right - kMargin, y + kRowHeight - 1, kModalField);
        // Cut from the left, so the end of a long name and the underscore that marks the typing
        // position stay visible.
        ModalText(fieldX + 2, y + 1, kModalText, FitTail(name_ + "_"));
        y += kRowHeight + 3;
        ModalText(x, y, status_.empty() ? kModalGreyText : 0x00A00000,
                  Fit(status_.empty() ? "Enter: OK  Esc: Cancel  Tab: Type" : status_));
    }

    const std::string& Result() const { return result_; }

  private:
    int Columns() const { return std::max(1, (width_ - 2 * kMargin - 6) / kModalCharWidth); }
    // Keeps n - 1 characters and a tilde, so a shortened text still fills no more than n columns.
    std::string Fit(const std::string& text) const {
        const size_t n = static_cast<size_t>(Columns());
        return text.size() <= n ? text : text.substr(0, n - 1) + "~";
    }
    std::string FitTail(const std::string& text) const {
        // Seven columns fewer than a list line, to allow for the "Name:" label in front of the
        // field.
        const size_t n = static_cast<size_t>(std::max(1, Columns() - 7));
        return text.size() <= n ? text : "~" + text.substr(text.size() - n + 1);
    }
    int ListTop() const { return top_ + kMargin + 3 * kRowHeight + 4; }
    int ListBottom() const { return top_ + height_ - 1 - kMargin - 2 * kRowHeight - 6; }
    int VisibleRows() const { return std::max(1, (ListBottom() - ListTop() - 3) / kRowHeight); }
    std::string Pattern() const {
        // A pattern typed by the user overrides the chosen filter until Tab clears it.
        return customPattern_.empty() ? spec_.filters[filter_].patterns : customPattern_;
    }

    // Orders the list as "..", then folders, then files, each group in the order ListFolder gives.
    // Folders are shown whatever the pattern. The selection returns to the top, but the name field
    // is left alone.
    void Relist() {
        entries_.clear();
        const std::string folder = FolderName(folder_);
        if (!folder_.empty()) entries_.push_back({"..", true, true});
        std::vector<Entry> files;
        for (const std::string& name : tnfs::ListFolder(folder)) {
            // A name with a backslash cannot be written as a system name.
            if (name.find('\\') != std::string::npos) continue;
            if (tnfs::IsFolder(Child(folder, name))) {
                entries_.push_back({name, true, false});
            } else if (MatchesFilePattern(name, Pattern())) {
                files.push_back({name, false, false});
            }
        }
        entries_.insert(entries_.end(), files.begin(), files.end());
        // Selects the first entry without calling Select, so a file at the top is highlighted but
        // not copied into the name field.
        selected_ = entries_.empty() ? -1 : 0;
        top_entry_ = 0;
    }

    // Accepts any index and clamps it, so callers may step past either end. The list scrolls just
    // far enough: with 10 rows and top 0, selecting 12 makes the top 3.
    void Select(int index) {
        if (entries_.empty()) return;
        selected_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
        const int rows = VisibleRows();
        if (selected_ < static_cast<int>(top_entry_)) top_entry_ = static_cast<size_t>(selected_);
        if (selected_ >= static_cast<int>(top_entry_) + rows) {
            top_entry_ = static_cast<size_t>(selected_ - rows + 1);
        }
        const Entry& e = entries_[static_cast<size_t>(selected_)];
        // A file replaces the typed name; moving over a folder keeps what is there.
        if (!e.folder) name_ = e.name;
    }

    void EnterFolder(const std::vector<std::string>& folder) {
        folder_ = folder;
        // The name belonged to the old folder. The typed pattern is kept and applies to the new
        // one.
        name_.clear();
        Relist();
    }

    Step Key(int key, const KeyModifiers& mods) {
        const int page = VisibleRows();
        switch (key) {
            case kVkEscape:
                return Step::Cancelled;
            case kVkReturn:
                return Accept();
            case kVkUp:
                Select(selected_ - 1);
                return Step::Open;
            case kVkDown:
                Select(selected_ + 1);
                return Step::Open;
            case kVkPrior:
                Select(selected_ - page);
                return Step::Open;
            case kVkNext:
                Select(selected_ + page);
                return Step::Open;
            case kVkHome:
                Select(0);
                return Step::Open;
            case kVkEnd:
                Select(static_cast<int>(entries_.size()) - 1);
                return Step::Open;
            case kVkTab: {
                const size_t n = spec_.filters.size();
                // Adding n first keeps the unsigned value from going below zero: with three
                // filters, Shift+Tab from 0 gives (0 + 3 - 1) % 3 = 2.
                filter_ = mods.shift ? (filter_ + n - 1) % n : (filter_ + 1) % n;
                customPattern_.clear();
                Relist();
                return Step::Open;
            }
            case kVkBack:
                if (!name_.empty()) name_.pop_back();
                return Step::Open;
            default:
                break;
        }
        const char c = ChooserKeyChar(key, mods.shift, mods.capsLock);
        // Limits typing only. Names copied from the list or given an extension later are measured
        // in TakeFile.
        if (c != 0 && name_.size() < spec_.maxNameLength) name_ += c;
        return Step::Open;
    }

    Step Click(int x, int y, bool twice) {
        const int listTop = ListTop();
        if (x < left_ || x >= left_ + width_ || y < listTop || y > ListBottom()) return Step::Open;
        // The 2 is the gap above the first row in Draw. Clicks inside that gap count as row 0.
        const int row = (y - listTop - 2) / kRowHeight;
        const size_t i = top_entry_ + static_cast<size_t>(std::max(0, row));
        if (i >= entries_.size()) return Step::Open;
        Select(static_cast<int>(i));
        if (!twice) return Step::Open;
        const Entry& e = entries_[i];
        // Folders open directly. For a file, Select has just put its name into the field, so
        // Accept picks up that name.
        if (e.folder) return Open(e);
        return Accept();
    }

    // Works on a copy of the folder list, and reads the entry before EnterFolder, because
    // relisting clears the vector the entry lives in. A parent entry exists only below the root,
    // so pop_back has an element.
    Step Open(const Entry& e) {
        std::vector<std::string> folder = folder_;
        if (e.parent) {
            folder.pop_back();
        } else {
            folder.push_back(e.name);
        }
        EnterFolder(folder);
        return Step::Open;
    }

    // Typed text takes precedence over the selection; the highlighted entry counts only when the
    // field is blank after trimming.
    Step Accept() {
        const std::string typed = Trim(name_);
        if (typed.empty()) {
            if (selected_ < 0) {
                status_ = "Pick a file or type a name";
                return Step::Open;
            }
            const Entry& e = entries_[static_cast<size_t>(selected_)];
            if (e.folder) return Open(e);
            return TakeFile(Child(FolderName(folder_), e.name));
        }
        // A plain wildcard such as "*.pcx" becomes the list pattern. With a slash in it, it falls
        // through and is refused as a name.
        if (HasWildcard(typed) && typed.find_first_of("\\/") == std::string::npos) {
            customPattern_ = typed;
            name_.clear();
            Relist();
            return Step::Open;
        }
        const std::optional<std::string> joined = JoinChooserName(folder_, typed);
        if (!joined || HasWildcard(*joined)) {
            status_ = "Not a valid name";
            return Step::Open;
        }
        if (tnfs::IsFolder(*joined)) {
            // Splits the joined name back into components, so "A\B" becomes A and B; an empty name
            // leaves the list empty, which is the root.
            std::vector<std::string> folder;
            size_t start = 0;
            while (start < joined->size()) {
                const size_t end = std::min(joined->find('\\', start), joined->size());
                folder.push_back(joined->substr(start, end - start));
                start = end + 1;
            }
            EnterFolder(folder);
            return Step::Open;
        }
        return TakeFile(*joined);
    }

    // Last step for both opening and saving. Any refusal returns Open with the dialog's state
    // intact, so the user can correct the name.
    Step TakeFile(std::string name) {
        if (!HasExtension(name) && !spec_.defaultExtension.empty()) {
            // Added before the length check, so the limit covers the full name: "A\SAVE" with
            // extension "DAT" is measured as "A\SAVE.DAT".
            name += "." + spec_.defaultExtension;
        }
        if (name.size() > spec_.maxNameLength) {
            status_ = "Name too long";
            return Step::Open;
        }
        const size_t slash = name.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
        if (!tnfs::IsFolder(folder)) {
            status_ = "Folder not found";
            return Step::Open;
        }
        const bool exists = tnfs::Exists(name);
        // When opening, a missing file is refused if fileMustExist is set, otherwise confirmed if
        // createPrompt is set, and accepted without a question if neither is.
        if (!spec_.save && !exists) {
            if (spec_.fileMustExist) {
                status_ = "File not found";
                return Step::Open;
            }
            if (spec_.createPrompt && !Confirm(name + "\nThis file does not exist. Create it?")) {
                return Step::Open;
            }
        }
        if (spec_.save && exists && spec_.overwritePrompt &&
            !Confirm(name + " already exists.\nReplace it?")) {
            return Step::Open;
        }
        result_ = name;
        return Step::Done;
    }

    bool Confirm(const std::string& question) const {
        return Video().ShowMessageBox(question.c_str(), spec_.title.c_str(), BoxIcon::Warning,
                                      BoxButtons::OkCancel) == kBoxOk;
    }

    FileChooserSpec spec_;
    size_t filter_ = 0;
    std::string customPattern_;
    std::vector<std::string> folder_;
    std::vector<Entry> entries_;
    int selected_ = -1;
    size_t top_entry_ = 0;
    std::string name_;
    std::string status_;
    std::string result_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace

// Tries each piece between semicolons, with spaces trimmed: "A.BMP" fails "*.pcx" and passes the
// second piece of "*.pcx; *.bmp". Empty pieces match nothing, so an empty pattern list returns
// false.
bool MatchesFilePattern(std::string_view name, std::string_view patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string glob = Trim(patterns.substr(start, end - start));
        // "*.*" is meant as everything, including names without a dot, which GlobMatch would
        // reject for want of the '.'.
        if (glob == "*.*" || glob == "*") return true;
        if (!glob.empty() && GlobMatch(name, glob)) return true;
        start = end + 1;
    }
    return false;
}

// Resolves typed text against the current folder and returns a name from the root. In folder A\B,
// "..\C.PCX" drops B and gives "A\C.PCX"; a leading slash of either kind ignores the current
// folder.
std::optional<std::string> JoinChooserName(const std::vector<std::string>& folder,
                                           std::string_view typed) {
    std::vector<std::string> parts;
    if (typed.empty() || (typed[0] != '\\' && typed[0] != '/')) parts = folder;
    size_t start = 0;
    while (start <= typed.size()) {
        const size_t end = std::min(typed.find_first_of("\\/", start), typed.size());
        const std::string_view part = typed.substr(start, end - start);
        start = end + 1;
        // Skips doubled and trailing slashes as well as ".", so "A\\B\" gives "A\B".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Going above the root makes the whole name invalid instead of stopping at the root.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        for (char c : part) {
            // Refuses control characters and the colon, so a drive prefix like "C:" cannot enter a
            // name.
            if (static_cast<unsigned char>(c) < 32 || c == ':') return std::nullopt;
        }
        parts.emplace_back(part);
    }
    return FolderName(parts);
}

// Translates a virtual key into the character for the name field, 0 for keys that type nothing.
char ChooserKeyChar(int key, bool shift, bool capsLock) {
    if (key >= kVkA && key <= kVkA + 25) {
        // Shift and Caps Lock cancel each other: both on gives a lower-case letter.
        const bool upper = shift != capsLock;
        return static_cast<char>((upper ? 'A' : 'a') + (key - kVkA));
    }
    if (key >= kVk0 && key <= kVk0 + 9 && !shift) return static_cast<char>('0' + key - kVk0);
    if (key >= kVkNumpad0 && key <= kVkNumpad0 + 9)
        return static_cast<char>('0' + key - kVkNumpad0);
    switch (key) {
        case kVkSpace:
            return ' ';
        case kVkOemPeriod:
        case kVkDecimal:
            return '.';
        case kVkOemMinus:
        case kVkSubtract:
            return shift ? '_' : '-';
        case kVkOem5:
            return '\\';
        case kVkOem2:
            return shift ? '?' : '/';
        case kVkDivide:
            return '/';
        case kVkMultiply:
            return '*';
        // Reached only with Shift, as the plain digit returned above. The other shifted digits
        // give 0 and type nothing.
        case kVk0 + 8:
            return shift ? '*' : '8';
        default:
            return 0;
    }
}

// Returns nothing when the screen is not ready, the input ends or the user cancels. The chooser is
// built only after Ready(), because its layout is computed from the screen size.
std::optional<std::string> RunFileChooser(const FileChooserSpec& spec) {
    ModalScreen screen;
    if (!screen.Ready()) return std::nullopt;
    Chooser chooser(spec, screen.Width(), screen.Height());
    while (true) {
        screen.BeginFrame();
        chooser.Draw();
        screen.ShowFrame();
        WindowMessage m;
        const ModalInput input = screen.NextInput(m);
        if (input == ModalInput::End) return std::nullopt;
        // Idle goes round again and redraws without passing a message on, so a status text stays
        // visible.
        if (input == ModalInput::Idle) continue;
        const Chooser::Step step = chooser.Handle(m);
        if (step == Chooser::Step::Cancelled) return std::nullopt;
        if (step == Chooser::Step::Done) return chooser.Result();
    }
}
