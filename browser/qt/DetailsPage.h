#pragma once
// The "Details" tab: total times and the summed time of each stage of the
// frame pipeline, in milliseconds and as a share of the frame time, with the
// difference and the ratio between the two entries.

#include "ReportListPage.h"

namespace browser {

class CDetailsPage : public CReportListPage {
  public:
    CDetailsPage(bool yourData, QWidget* parent);

  protected:
    void InitItems() override;

  private:
    CDetailsModel m_Details;
};

}  // namespace browser
