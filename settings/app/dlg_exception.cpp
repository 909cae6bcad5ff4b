/*
 * Builds a fixed-size window around one error and turns that error into a mail report. The
 * constructor moves the error into error_, lays out the parts, translates them and then composes
 * the visible text. The same error_ later feeds the report: ReportOf gathers the facts,
 * ReportAddress puts their lines into an address, and the Feedback button hands that address over
 * for mailing.
 */
#include "settings/app/dlg_exception.h"

#include <QFont>
#include <QMessageBox>
#include <QPixmap>

#include "settings/app/mail_handover.h"
#include "settings/app/page_statistics.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/translate_form.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings {

TDlgException::TDlgException(QWidget* owner, TExceptionInfo error)
    : TCommonForm(owner, QStringLiteral("TDlgException"), BorderKind::Dialog),
      error_(std::move(error)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetClientSize(500, 150);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(10, 10, 130, 130);
    Image->setPixmap(QPixmap(QStringLiteral(":/settings/images/bug.png")));

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    ShowPlainText(Title);
    Title->setGeometry(150, 8, 340, 26);
    Title->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(16);
    font.setBold(true);
    Title->setFont(font);

    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    ShowPlainText(Text);
    Text->setGeometry(150, 38, 340, 70);
    Text->setWordWrap(true);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Feedback = new QPushButton(this);
    Feedback->setObjectName(QStringLiteral("Feedback"));
    Feedback->setGeometry(284, 115, 100, 25);
    // The report goes out before the dialog closes with QMessageBox::Yes. OK closes with
    // QDialog::Accepted instead, so whoever runs the dialog can tell the two buttons apart by the
    // result.
    QObject::connect(Feedback, &QPushButton::clicked, this, [this] {
        FeedbackClick();
        done(QMessageBox::Yes);
    });

    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(390, 115, 100, 25);
    OK->setDefault(true);
    QObject::connect(OK, &QPushButton::clicked, this, &QDialog::accept);

    OK->setFocus();
    TranslateDialog(this, "DlgException");
    // Title and Text mix translated words with data known only at run time, so they are composed
    // here. Class EFoo with message "no file" gives two lines, each a translated label, a colon
    // and the value.
    Title->setText(QStringLiteral("Kestrine UI - ") + QText("ErrorHappened"));
    Text->setText(QText("ErrorClass") + QStringLiteral(": ") +
                  QString::fromStdString(error_.className) + QLatin1Char('\n') +
                  QText("ErrorDesc") + QStringLiteral(": ") +
                  QString::fromStdString(error_.message));
}

ReportFacts TDlgException::ReportOf() const {
    // The general facts come first, and the screen and error fields are then set on top of them.
    ReportFacts facts = CollectReportFacts(Languages());
    const ScreenFacts screen = PrimaryScreenFacts();
    facts.screenWidth = screen.width;
    facts.screenHeight = screen.height;
    facts.errorClass = error_.className;
    facts.errorMessage = error_.message;
    // With no recorded action, lastAction keeps whatever CollectReportFacts left in it.
    if (!LastAction().empty()) facts.lastAction = LastAction();
    return facts;
}

std::string TDlgException::ReportAddress() const {
    return ErrorReportAddress(FeedbackAddress(ProgramSettings(), Languages()),
                              ErrorReportLines(ReportOf()));
}

void TDlgException::FeedbackClick() {
    OpenMailAddress(ReportAddress());
}

}  // namespace kestrine::settings
