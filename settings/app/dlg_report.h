// TDlgReport: the feedback dialog of the help menu; the chosen topic becomes the
// subject of a mail to the feedback address.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "settings/app/common_form.h"
#include "settings/services/error_report.h"

namespace kestrine::settings {

class TDlgReport : public TCommonForm {
  public:
    explicit TDlgReport(QWidget* owner);

    // Modal; on confirmation the mail is handed to the desktop. True when confirmed.
    bool Execute();
    // The topic the radio buttons choose and its address.
    FeedbackTopic Topic() const;
    std::string Address() const;

    QLabel* Title;
    QRadioButton* ChoiceOpinion;
    QLabel* TxtOpinion;
    QRadioButton* ChoiceError;
    QLabel* TxtError;
    QRadioButton* ChoiceHelp;
    QLabel* TxtHelp;
    QRadioButton* ChoiceIdeas;
    QLabel* TxtIdeas;
    QRadioButton* ChoiceOther;
    QLabel* TxtOther;
    QPushButton* Next;
    QPushButton* Cancel;
};

// Creates the dialog, runs it, frees it.
void RunReportDialog(QWidget* owner);

}  // namespace kestrine::settings
