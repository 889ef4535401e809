/*
 * Holds the benchmark results in memory, reads and writes them as a versioned binary file, and
 * finds, filters and removes entries. Load and Import both pass their bytes through ReadFile,
 * which reads each entry in the layout of its version, converts it and hands it to AddEntry.
 * Member flags set around ReadFile tell AddEntry whether it is loading, importing or adding a
 * single result. Entries have a position, which shifts on removal, and an id, which stays. When
 * the file can't be read or backed up, Load blocks later saves so that its contents survive.
 */
#include "Database.h"

#include <algorithm>
#include <cstring>

#include "Archive.h"
#include "BrowserErrors.h"
#include "BrowserPaths.h"
#include "BrowserStrings.h"
#include "NumberText.h"
#include "PathResolver.h"
#include "SystemAnalyse.h"

namespace browser {
namespace {

constexpr const char* kVersionPrefix = "Database-File V1.";
// The longest database file read; 999 entries of 10,000 frames take 42 MB.
constexpr size_t kMaxFileBytes = kMaxDatabaseFileBytes;
// Length of "Database-File ", cut from version texts in the conversion note.
constexpr size_t kVersionNameLength = 14;

// Thrown by ReadEntry and caught in ReadFile, so that a frame count out of range gets a message of
// its own, apart from the archive's errors.
struct FrameCountError {};

// Every file this program ever wrote starts with "Database-File V1.xx"; a
// file that does not (empty, or something else put in its place) is not
// reported as a damaged database.
constexpr std::string_view kVersionTextStart = "Database-File ";

// A file too short for its version text gives an empty string here instead of an error. ReadFile
// then reports it as no database rather than as one that ends early.
std::string ReadVersionText(CArchiveReader& ar) {
    try {
        return ar.ReadString();
    } catch (const ArchiveError&) {
        return {};
    }
}

bool IsDatabaseVersionText(std::string_view text) {
    return text.substr(0, kVersionTextStart.size()) == kVersionTextStart;
}

// Processor and cache flags are 0 unless stored as exactly 1. The run's
// settings are taken as stored: the log reader keeps them as read, and a
// stored run must compare equal to the same run read again.
int32_t Flag(int32_t value) {
    return value == 1 ? 1 : 0;
}

// The fields are read in file order. A field the version lacks is not read, and the cache keeps
// the value it had after the entry's reset.
void ReadCache(CArchiveReader& ar, CCacheInfo& cache, bool withTrace, bool withCode) {
    cache.Associativity = ar.ReadInt();
    cache.LineSize = ar.ReadInt();
    cache.Size = ar.ReadInt();
    if (withTrace) cache.IsTraceCache = Flag(ar.ReadInt());
    if (withCode) cache.AssocCode = ar.ReadInt();
}

// Writes all five fields, the layout ReadCache expects when both of its switches are true.
void WriteCache(CArchiveWriter& ar, const CCacheInfo& cache) {
    ar.WriteInt(cache.Associativity);
    ar.WriteInt(cache.LineSize);
    ar.WriteInt(cache.Size);
    ar.WriteInt(cache.IsTraceCache);
    ar.WriteInt(cache.AssocCode);
}

uint64_t Mix(uint64_t hash, uint32_t value) {
    // Xor first, then multiply, so the order of the values matters. The unsigned product wraps
    // around, which is well defined.
    hash ^= value;
    return hash * 0x100000001B3ull;
}

uint64_t MixFloat(uint64_t hash, float value) {
    if (value == 0.0f) value = 0.0f;  // -0 equals 0
    uint32_t bits;
    // Copies the bit pattern; reading the float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return Mix(hash, bits);
}

// A hash that agrees with the duplicate test: equal entries hash alike.
uint64_t DuplicateHash(const CBenchEntry& e) {
    uint64_t h = 0xCBF29CE484222325ull;
    // Only fields that decide equality may go in. Leaving one out merely costs extra full
    // comparisons, whereas hashing one that the comparison ignores would let duplicates slip
    // through.
    for (auto field : CBenchEntry::kResultFloats) h = MixFloat(h, e.*field);
    h = Mix(h, static_cast<uint32_t>(e.FramesRendered));
    h = Mix(h, static_cast<uint32_t>(e.Glintpoints));
    const CBenchSettings& s = e.Settings;
    for (int32_t v : {s.AntiAlias, s.Screen_Bitdepth, s.DepthOfField, s.Reflections, s.Shadows,
                      s.VolumeLights, s.Screen_X_Size, s.Screen_Y_Size, s.Radiosity}) {
        h = Mix(h, static_cast<uint32_t>(v));
    }
    for (char c : s.ActSceneName) h = Mix(h, static_cast<unsigned char>(c));
    for (const auto& row : e.SubStageTimes) {
        for (float v : row) h = MixFloat(h, v);
    }
    for (size_t i = 0; i < FrameTimeTable::size(); ++i) h = MixFloat(h, e.FrameTimes[i]);
    return h;
}

}  // namespace

// Returns the two digits after the prefix as a number, or -1 for anything that can't be read.
// "Database-File V1.09" gives 9; "Database-File V1.9" fails on its length and "Database-File
// V1.16" on the range.
int DatabaseVersion(std::string_view text) {
    std::string_view prefix = kVersionPrefix;
    if (text.size() != prefix.size() + 2 || text.substr(0, prefix.size()) != prefix) return -1;
    char tens = text[prefix.size()];
    char units = text[prefix.size() + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
    int minor = (tens - '0') * 10 + (units - '0');
    return minor >= 3 && minor <= 15 ? minor : -1;
}

// The order of these writes is the file format. ReadEntry has to read the same fields in the same
// order for the newest version, so a change here needs a new version number and a matching
// condition there.
void WriteEntry(CArchiveWriter& ar, const CBenchEntry& e) {
    for (auto field : CBenchEntry::kResultFloats) ar.WriteFloat(e.*field);
    ar.WriteInt(e.FramesRendered);
    ar.WriteInt(e.Glintpoints);
    // The file goes slot by slot with the stages inside, the other way round from the array's
    // indexes.
    for (int j = 0; j < kSubStageSlots; ++j) {
        for (int k = 0; k < kStageCount; ++k) ar.WriteFloat(e.SubStageTimes[k][j]);
    }
    const CBenchSettings& s = e.Settings;
    for (int32_t v : {s.AntiAlias, s.Screen_Bitdepth, s.DepthOfField, s.Reflections, s.Shadows,
                      s.VolumeLights, s.Screen_X_Size, s.Screen_Y_Size, s.Radiosity}) {
        ar.WriteInt(v);
    }
    ar.WriteString(s.ActSceneName);
    const CSystemInfo& si = e.SystemInfo;
    for (int32_t v :
         {si.Has3DNow, si.Has3DNowExt, si.BrandIndex, si.ClockMHz, si.Family, si.Reserved,
          si.MaxExtendedLevel, si.MaxStandardLevel, si.HasHyperThreading}) {
        ar.WriteInt(v);
    }
    WriteCache(ar, si.L1DataCache);
    WriteCache(ar, si.L1CodeCache);
    WriteCache(ar, si.L2Cache);
    WriteCache(ar, si.L3Cache);
    for (int32_t v :
         {si.MemoryMB, si.HasMMX, si.HasAmdMmxExt, si.Model, si.OsBuild, si.OsMajor, si.OsMinor,
          si.HasSSE2, si.HasSSE3, si.HasSSE, si.Stepping, si.HasTSC, si.CpuType}) {
        ar.WriteInt(v);
    }
    ar.WriteString(si.CpuName);
    ar.WriteString(si.OsName);
    ar.WriteString(si.Vendor);
    for (int32_t v : si.Descriptors) ar.WriteInt(v);
    ar.WriteString(e.Comment);
    ar.WriteString(e.Date);
    // Keeps the loop within the frame table; a negative count writes no frame times.
    int32_t frames = std::clamp(e.FramesRendered, 0, kMaxFrames);
    for (int32_t i = 0; i < frames; ++i) ar.WriteFloat(e.FrameTimes[static_cast<size_t>(i)]);
}

// One slot more than the entry limit, so that an id is still free when the list is full.
CDatabase::CDatabase() : m_UsedIDs(kMaxDatabaseEntries + 1, false) {}

// Reads one entry in the layout of version v. Each condition names the version that brought in the
// field: a file of version 8 has trace cache flags but no scene name, no Has3DNowExt and no L3
// cache. The archive has no field names, so one wrong condition shifts everything read after it.
void CDatabase::ReadEntry(CArchiveReader& ar, int v, CBenchEntry& e) {
    // ReadFile uses one object for all entries; without the reset, fields missing from an old
    // version would keep the values of the entry before.
    e.Reset();
    for (auto field : CBenchEntry::kResultFloats) e.*field = ar.ReadFloat();
    e.FramesRendered = ar.ReadInt();
    e.Glintpoints = ar.ReadInt();
    if (v >= 12) {
        for (int j = 0; j < kSubStageSlots; ++j) {
            for (int k = 0; k < kStageCount; ++k) e.SubStageTimes[k][j] = ar.ReadFloat();
        }
    }
    CBenchSettings& s = e.Settings;
    s.AntiAlias = ar.ReadInt();
    s.Screen_Bitdepth = ar.ReadInt();
    s.DepthOfField = ar.ReadInt();
    s.Reflections = ar.ReadInt();
    s.Shadows = ar.ReadInt();
    s.VolumeLights = ar.ReadInt();
    s.Screen_X_Size = ar.ReadInt();
    s.Screen_Y_Size = ar.ReadInt();
    if (v >= 10) {
        s.Radiosity = ar.ReadInt();
        s.ActSceneName = ar.ReadString();
    }
    CSystemInfo& si = e.SystemInfo;
    si.Has3DNow = Flag(ar.ReadInt());
    if (v >= 9) si.Has3DNowExt = Flag(ar.ReadInt());
    si.BrandIndex = ar.ReadInt();
    si.ClockMHz = ar.ReadInt();
    si.Family = ar.ReadInt();
    si.Reserved = ar.ReadInt();
    si.MaxExtendedLevel = ar.ReadInt();
    si.MaxStandardLevel = ar.ReadInt();
    if (v >= 14) si.HasHyperThreading = Flag(ar.ReadInt());
    ReadCache(ar, si.L1DataCache, v >= 7, v >= 13);
    ReadCache(ar, si.L1CodeCache, v >= 7, v >= 13);
    ReadCache(ar, si.L2Cache, v >= 7, v >= 13);
    if (v >= 14) ReadCache(ar, si.L3Cache, true, true);
    si.MemoryMB = ar.ReadInt();
    si.HasMMX = Flag(ar.ReadInt());
    si.HasAmdMmxExt = Flag(ar.ReadInt());
    si.Model = ar.ReadInt();
    si.OsBuild = ar.ReadInt();
    si.OsMajor = ar.ReadInt();
    si.OsMinor = ar.ReadInt();
    si.HasSSE2 = Flag(ar.ReadInt());
    if (v >= 15) si.HasSSE3 = Flag(ar.ReadInt());
    si.HasSSE = Flag(ar.ReadInt());
    si.Stepping = ar.ReadInt();
    si.HasTSC = Flag(ar.ReadInt());
    si.CpuType = ar.ReadInt();
    si.CpuName = ar.ReadString();
    si.OsName = ar.ReadString();
    si.Vendor = ar.ReadString();
    if (v >= 14) {
        for (int32_t& d : si.Descriptors) d = ar.ReadInt();
    }
    e.Comment = ar.ReadString();
    e.Date = ar.ReadString();
    if (v <= 5) ar.ReadString();  // a text these versions stored and nothing reads
    // Must come before the loop, which would otherwise write past the frame table. A negative
    // count passes and reads no frame times.
    if (e.FramesRendered > kMaxFrames) throw FrameCountError{};
    for (int32_t i = 0; i < e.FramesRendered; ++i) {
        e.FrameTimes[static_cast<size_t>(i)] = ar.ReadFloat();
    }
}

// Brings an entry from an older file up to date. False means that its frame rates could not be
// calculated, and ReadFile then skips it. Versions 3 to 13 set m_bConverted, which makes Load save
// the file in the current format; versions 14 and 15 leave it unset.
bool CDatabase::ConvertDatabase(CBenchEntry& entry, int version) {
    if (version <= 10 && !entry.CalcFrameRates()) return false;
    if (version <= 12) {
        for (CCacheInfo* cache : {&entry.SystemInfo.L1DataCache, &entry.SystemInfo.L1CodeCache,
                                  &entry.SystemInfo.L2Cache}) {
            // In these versions a cache size of -1 becomes 0.
            if (cache->Size == -1) cache->Size = 0;
        }
        m_bConverted = true;
    } else if (version == 13) {
        m_bConverted = true;
    }
    return true;
}

// Reads a whole file into the list and returns what happened instead of reporting it. Entries
// accepted before an error stay in the list, so a file cut off in its fourth entry still yields
// the first three.
CDatabase::ReadOutcome CDatabase::ReadFile(std::string_view bytes) {
    ReadOutcome outcome;
    CArchiveReader ar(bytes);
    try {
        m_strVersion = ReadVersionText(ar);
        if (!IsDatabaseVersionText(m_strVersion)) {
            outcome.notDatabase = true;
            outcome.reasonId = kStrNotADatabase;
            return outcome;
        }
        int32_t count = ar.ReadInt();
        m_bConverted = false;
        m_nUpdated = 0;
        int version = DatabaseVersion(m_strVersion);
        if (version < 0) {
            outcome.unsupported = true;
            outcome.reasonId = kStrUnsupportedVersion;
            return outcome;
        }
        // Noted before the loop so that a message can show how far the reading got, such as "3/5".
        outcome.announced = count;
        if (count < 0) {
            outcome.reasonId = kStrCountOutOfRange;
            return outcome;
        }
        CBenchEntry work;
        for (int32_t i = 0; i < count; ++i) {
            ReadEntry(ar, version, work);
            // Counts an entry once it is read completely, including those the conversion then
            // skips.
            ++outcome.read;
            if (!ConvertDatabase(work, version)) {
                ++outcome.skipped;
                continue;
            }
            if (CSystemAnalyse::ApplyProcessorRules(work.SystemInfo)) m_nUpdated = 1;
            // Counted here and not from AddEntry's result, because false from AddEntry can also
            // mean a duplicate.
            if (Count() >= kMaxDatabaseEntries) ++outcome.notTaken;
            AddEntry(work);
        }
    } catch (const ArchiveError& error) {
        outcome.reasonId = error.kind() == ArchiveError::Kind::StringTooLong ? kStrStringTooLong
                                                                             : kStrFileEndsEarly;
    } catch (const FrameCountError&) {
        outcome.reasonId = kStrFrameCountOutOfRange;
    }
    return outcome;
}

// Joins the parts of the outcome into one message. A file that breaks off after 3 of 5 entries
// gives "file ends before all entries were read (path), 3/5", followed by the skipped and untaken
// counts when above 0, and then the backup note.
void CDatabase::ReportOutcome(const ReadOutcome& o, const std::string& path,
                              const std::string& backupNote) {
    std::string text;
    if (o.notDatabase) {
        text = LoadString(o.reasonId) + " (" + path + "), " + LoadString(kStrNoEntriesRead);
    } else if (o.reasonId != 0) {
        text = LoadString(o.reasonId) + " (" + path + ")";
        // Both of these cases end before the first entry, so a count of entries read would say
        // nothing.
        if (!o.unsupported && o.reasonId != kStrCountOutOfRange) {
            text += ", " + FormatInt(o.read) + "/" + FormatInt(o.announced);
        }
    } else {
        text = path;
    }
    if (o.skipped > 0) text += ", " + LoadString(kStrEntriesSkipped) + " " + FormatInt(o.skipped);
    if (o.notTaken > 0) {
        text += ", " + LoadString(kStrEntriesNotTaken) + " " + FormatInt(o.notTaken);
    }
    if (!backupNote.empty()) text += ", " + backupNote;
    CInfo(CInfo::kDatabase, text).Report();
}

void CDatabase::Load() {
    const std::string path = DisplayPath(kDatabaseFile);
    // While this is set, AddEntry neither marks entries as new nor the database as modified.
    m_bLoading = true;
    m_bInFileOperation = true;
    m_bLimitReported = false;
    // Clears both flags on every way out of Load, including an exception.
    struct Done {
        CDatabase* db;
        ~Done() {
            db->m_bLoading = false;
            db->m_bInFileOperation = false;
        }
    } done{this};

    if (!tnfs::Exists(kDatabaseFile)) {
        // A missing file is reported but not protected, since there is nothing to lose; the next
        // Save may create it.
        CInfo(CInfo::kRead, path).Report();
        return;
    }
    std::string reason;
    auto bytes = tnfs::ReadWholeFile(kDatabaseFile, kMaxFileBytes, reason);
    if (!bytes) {
        // Unreadable or too large: whatever it holds must survive the exit save.
        m_bProtectFile = true;
        m_strProtectReason = ReadFailureReason(kDatabaseFile, kMaxFileBytes, reason);
        CInfo(CInfo::kRead, PathWithReason(path, m_strProtectReason)).Report();
        return;
    }
    ReadOutcome outcome = ReadFile(*bytes);
    // Skipped and untaken entries count as damage too: they are not in the list, so the next save
    // would drop them from the file.
    bool damaged = outcome.reasonId != 0 || outcome.skipped > 0 || outcome.notTaken > 0;
    if (damaged) {
        std::string note;
        std::string backupReason;
        // Copies the bytes as they were read, before any save can replace the file. Only when the
        // copy fails is the file itself locked against saving.
        if (tnfs::WriteWholeFile(kDatabaseBackupFile, *bytes, backupReason)) {
            note = LoadString(kStrKeptCopy) + " " + DisplayPath(kDatabaseBackupFile);
        } else {
            m_bProtectFile = true;
            m_strProtectReason = LoadString(kStrBackupFailed) + " " + backupReason;
            note = LoadString(kStrBackupFailed) + " " + PathWithReason(path, backupReason);
        }
        ReportOutcome(outcome, path, note);
        return;
    }
    // Reached only when every entry was taken over, so rewriting the file in the new format loses
    // none.
    if (m_bConverted && Count() != 0) {
        Save();
        std::string current = kDatabaseVersionText;
        // Cuts off "Database-File ", so "Database-File V1.09" is shown as "V1.09".
        std::string old = m_strVersion.size() > kVersionNameLength
                              ? m_strVersion.substr(kVersionNameLength)
                              : std::string();
        Prompts().ShowMessage(LoadString(kStrConverted) + "  (" + old + "-->" +
                                  current.substr(kVersionNameLength) + ").",
                              PromptIcon::Information);
    }
    if (m_nUpdated != 0 && Count() != 0) {
        Save();
        Prompts().ShowMessage(LoadString(kStrDatabaseUpdated), PromptIcon::Information);
    }
}

std::string CDatabase::Serialize() const {
    CArchiveWriter ar;
    size_t size = 64;
    for (const CBenchEntry& e : m_Entries) {
        // An estimate for the reservation, not the exact length: an entry with a 10-byte comment
        // and 1000 frames counts as 1600 + 10 + 4000 = 5610 bytes.
        size += 1600 + e.Comment.size() + 4 * static_cast<size_t>(std::max(e.FramesRendered, 0));
    }
    ar.Reserve(size);
    // Version text, count, entries: the order in which ReadFile takes them.
    ar.WriteString(kDatabaseVersionText);
    ar.WriteInt(Count());
    for (const CBenchEntry& entry : m_Entries) WriteEntry(ar, entry);
    return ar.TakeBytes();
}

bool CDatabase::Save() {
    const std::string path = DisplayPath(kDatabaseFile);
    // Comes before anything is written. Once Load has set the flag, Save reports the stored reason
    // and returns false.
    if (m_bProtectFile) {
        CInfo(CInfo::kWrite, PathWithReason(path, m_strProtectReason)).Report();
        return false;
    }
    tnfs::MakeFolder(kDatabaseFolder);
    std::string reason;
    if (!tnfs::WriteWholeFile(kDatabaseFile, Serialize(), reason)) {
        CInfo(CInfo::kWrite, PathWithReason(DisplayPath(kDatabaseFile), reason)).Report();
        return false;
    }
    // Cleared only after the write succeeded, so a failed save leaves the changes marked as
    // unsaved.
    m_bModified = false;
    return true;
}

// Adds the entries of a file image to those already held and returns how many came in. It does not
// save. m_bLoading stays false, so AddEntry marks each one as new and the database as modified.
int32_t CDatabase::ImportBytes(std::string_view bytes, const std::string& displayName,
                               bool importDuplicates) {
    // Makes AddEntry look for duplicates and count what it takes. Accepted entries are in the list
    // at once, so a repeat within the same file is found as well.
    m_bCheckDuplicates = true;
    m_bImportDuplicates = importDuplicates;
    m_bInFileOperation = true;
    m_bLimitReported = false;
    m_nImported = 0;
    ReadOutcome outcome = ReadFile(bytes);
    m_bCheckDuplicates = false;
    m_bInFileOperation = false;
    if (outcome.reasonId != 0 || outcome.skipped > 0 || outcome.notTaken > 0) {
        ReportOutcome(outcome, displayName, std::string());
    }
    return m_nImported;
}

int32_t CDatabase::Import(std::string_view name, bool importDuplicates) {
    const std::string path = DisplayPath(name);
    m_nImported = 0;
    if (!tnfs::Exists(name)) {
        CInfo(CInfo::kRead, path).Report();
        return 0;
    }
    std::string reason;
    auto bytes = tnfs::ReadWholeFile(name, kMaxFileBytes, reason);
    if (!bytes) {
        CInfo(CInfo::kRead, PathWithReason(path, ReadFailureReason(name, kMaxFileBytes, reason)))
            .Report();
        return 0;
    }
    return ImportBytes(*bytes, path, importDuplicates);
}

// Stores a copy of the result under a free id. False means that the list is full or, during an
// import, that an equal entry exists and duplicates are not wanted. Outside an import there is no
// duplicate test, which is why OnAdd makes its own.
bool CDatabase::AddEntry(const CBenchEntry& result) {
    if (Count() >= kMaxDatabaseEntries) {
        // One file raises the limit once, not once per entry.
        if (!(m_bInFileOperation && m_bLimitReported)) {
            CInfo(CInfo::kDatabase, LoadString(kStrMaxEntries)).Report();
        }
        m_bLimitReported = true;
        return false;
    }
    if (m_bCheckDuplicates) {
        bool duplicate = FindEntry(&result, 0) != -1 && !m_bImportDuplicates;
        if (duplicate) return false;
        ++m_nImported;
    }
    CBenchEntry& node = AppendEntry();
    node.IsNew = !m_bLoading;
    if (!m_bLoading) m_bModified = true;
    node.CopyData(result);
    // Set after the copy, so the entry gets a free id whatever the source carried.
    node.ID = NextFreeID();
    m_UsedIDs[static_cast<size_t>(node.ID - kFirstEntryID)] = true;
    return true;
}

// Adds an empty entry at the end. The reference points into the list, so use it before the list
// changes again.
CBenchEntry& CDatabase::AppendEntry() {
    if (Count() >= kMaxDatabaseEntries) throw CError(1, "CDatabase::AppendEntry #02");
    m_Entries.emplace_back();
    AdjustIndexEntrys();
    return m_Entries.back();
}

// Keeps each entry's Index equal to its position; needed after every append and removal.
void CDatabase::AdjustIndexEntrys() {
    for (size_t i = 0; i < m_Entries.size(); ++i) m_Entries[i].Index = static_cast<int32_t>(i);
}

void CDatabase::RemDatabaseEntry(int32_t index) {
    if (index < 0 || index >= Count()) throw CError(1, "CDatabase::RemDatabaseEntry");
    int32_t id = m_Entries[static_cast<size_t>(index)].ID;
    // The range test keeps an entry with an odd id from writing outside m_UsedIDs. A freed id can
    // be given out again.
    if (id >= kFirstEntryID && id - kFirstEntryID <= kMaxDatabaseEntries) {
        m_UsedIDs[static_cast<size_t>(id - kFirstEntryID)] = false;
    }
    m_Entries.erase(m_Entries.begin() + index);
    AdjustIndexEntrys();
    m_bModified = true;
}

void CDatabase::RemoveAll() {
    // Goes from the back, so the positions still to be removed don't shift.
    for (int32_t i = Count() - 1; i >= 0; --i) RemDatabaseEntry(i);
}

// Throws instead of returning null, so callers that are unsure of an id ask IDExists first, as
// SetBenchData does.
CBenchEntry* CDatabase::GetEntryPtrByID(int32_t id) {
    for (CBenchEntry& entry : m_Entries) {
        if (entry.ID == id) return &entry;
    }
    throw CError(1, "CDatabase::GetEntryPtrByID #02");
}

CBenchEntry* CDatabase::GetEntryPtrByIndex(int32_t index) {
    if (index < 0 || index >= Count()) throw CError(1, "CDatabase::GetEntryPtrByIndex #02");
    return &m_Entries[static_cast<size_t>(index)];
}

// Fills out in either case; the result only tells whether the entry passes the filter.
bool CDatabase::GetEntryByID(int32_t id, CBenchEntry& out) {
    out.CopyData(*GetEntryPtrByID(id));
    return MatchesFilter(out);
}

bool CDatabase::GetEntryByIndex(int32_t index, CBenchEntry& out) {
    out.CopyData(*GetEntryPtrByIndex(index));
    return MatchesFilter(out);
}

void CDatabase::SetEntryByID(int32_t id, const CBenchEntry& record) {
    GetEntryPtrByID(id)->CopyData(record);
}

bool CDatabase::MatchesFilter(const CBenchEntry& record) const {
    // With the filter off every entry matches; otherwise all settings must equal the stored ones.
    return !m_bFilter || m_FilterSettings == record.Settings;
}

// Returns the position of the first equal entry from start on, or -1. A negative start counts as
// 0, and a null record finds nothing.
int32_t CDatabase::FindEntry(const CBenchEntry* record, int32_t start) const {
    if (!record || start >= Count()) return -1;
    for (int32_t i = std::max(start, 0); i < Count(); ++i) {
        if (m_Entries[static_cast<size_t>(i)] == *record) return i;
    }
    return -1;
}

bool CDatabase::IDExists(int32_t id) const {
    // Rejects ids outside the table before it is indexed. The upper bound itself is valid because
    // of the extra slot.
    if (id < kFirstEntryID || id - kFirstEntryID > kMaxDatabaseEntries) return false;
    return m_UsedIDs[static_cast<size_t>(id - kFirstEntryID)];
}

// Takes the lowest free id. When the second of three entries is removed, the next one added gets
// its id, so an id kept from before may then name another entry.
int32_t CDatabase::NextFreeID() const {
    for (size_t i = 0; i < m_UsedIDs.size(); ++i) {
        if (!m_UsedIDs[i]) return kFirstEntryID + static_cast<int32_t>(i);
    }
    // Unreachable while the list holds at most 999 entries.
    throw CError(1, "CDatabase::NextFreeID");
}

// Keeps the first of each group of equal entries and returns how many went. For A B A C B it marks
// positions 2 and 4, returns 2 and leaves A B C.
int32_t CDatabase::RemoveDuplicates() {
    const size_t n = m_Entries.size();
    if (n < 2) return 0;
    std::vector<uint64_t> hashes(n);
    for (size_t i = 0; i < n; ++i) hashes[i] = DuplicateHash(m_Entries[i]);
    std::vector<bool> drop(n, false);
    int32_t removed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (drop[i]) continue;
        for (size_t j = i + 1; j < n; ++j) {
            // The cheap hash test rules out most pairs. Different entries can share a hash, so the
            // full comparison still decides.
            if (!drop[j] && hashes[j] == hashes[i] && m_Entries[j] == m_Entries[i]) {
                drop[j] = true;
                ++removed;
            }
        }
    }
    // Removes from the back, because each removal shifts the later positions and drop holds the
    // old ones.
    for (size_t i = n; i-- > 0;) {
        if (drop[i]) RemDatabaseEntry(static_cast<int32_t>(i));
    }
    return removed;
}

}  // namespace browser
