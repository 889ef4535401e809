/*
 * Keeps the base and reference entries in step with two ids and runs the database commands behind
 * the dialog. Start() must come first, since it creates the object that OnAdd reads its date from.
 * After that a selection change stores the ids and SetBenchData() fills both entries again from
 * the database or from the log result. An id that the database doesn't know ends in a CError.
 */
#include "BrowserSession.h"

#include "BrowserErrors.h"
#include "BrowserStrings.h"
#include "NumberText.h"

namespace browser {

bool IsOpt1(std::string_view argument) {
    return argument == "-opt1";
}

CBrowserSession::CBrowserSession(CSystemProbe* probe)
    : m_pSystemAnalyse(std::make_unique<CSystemAnalyse>(probe)),
      m_pDatabase(std::make_unique<CDatabase>()) {}

void CBrowserSession::Start() {
    m_pDatabase->Load();
    m_pYourSystem = std::make_unique<CYourSystem>(m_pSystemAnalyse.get());
    m_bYourData = m_pYourSystem->ReadData();
    // Must run before OnAdd: with base id 0 it copies the log result into m_BaseEntry, which is
    // the entry OnAdd stores.
    SetBenchData();
    if (m_bYourData) OnAdd();
}

void CBrowserSession::SetBenchData() {
    // Id 0 stands for the user's own system, so the entry comes from the log result, or is reset
    // when there is none.
    if (m_nBaseID == 0) {
        if (m_bYourData && m_pYourSystem) {
            m_BaseEntry.CopyData(*m_pYourSystem);
        } else {
            m_BaseEntry.Reset();
        }
    } else {
        if (!m_pDatabase->IDExists(m_nBaseID)) throw CError(1, "CMainDLG::SetBenchData #01");
        m_pDatabase->GetEntryByID(m_nBaseID, m_BaseEntry);
    }
    // The filter follows the base entry, so it has to be set again whenever the base changes.
    m_pDatabase->SetFilterSettings(m_BaseEntry.Settings);
    // Reference id -1 means that no reference is chosen.
    if (m_nRefID == -1) {
        m_RefEntry.Reset();
    } else {
        if (!m_pDatabase->IDExists(m_nRefID)) throw CError(1, "CMainDLG::SetBenchData #02");
        m_pDatabase->GetEntryByID(m_nRefID, m_RefEntry);
    }
    m_BaseEntry.FindMinMaxFrames();
    m_RefEntry.FindMinMaxFrames();
}

void CBrowserSession::OnAdd() {
    // The same log is not added twice.
    if (m_pDatabase->FindEntry(&m_BaseEntry, 0) != -1) return;
    std::string prefill = LoadString(kStrDate) + ": " + m_pYourSystem->Date;
    // The text is set before AddEntry, which stores a copy.
    m_BaseEntry.Comment = Prompts().AskComment(prefill, true);
    m_pDatabase->AddEntry(m_BaseEntry);
}

int32_t CBrowserSession::OnImportDatabase(std::string_view name) {
    int32_t n = m_pDatabase->Import(name, m_bImportDuplicate);
    // Shown for 0 as well: "0 Entry(s) imported !". Entries turned away as duplicates or by the
    // size limit are not in the count.
    Prompts().ShowMessage(FormatInt(n) + " " + LoadString(kStrEntriesImported),
                          PromptIcon::Information);
    return n;
}

int32_t CBrowserSession::OnImportBytes(std::string_view bytes, const std::string& displayName) {
    int32_t n = m_pDatabase->ImportBytes(bytes, displayName, m_bImportDuplicate);
    Prompts().ShowMessage(FormatInt(n) + " " + LoadString(kStrEntriesImported),
                          PromptIcon::Information);
    return n;
}

int32_t CBrowserSession::OnRemoveDuplicate() {
    int32_t n = m_pDatabase->RemoveDuplicates();
    Prompts().ShowMessage(FormatInt(n) + " " + LoadString(kStrEntriesRemoved),
                          PromptIcon::Information);
    return n;
}

bool CBrowserSession::OnClearDatabase() {
    if (!Prompts().AskYesNo(LoadString(kStrAreYouSure))) return false;
    m_pDatabase->RemoveAll();
    return true;
}

void CBrowserSession::OnSelectionChanged(int32_t baseID, int32_t refID) {
    m_nBaseID = baseID;
    m_nRefID = refID;
    SetBenchData();
}

bool CBrowserSession::OnExit() {
    return m_pDatabase->Save();
}

ComparisonPair CBrowserSession::Pair() const {
    // Hands out the addresses of the session's own entries; their contents change with the next
    // SetBenchData().
    return {&m_BaseEntry, &m_RefEntry, m_nBaseID, m_nRefID, m_bYourData};
}

std::string CBrowserSession::ScoreText() const {
    return FormatInt(m_BaseEntry.Glintpoints);
}

int32_t CBrowserSession::RefScore() const {
    return m_nRefID == -1 ? 0 : m_RefEntry.Glintpoints;
}

}  // namespace browser
