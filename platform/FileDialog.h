#pragma once
// The open and save file dialogs of the platform layer, with filters built
// from a fixed table of the file types the layer knows (or from a caller's
// lists). The dialog itself is drawn on the engine's window (FileChooser.h)
// and answers a system name below the working folder.
//
// The filter buffer is process-wide: pairs of NUL-terminated description and
// pattern, ended by an empty string, at most 5000 bytes.

#include <cstddef>
#include <cstdint>

#include "ErrorHandler.h"
#include "WindowMessages.h"

class MemoryManager;

// Dialog flags.
constexpr uint32_t kOfnOverwritePrompt = 0x00000002;
constexpr uint32_t kOfnPathMustExist = 0x00000800;
constexpr uint32_t kOfnFileMustExist = 0x00001000;
constexpr uint32_t kOfnCreatePrompt = 0x00002000;
constexpr uint32_t kOfnLongNames = 0x00200000;
constexpr uint32_t kDefaultOpenFlags = kOfnLongNames | kOfnFileMustExist | kOfnPathMustExist;
constexpr uint32_t kDefaultSaveFlags = kOfnLongNames | kOfnOverwritePrompt;

constexpr size_t kFilterBufferSize = 5000;
constexpr int kFileTypeRows = 31;
constexpr int kFilterGroups = 13;
constexpr size_t kFileNameSize = 255;
constexpr size_t kDefaultExtSize = 50;

class FileDialog : public ErrorHandler {
  public:
    explicit FileDialog(MemoryManager* memory);
    ~FileDialog() = default;
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // Group 0-12 of the type table; any other number leaves the buffer empty.
    static void BuildFileFilter(int group);
    // `count` pairs from two lists of NUL-terminated strings, one after the
    // other; pairs that would not fit the buffer are left out.
    static void BuildFilterFromLists(const char* descriptions, const char* patterns, int count);
    static const char* FilterBuffer();
    // Bytes in use, the closing empty string included.
    static size_t FilterLength();
    // Description and pattern of a row of the type table (0-30), else null.
    static const char* FileTypeDescription(int row);
    static const char* FileTypePattern(int row);

    // The chosen name (in this object's buffer), or null when the dialog was
    // cancelled; with no window to show it on, null with ErrorCode 20.
    char* OpenFileDialog(WindowHandle owner);
    char* SaveFileDialog(WindowHandle owner);

    // A concrete extension ("TXT", ".TXT" or "*.TXT") is added to a typed
    // name that has none; one with wildcards (the initial "*.*") adds none.
    void SetDefaultExt(const char* text);
    void SetOpenFlags(uint32_t flags) { openFlags_ = flags; }
    void SetSaveFlags(uint32_t flags) { saveFlags_ = flags; }

    const char* GetDefaultExt() const { return defaultExt_; }
    uint32_t GetOpenFlags() const { return openFlags_; }
    uint32_t GetSaveFlags() const { return saveFlags_; }
    MemoryManager* GetMemoryManager() const { return memory_; }
    const char* FileName() const { return fileName_; }

  private:
    char* RunDialog(bool save, uint32_t flags);

    MemoryManager* memory_ = nullptr;
    char fileName_[kFileNameSize + 1] = {};
    char defaultExt_[kDefaultExtSize] = {};
    uint32_t openFlags_ = kDefaultOpenFlags;
    uint32_t saveFlags_ = kDefaultSaveFlags;
};
