#pragma once
// The "System" tab: the machine each run was made on.

#include "ReportListPage.h"

namespace browser {

class CSystemPage : public CReportListPage {
  public:
    CSystemPage(bool yourData, QWidget* parent);

  protected:
    void InitItems() override;
};

}  // namespace browser
