#pragma once
// The "Settings" tab: the quality settings each run was made with.

#include "ReportListPage.h"

namespace browser {

class CSettingsPage : public CReportListPage {
  public:
    CSettingsPage(bool yourData, QWidget* parent);

  protected:
    void InitItems() override;
};

}  // namespace browser
