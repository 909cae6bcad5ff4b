/*
 * Asks for one of five feedback topics and opens a mail for it. The constructor stacks the topics
 * as pairs of radio button and description, checks the first and translates the window. After
 * Next, Execute reads the topic from the buttons, combines it with the feedback address and hands
 * the result over for mailing; Cancel sends nothing.
 */
#include "settings/app/dlg_report.h"

#include <QFont>

#include "settings/app/mail_handover.h"
#include "settings/app/translate_form.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {

TDlgReport::TDlgReport(QWidget* owner)
    : TCommonForm(owner, QStringLiteral("TDlgReport"), BorderKind::Dialog) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(500, 415);

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setGeometry(10, 10, 480, 30);
    Title->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Verdana"));
    titleFont.setPixelSize(16);
    Title->setFont(titleFont);

    // The design texts are the parts' own names; the language file brings the real ones.
    int y = 50;
    // Creates one topic and stores both widgets through the references. A pair takes 59 pixels and
    // y moves on by 64, so the five start at 50, 114, 178, 242 and 306; the last ends at 365,
    // above the buttons at 380.
    auto topic = [&](QRadioButton*& choice, QLabel*& text, const QString& choiceName,
                     const QString& textName) {
        choice = new QRadioButton(choiceName, this);
        choice->setObjectName(choiceName);
        choice->setGeometry(20, y, 460, 20);
        QFont bold = choice->font();
        bold.setBold(true);
        choice->setFont(bold);
        text = new QLabel(textName, this);
        text->setObjectName(textName);
        text->setGeometry(40, y + 21, 440, 38);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        y += 64;
    };
    topic(ChoiceOpinion, TxtOpinion, QStringLiteral("ChoiceOpinion"), QStringLiteral("TxtOpinion"));
    topic(ChoiceError, TxtError, QStringLiteral("ChoiceError"), QStringLiteral("TxtError"));
    topic(ChoiceHelp, TxtHelp, QStringLiteral("ChoiceHelp"), QStringLiteral("TxtHelp"));
    topic(ChoiceIdeas, TxtIdeas, QStringLiteral("ChoiceIdeas"), QStringLiteral("TxtIdeas"));
    topic(ChoiceOther, TxtOther, QStringLiteral("ChoiceOther"), QStringLiteral("TxtOther"));
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // there is exactly one choice at any time.
    ChoiceOpinion->setChecked(true);

    Next = new QPushButton(QStringLiteral("Next"), this);
    Next->setObjectName(QStringLiteral("Next"));
    Next->setGeometry(290, 380, 100, 25);
    Next->setDefault(true);
    QObject::connect(Next, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(395, 380, 100, 25);
    QObject::connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last, when all parts exist and carry their object names and design texts.
    TranslateDialog(this, "DlgReport");
}

FeedbackTopic TDlgReport::Topic() const {
    // ChoiceOther is not passed: one button is always checked, so four false values can only mean
    // the fifth.
    return CheckedTopic(ChoiceOpinion->isChecked(), ChoiceError->isChecked(),
                        ChoiceHelp->isChecked(), ChoiceIdeas->isChecked());
}

std::string TDlgReport::Address() const {
    return FeedbackMailAddress(FeedbackAddress(ProgramSettings(), Languages()), Topic());
}

bool TDlgReport::Execute() {
    if (exec() != QDialog::Accepted) return false;
    // The dialog is closed by now, but its widgets still exist and hold the choice. True reports
    // the confirmation, not that a mail was sent.
    OpenMailAddress(Address());
    return true;
}

void RunReportDialog(QWidget* owner) {
    TDlgReport dialog(owner);
    dialog.Execute();
}

}  // namespace kestrine::settings
