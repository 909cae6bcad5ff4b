// The shared answer to modal windows: what it does when the window it waits for comes
// late, never comes, or its answer itself waits.
#include "tests/support/modal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

namespace kestrine::test {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "modal-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

QDialog* Named(QDialog& dialog, const char* name) {
    dialog.setObjectName(QString::fromLatin1(name));
    return &dialog;
}

TEST(Modal, AnotherWindowFirstIsLeftAloneUntilTheExpectedOneComes) {
    App();
    QDialog expected;
    Named(expected, "Expected");
    QMessageBox stray;
    stray.setObjectName(QStringLiteral("Stray"));
    OnNextModal(QStringLiteral("Expected"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    // The stray window goes away by itself; then the expected one is answered.
    QTimer::singleShot(100, &stray, [&stray] { stray.done(7); });
    EXPECT_EQ(stray.exec(), 7);
    EXPECT_EQ(expected.exec(), QDialog::Accepted);
}

TEST(Modal, AnExpectedWindowThatNeverComesClosesWhatIsOpenAndFails) {
    App();
    QMessageBox stray;
    stray.setObjectName(QStringLiteral("Stray"));
    QElapsedTimer clock;
    clock.start();
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            OnNextModal(
                QStringLiteral("TDlgNever"), [](QWidget*) {}, 200ms);
            result = stray.exec();
        },
        "no modal window of kind TDlgNever within 200 ms; other modal windows shown: "
        "QMessageBox 'Stray'");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(Modal, AnAnswerMayArmTheNextAndWaitForItsWindow) {
    App();
    QDialog outer;
    QDialog inner;
    Named(outer, "Outer");
    Named(inner, "Inner");
    int innerResult = -1;
    OnNextModal(QStringLiteral("Outer"), [&](QWidget* w) {
        OnNextModal(QStringLiteral("Inner"),
                    [](QWidget* i) { static_cast<QDialog*>(i)->accept(); });
        innerResult = inner.exec();
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(innerResult, QDialog::Accepted);
}

TEST(Modal, AnAnswerStuckInAWindowNobodyAnswersIsEndedAtItsDeadline) {
    App();
    QDialog outer;
    QDialog inner;
    Named(outer, "Outer");
    Named(inner, "Inner");
    int results[2] = {-1, -1};
    EXPECT_NONFATAL_FAILURE(
        {
            OnNextModal(
                QStringLiteral("Outer"), [&](QWidget*) { results[1] = inner.exec(); }, 300ms);
            results[0] = outer.exec();
        },
        "the answer to the modal window of kind Outer had not returned after 300 ms");
    EXPECT_EQ(results[0], QDialog::Rejected);
    EXPECT_EQ(results[1], QDialog::Rejected);
}

}  // namespace
}  // namespace kestrine::test
