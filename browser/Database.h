#pragma once
// The results database: every benchmark result the user has collected, kept
// in "\Data\Database.tdb" in the format "Database-File V1.15". Reads every
// older version from V1.03 on and converts it, imports other database files,
// finds duplicates, assigns entry ids and filters by settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BenchEntry.h"

namespace browser {

inline constexpr int32_t kMaxDatabaseEntries = 999;
inline constexpr int32_t kFirstEntryID = 8000;
inline constexpr const char* kDatabaseVersionText = "Database-File V1.15";
// The largest database file read, also for an import the user picks.
inline constexpr size_t kMaxDatabaseFileBytes = size_t{512} << 20;

// The minor number of an accepted version text ("Database-File V1.03" → 3 …
// "V1.15" → 15), or -1.
int DatabaseVersion(std::string_view text);

// The bytes of one entry in version 1.15.
void WriteEntry(class CArchiveWriter& ar, const CBenchEntry& entry);

class CDatabase {
  public:
    CDatabase();

    // Loads the database file and appends its entries. A missing file leaves
    // the database empty; a damaged one keeps the entries read completely and
    // is copied to "Database.tdb.bak" before anything can overwrite it. Every
    // condition is reported through the prompts.
    void Load();
    // Writes the whole database (a temporary file, then a rename); false and a
    // report when it fails.
    bool Save();
    // Appends the entries of another database file (a system name); skips
    // duplicates unless `importDuplicates`. Returns the number added.
    int32_t Import(std::string_view name, bool importDuplicates);

    // The whole file as version 1.15.
    std::string Serialize() const;

    // Adds a copy of the result's data (marked new unless loading); refused
    // at 999 entries.
    bool AddEntry(const CBenchEntry& result);
    CBenchEntry& AppendEntry();
    void RemDatabaseEntry(int32_t index);
    void RemoveAll();

    // Entry access; an unknown id or index is an internal error. Pointers
    // stay valid until the next change to the list.
    CBenchEntry* GetEntryPtrByID(int32_t id);
    CBenchEntry* GetEntryPtrByIndex(int32_t index);
    // Copy the entry's result data into `out` and return the filter verdict.
    bool GetEntryByID(int32_t id, CBenchEntry& out);
    bool GetEntryByIndex(int32_t index, CBenchEntry& out);
    void SetEntryByID(int32_t id, const CBenchEntry& record);

    bool MatchesFilter(const CBenchEntry& record) const;
    void SetFilterSettings(const CBenchSettings& settings) { m_FilterSettings = settings; }

    // First index ≥ start whose entry equals the record, or -1.
    int32_t FindEntry(const CBenchEntry* record, int32_t start) const;
    bool IDExists(int32_t id) const;
    int32_t NextFreeID() const;
    // Of every group of equal entries the one with the smallest index stays;
    // returns how many were removed.
    int32_t RemoveDuplicates();

    int32_t Count() const { return static_cast<int32_t>(m_Entries.size()); }
    const std::vector<CBenchEntry>& Entries() const { return m_Entries; }

    bool m_bModified = false;
    bool m_bFilter = true;
    bool m_bConverted = false;
    int32_t m_nUpdated = 0;
    int32_t m_nImported = 0;
    std::string m_strVersion;
    CBenchSettings m_FilterSettings;

    // Outcome of reading the bytes of a database file.
    struct ReadOutcome {
        int reasonId = 0;          // 0: read whole
        int32_t announced = 0;     // entry count of the file
        int32_t read = 0;          // entries read completely
        int32_t skipped = 0;       // old entries without valid frame times
        int32_t notTaken = 0;      // refused by the 999 limit
        bool unsupported = false;  // version text not accepted
        bool notDatabase = false;  // no database version text at the start
    };
    // Reads the bytes of a database file and appends its entries; used by
    // Load and Import.
    ReadOutcome ReadFile(std::string_view bytes);
    // Import of bytes already read (for a file the user chose elsewhere);
    // `displayName` names it in messages.
    int32_t ImportBytes(std::string_view bytes, const std::string& displayName,
                        bool importDuplicates);

  private:
    void ReadEntry(class CArchiveReader& ar, int version, CBenchEntry& entry);
    bool ConvertDatabase(CBenchEntry& entry, int version);
    void AdjustIndexEntrys();
    void ReportOutcome(const ReadOutcome& outcome, const std::string& path,
                       const std::string& backupNote);

    std::vector<CBenchEntry> m_Entries;
    std::vector<bool> m_UsedIDs;
    bool m_bLoading = false;
    bool m_bCheckDuplicates = false;
    bool m_bImportDuplicates = false;
    // Set while a file is read, so one file raises the entry limit once.
    bool m_bLimitReported = false;
    bool m_bInFileOperation = false;
    // The file could not be read, or a damaged one not copied aside: never
    // write over it. The reason is the system's, from that read or copy.
    bool m_bProtectFile = false;
    std::string m_strProtectReason;
};

}  // namespace browser
