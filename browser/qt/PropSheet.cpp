/*
 * Builds the five tabs and passes every pair and every redraw on to them, keeping no pair itself,
 * so a SetData without the UpdatePages after it can leave old texts on the screen.
 */
#include "PropSheet.h"

#include "DetailsPage.h"
#include "ResultsPage.h"
#include "SettingsPage.h"
#include "SystemPage.h"
#include "TimelinePage.h"

namespace browser {

CPropSheet::CPropSheet(bool yourData, QWidget* parent) : QTabWidget(parent) {
    m_pResults = new CResultsPage(yourData, this);
    m_pSettings = new CSettingsPage(yourData, this);
    m_pDetails = new CDetailsPage(yourData, this);
    m_pSystem = new CSystemPage(yourData, this);
    m_pTimeline = new CTimelinePage(this);
    // Tabs stand in the order of these calls, not of creation, so the timeline, made last, has
    // index 1.
    addTab(m_pResults, "Results");
    addTab(m_pTimeline, "Timeline");
    addTab(m_pSettings, "Settings");
    addTab(m_pDetails, "Details");
    addTab(m_pSystem, "System");
}

void CPropSheet::SetData(const ComparisonPair& pair) {
    m_pResults->SetData(pair);
    m_pSettings->SetData(pair);
    m_pDetails->SetData(pair);
    m_pSystem->SetData(pair);
    m_pTimeline->SetData(pair);
}

void CPropSheet::UpdatePages() {
    m_pResults->UpdatePage();
    m_pSettings->UpdatePage();
    m_pDetails->UpdatePage();
    m_pSystem->UpdatePage();
    m_pTimeline->UpdatePage();
}

}  // namespace browser
