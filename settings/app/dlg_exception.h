// TDlgException: what the application-wide error handler shows for every error no
// code handled, with a button that sends an error report by mail.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "settings/app/common_form.h"
#include "settings/services/error_report.h"
#include "settings/services/exception_info.h"

namespace kestrine::settings {

class TDlgException : public TCommonForm {
  public:
    TDlgException(QWidget* owner, TExceptionInfo error);

    // The report the Feedback button sends: this computer's facts and the error's.
    ReportFacts ReportOf() const;
    // The whole mailto: address of the report.
    std::string ReportAddress() const;

    QLabel* Image;
    QLabel* Title;
    QLabel* Text;
    QPushButton* OK;
    QPushButton* Feedback;

  private:
    void FeedbackClick();
    TExceptionInfo error_;
};

}  // namespace kestrine::settings
