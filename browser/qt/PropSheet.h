#pragma once
// The property sheet in the lower half of the main dialog: five tabs that
// compare the base entry with the reference entry.

#include <QTabWidget>

#include "PageTexts.h"

namespace browser {

class CResultsPage;
class CSettingsPage;
class CDetailsPage;
class CSystemPage;
class CTimelinePage;

class CPropSheet : public QTabWidget {
  public:
    CPropSheet(bool yourData, QWidget* parent);

    // Hands the comparison pair to every page; UpdatePages redraws them.
    void SetData(const ComparisonPair& pair);
    void UpdatePages();

    CResultsPage* ResultsPage() const { return m_pResults; }
    CSettingsPage* SettingsPage() const { return m_pSettings; }
    CDetailsPage* DetailsPage() const { return m_pDetails; }
    CSystemPage* SystemPage() const { return m_pSystem; }
    CTimelinePage* TimelinePage() const { return m_pTimeline; }

  private:
    CResultsPage* m_pResults;
    CSettingsPage* m_pSettings;
    CDetailsPage* m_pDetails;
    CSystemPage* m_pSystem;
    CTimelinePage* m_pTimeline;
};

}  // namespace browser
