#pragma once
// The main dialog's non-visual part: it owns the system analysis, the results
// database and Your System, keeps the comparison pair of base and reference
// entry, offers a new log result to the database at start-up and carries the
// database commands. The dialog shows what this holds and forwards its
// buttons here.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BenchEntry.h"
#include "Database.h"
#include "PageTexts.h"
#include "SystemAnalyse.h"
#include "YourSystem.h"

namespace browser {

// The command-line switch the launcher passes after a benchmark run; it is
// stored but changes nothing.
bool IsOpt1(std::string_view argument);

class CBrowserSession {
  public:
    // The probe (not owned) serves the system analysis; null uses the host.
    explicit CBrowserSession(CSystemProbe* probe = nullptr);

    // Loads the database, analyses the machine, reads the log, sets up the
    // pair and, with a new result, asks for its comment and adds it.
    void Start();
    void SetBenchData();
    void OnAdd();

    // Enabled states of "Remove Duplicate" and "Clear Database".
    bool RemoveDuplicateEnabled() const { return m_pDatabase->Count() >= 2; }
    bool ClearDatabaseEnabled() const { return m_pDatabase->Count() >= 1; }

    // Imports a database file and tells how many entries came in.
    int32_t OnImportDatabase(std::string_view name);
    int32_t OnImportBytes(std::string_view bytes, const std::string& displayName);
    // Removes duplicates and tells how many went; the list then validates
    // its selection.
    int32_t OnRemoveDuplicate();
    // Asks "Are you sure ?"; true when every entry was removed.
    bool OnClearDatabase();
    void OnSelectionChanged(int32_t baseID, int32_t refID);
    // Saves the database on every exit, changed or not.
    bool OnExit();

    ComparisonPair Pair() const;
    // The painted score of the base and the reference's score field.
    std::string ScoreText() const;
    int32_t RefScore() const;

    CSystemAnalyse& SystemAnalyse() { return *m_pSystemAnalyse; }
    CDatabase& Database() { return *m_pDatabase; }
    CYourSystem& YourSystem() { return *m_pYourSystem; }

    bool m_bYourData = false;
    bool m_bOpt1 = false;
    int32_t m_nRefID = -1;
    int32_t m_nBaseID = 0;
    bool m_bImportDuplicate = false;
    CBenchEntry m_BaseEntry;
    CBenchEntry m_RefEntry;

  private:
    std::unique_ptr<CSystemAnalyse> m_pSystemAnalyse;
    std::unique_ptr<CDatabase> m_pDatabase;
    std::unique_ptr<CYourSystem> m_pYourSystem;
};

}  // namespace browser
