// The statistics page and the dialogs on the offscreen platform: their controls,
// texts from both language files, the live theme and its Cancel, colours through
// the pickers, and what each hands to the desktop's mail handler.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>

#include "common/settings_schema.h"
#include "languages/default_language.h"
#include "settings/app/dlg_color.h"
#include "settings/app/dlg_exception.h"
#include "settings/app/dlg_languages.h"
#include "settings/app/dlg_report.h"
#include "settings/app/dlg_theme.h"
#include "settings/app/mail_handover.h"
#include "settings/app/page_statistics.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/view_theme.h"
#include "settings/services/exception_info.h"
#include "settings/services/language_service.h"
#include "tests/settings_app/rig.h"
#include "tests/support/modal.h"

namespace kestrine::settings {
namespace {

using kestrine::test::OnNextModal;
using test::UseLanguage;
using test::WindowRig;

// Records what would have gone to the mail handler.
struct MailBox {
    // Holds the URLs in the order they were opened; nothing empties it within a test, so the
    // counts checked below are cumulative.
    std::vector<QUrl> sent;
    MailBox() {
        // The opener captures this, so it must not outlive the object. Returning true reports the
        // URL as opened without starting a mail program.
        SetUrlOpener([this](const QUrl& url) {
            sent.push_back(url);
            return true;
        });
    }
    // Takes the opener away again; otherwise the next URL opened by a later test would be pushed
    // into a vector that is gone.
    ~MailBox() { SetUrlOpener(nullptr); }
};

// Sections are the top-level rows of the tree, and the section's index is the parent of the cell,
// so row and column count inside that section. A cell without data reads as an empty string.
QString Cell(const QAbstractItemModel& model, int section, int row, int column) {
    return model.index(row, column, model.index(section, 0)).data().toString();
}

// Follows the page through its life: not built when the window opens, built on the first visit,
// refreshed by its timer while visible, stopped when another page is shown and started again on
// return. The last part checks which column widths end up in the window's state.
TEST(StatisticsPage, BuiltOnTheFirstVisitRefreshedOnlyWhileShown) {
    UseLanguage("English.lng");
    WindowRig rig;
    // 3661000 ms is 1 h 1 min 1 s, which row 0 shows as hours and minutes only. Spread over the 2
    // changes it gives 1830500 ms, and row 5 shows that as 30 minutes 30 seconds.
    rig.access.WriteSettingString("", "WorkTime", "3661000");
    rig.access.WriteSettingInteger("", "ChangesCount", 2);
    TMain& window = rig.Open();
    TPageStatistics* page = window.pageStatistics();
    // Opening the window creates the page object but leaves its model empty; the action triggered
    // next is what builds it.
    EXPECT_FALSE(page->Model().Built());
    window.Action(ActStatistic)->trigger();
    ASSERT_TRUE(page->Model().Built());
    // From here on the tester watches the signals and indexes of the model, and Fatal ends the run
    // at the first breach of Qt's model rules. It has to be attached before the refreshes below to
    // see them.
    QAbstractItemModelTester tester(&page->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A reference to the live model, not a snapshot: the checks after RefreshStatistics read the
    // new values through it.
    const QAbstractItemModel& model = page->Model();
    ASSERT_EQ(model.rowCount(), kStatSectionCount);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("General"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
    EXPECT_EQ(Cell(model, kStatApplication, 1, 1), QStringLiteral("The engine is not running"));
    // The unit words come from the loaded language, so the expected strings are put together from
    // them. Each unit is followed by a blank, also the last one.
    const QString hours = QText("Hours"), minutes = QText("Minutes"), seconds = QText("Seconds");
    EXPECT_EQ(Cell(model, kStatApplication, 0, 1),
              QStringLiteral("01 ") + hours + QStringLiteral(" 01 ") + minutes + QLatin1Char(' '));
    EXPECT_EQ(
        Cell(model, kStatApplication, 5, 1),
        QStringLiteral("30 ") + minutes + QStringLiteral(" 30 ") + seconds + QLatin1Char(' '));
    // Processes and drives depend on the machine running the test, so only their presence can be
    // checked, not a number.
    EXPECT_GT(model.rowCount(model.index(kStatProcesses, 0)), 0);
    EXPECT_GT(model.rowCount(model.index(kStatDrives, 0)), 0);
    // Drives go one level deeper than the other cells read here: section, then drive, then its
    // detail rows. The index is taken once and used for both the row count and the expanded state.
    const QModelIndex drive = model.index(0, 0, model.index(kStatDrives, 0));
    EXPECT_EQ(model.rowCount(drive), kDriveDetailRows);
    EXPECT_TRUE(page->Statistic->isExpanded(drive));
    EXPECT_TRUE(page->TimerStat->isActive());
    EXPECT_EQ(page->TimerStat->interval(), 500);
    EXPECT_TRUE(page->Statistic->currentIndex().isValid());
    EXPECT_EQ(page->Statistic->header()->sectionSize(0), 250);

    // The engine answers: its run time, and no more "not running".
    rig.engine->status = platform::SendStatus::Answered;
    // Called directly, so the check does not have to wait for the timer's next tick.
    page->RefreshStatistics();
    EXPECT_EQ(Cell(model, kStatApplication, 1, 1), QString());  // 1 ms reads as nothing
    EXPECT_EQ(rig.engine->sent.back().message, protocol::WM_ENGINE_UPTIME);

    // The number of messages sent so far. It must stand still while the page is hidden and grow
    // once the page is back.
    const std::size_t asked = rig.engine->sent.size();
    window.Action(ActSettingsWall)->trigger();
    EXPECT_FALSE(page->TimerStat->isActive());
    // 1200 ms is room for two ticks of the 500 ms timer, so one that kept running would have asked
    // the engine by now.
    QTest::qWait(1200);
    EXPECT_EQ(rig.engine->sent.size(), asked);  // nothing runs while another page is shown
    window.Action(ActStatistic)->trigger();
    EXPECT_TRUE(page->TimerStat->isActive());
    // Ends as soon as a new message appears; 2000 ms is only the upper limit, four intervals long.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.engine->sent.size() > asked; }, 2000));

    // Widths go to the state in column order: column 1 keeps its 333, while the 50 asked for
    // column 0 is raised to 200.
    page->Statistic->header()->resizeSection(1, 333);
    page->Statistic->header()->resizeSection(0, 50);  // below its minimum of 200
    window.SaveSettings();
    EXPECT_EQ(window.State().statisticColumns, (std::vector<std::int32_t>{200, 333}));
}

// The same model under the other language file: a section title, a column heading, a value and a
// row label in column 0 must all be translated.
TEST(StatisticsPage, RussianLabels) {
    UseLanguage("Russian.lng");
    WindowRig rig;
    TMain& window = rig.Open();
    window.Action(ActStatistic)->trigger();
    const QAbstractItemModel& model = window.pageStatistics()->Model();
    EXPECT_EQ(model.index(0, 0).data().toString(), QString::fromUtf8("Общее"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Значение"));
    EXPECT_EQ(Cell(model, kStatApplication, 1, 1), QString::fromUtf8("Движок не запущен"));
    EXPECT_EQ(Cell(model, kStatSysDirs, 0, 0), QString::fromUtf8("Рабочий стол"));
}

// Takes one error through the dialog into a mail: class and message become the text shown, and
// Feedback turns them into a mailto URL. The first half has a stored recipient, the second has
// none.
TEST(ErrorDialog, TextsAndTheReport) {
    UseLanguage("English.lng");
    WindowRig rig;
    MailBox mail;
    // This setting supplies the recipient in the URL checked below; deleting it later gives the
    // form with an empty one.
    rig.access.WriteSettingString("", "FeedbackAddress", "reports@kestrine.test");
    // The last action is state outside the dialog, recorded beforehand and picked up when the
    // report is written.
    RecordLastAction("ActWallsAddDir");
    // The percent sign and the ampersand have a meaning of their own in a mailto URL: one starts
    // an escape, the other separates fields. They must arrive as %25 and %26, or the body would be
    // cut or garbled.
    TDlgException dialog(nullptr, {"WrongTypeError", "a 50% & more message"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(dialog.Title->text(), QStringLiteral("Kestrine UI - an error occurred"));
    EXPECT_EQ(dialog.Text->text(), QStringLiteral("Error class: WrongTypeError\n"
                                                  "Description: a 50% & more message"));
    EXPECT_EQ(dialog.Feedback->text(), QStringLiteral("Report"));
    EXPECT_EQ(dialog.size(), QSize(500, 150));
    // exec() blocks until the dialog closes, so the click has to be arranged before it and runs
    // inside the modal loop. The other OnNextModal calls in these tests depend on the same order.
    OnNextModal([&](QWidget*) { dialog.Feedback->click(); });
    EXPECT_EQ(dialog.exec(), QMessageBox::Yes);
    ASSERT_EQ(mail.sent.size(), 1u);
    // The encoded form is compared because toString() would turn some of the escapes back into
    // characters.
    const QString url = QString::fromLatin1(mail.sent[0].toEncoded());
    EXPECT_TRUE(url.startsWith(QStringLiteral(
        "mailto:reports@kestrine.test?subject=Error%20Message&Body=================")))
        << url.toStdString();
    // Lines of the body end in CR LF, written %0D%0A.
    EXPECT_TRUE(url.contains(
        QStringLiteral("Error%20Description:%20a%2050%25%20%26%20more%20message%0D%0A")));
    EXPECT_TRUE(url.contains(QStringLiteral("Last%20Action:%20ActWallsAddDir%0D%0A")));

    // The language is switched before the second dialog is constructed, and that dialog comes up
    // with the Russian texts.
    UseLanguage("Russian.lng");
    TDlgException russian(nullptr, {"E", "m"});
    EXPECT_EQ(russian.Feedback->text(), QString::fromUtf8("Отчёт"));
    EXPECT_EQ(russian.Title->text(), QString::fromUtf8("Kestrine UI - произошла ошибка"));
    // Without the setting the shipped files give no recipient: the mail program asks.
    rig.access.store().DeleteValue(SettingAccess::SettingKeyPath(""), "FeedbackAddress");
    OnNextModal([&](QWidget*) { russian.Feedback->click(); });
    EXPECT_EQ(russian.exec(), QMessageBox::Yes);
    // The box still holds the first report, so the second mail is at index 1.
    ASSERT_EQ(mail.sent.size(), 2u);
    EXPECT_TRUE(mail.sent[1].toEncoded().startsWith("mailto:?subject=Error%20Message&Body====="))
        << mail.sent[1].toEncoded().toStdString();
}

// The chosen topic decides the subject of the mail. Execute() returns true and opens the URL when
// Next is clicked, and returns false without opening anything on Cancel.
TEST(ReportDialog, TopicsAndTheirSubjects) {
    UseLanguage("English.lng");
    WindowRig rig;
    MailBox mail;
    TDlgReport dialog(nullptr);
    EXPECT_EQ(dialog.ChoiceHelp->text(), QStringLiteral("Question"));
    EXPECT_TRUE(dialog.ChoiceOpinion->isChecked());
    EXPECT_TRUE(dialog.Next->isDefault());
    // Both clicks happen inside the modal loop: the topic must be chosen first, because Next
    // closes the dialog and sends.
    OnNextModal([&](QWidget*) {
        dialog.ChoiceHelp->click();
        dialog.Next->click();
    });
    EXPECT_TRUE(dialog.Execute());
    ASSERT_EQ(mail.sent.size(), 1u);
    // Only the end is compared, since the recipient in front of it is not set by this test.
    EXPECT_TRUE(mail.sent[0].toString().endsWith(QStringLiteral("?subject=MessageHelp")));
    // Address() follows the current choice even after the dialog has closed and sends nothing
    // itself. The error topic also gets a Body field, left empty here, which the question topic
    // lacks.
    dialog.ChoiceError->click();
    EXPECT_TRUE(QString::fromStdString(dialog.Address())
                    .endsWith(QStringLiteral("?subject=MessageError&Body=")));

    OnNextModal([&](QWidget*) { dialog.Cancel->click(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(mail.sent.size(), 1u);  // cancelled: nothing sent
    UseLanguage("Russian.lng");
    TDlgReport russian(nullptr);
    EXPECT_EQ(russian.Next->text(), QString::fromUtf8("Далее"));
}

// The look is state shared by the whole application: the dialog changes it at each click, before
// anything is stored. Cancel therefore has to bring it back from the settings, and OK has to write
// the dialog's values into them.
TEST(ThemeDialog, LiveLookCancelAndStore) {
    UseLanguage("English.lng");
    WindowRig rig;
    // 7 matches none of the menu choices, and the lower-case theme name differs from the listed
    // "OfficeXP"; both must still lead to a usable look.
    rig.access.WriteSettingInteger("View", "FlatMenuStyles", 7);
    rig.access.WriteSettingString("View", "CurrentTheme", "officexp");
    rig.Open();  // applies the stored look at creation
    EXPECT_EQ(CurrentLook().theme, QStringLiteral("OfficeXP"));
    EXPECT_TRUE(CurrentLook().flatMenus);

    TDlgTBXView dialog(rig.window.get());
    QStringList names;
    for (int i = 0; i < dialog.Themes->count(); ++i) names << dialog.Themes->item(i)->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Default"), QStringLiteral("Dream"),
                                  QStringLiteral("Office2003"), QStringLiteral("OfficeXP")}));
    EXPECT_EQ(dialog.SelectedTheme(), QStringLiteral("OfficeXP"));
    // Bold marks the theme that is current, so the mark has to move along with the selection.
    EXPECT_TRUE(dialog.Themes->currentItem()->font().bold());
    EXPECT_TRUE(dialog.FlatMenuAuto->isChecked());  // 7 shows item 0
    EXPECT_EQ(dialog.FlatMenuNever->text(), QStringLiteral("Never"));

    // Every change shows at once.
    dialog.Themes->setCurrentRow(1);
    // Row 1 is Dream. The look changes with the current row, without any OK, and OfficeXP in row 3
    // loses its bold font.
    EXPECT_EQ(CurrentLook().theme, QStringLiteral("Dream"));
    EXPECT_FALSE(dialog.Themes->item(3)->font().bold());
    dialog.FlatMenuNever->click();
    EXPECT_FALSE(CurrentLook().flatMenus);
    // An outset border is the raised kind, so its presence in the sheet shows that the menus are
    // no longer drawn flat.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("outset")));
    // The box is checked when nothing is stored, so this click clears it and the look falls back
    // to the Fusion style. The name is lowered before the comparison, so its spelling does not
    // matter.
    dialog.EnableXPStyles->click();
    EXPECT_EQ(CurrentLook().styleName.toLower(), QStringLiteral("fusion"));

    // Cancel: the stored look comes back, nothing is written.
    OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // The first dialog's changes are still in force here, Dream with raised menus. Ending on
    // OfficeXP shows that Cancel goes back to the stored look and not to the one found when the
    // dialog opened.
    RunThemeDialog(rig.window.get());
    EXPECT_EQ(CurrentLook().theme, QStringLiteral("OfficeXP"));
    // The odd 7 is still there: opening and cancelling does not rewrite it as the item shown.
    EXPECT_EQ(rig.access.ReadSettingInteger("View", "FlatMenuStyles", 0), 7);

    // OK stores the dialog's values.
    OnNextModal(QStringLiteral("TDlgTBXView"), [](QWidget* modal) {
        // The cast relies on the name given to OnNextModal, which picks out this dialog.
        auto* d = static_cast<TDlgTBXView*>(modal);
        d->Themes->setCurrentRow(0);
        d->FlatMenuAlways->click();
        d->OK->click();
    });
    RunThemeDialog(rig.window.get());
    // The fallback values differ from the expected ones here and in the next two checks, so each
    // passes only if OK really wrote the setting.
    EXPECT_EQ(rig.access.ReadSettingString("View", "CurrentTheme", ""), "Default");
    EXPECT_EQ(rig.access.ReadSettingInteger("View", "FlatMenuStyles", 0), 1);
    EXPECT_TRUE(rig.access.ReadSettingBool("View", "EnableXPStyles", false));
    EXPECT_EQ(CurrentLook().theme, QStringLiteral("Default"));
}

// A click selects its row after making it current: the look follows the selection. The
// way through "Default", which has no style sheet, once left freed widgets in Qt's sheet
// caches, and the next window's look crashed.
TEST(ThemeDialog, EverySelectedRowShowsAtOnce) {
    UseLanguage("English.lng");
    WindowRig rig;
    rig.access.WriteSettingString("View", "CurrentTheme", "OfficeXP");
    rig.Open();
    TDlgTBXView dialog(rig.window.get());
    // The dialog must be shown, because the clicks below aim at the places where the rows are laid
    // out.
    dialog.show();
    // Item views take mouse events on their viewport, and visualItemRect gives viewport
    // coordinates, so the click goes there and not to the list itself.
    QWidget* rows = dialog.Themes->viewport();
    // Visits all four rows, Default first and Dream twice. Ending on row 1 matters for the key
    // press after the loop: Down then leads to row 2, Office2003.
    for (int row : {0, 1, 3, 2, 1}) {
        const QPoint at = dialog.Themes->visualItemRect(dialog.Themes->item(row)).center();
        QTest::mouseClick(rows, Qt::LeftButton, {}, at);
        // Compared as std::string, so a failure prints readable names.
        EXPECT_EQ(CurrentLook().theme.toStdString(), dialog.Themes->item(row)->text().toStdString())
            << "row " << row;
    }
    QTest::keyClick(dialog.Themes, Qt::Key_Down);
    EXPECT_EQ(CurrentLook().theme.toStdString(), "Office2003");
}

// With no theme settings stored, the look is Office2003 with flat menus and the desktop styles box
// checked, and the dialog must show just that.
TEST(ThemeDialog, FirstStartLook) {
    UseLanguage("Russian.lng");
    WindowRig rig;
    rig.Open();
    EXPECT_EQ(CurrentLook().theme, QStringLiteral("Office2003"));
    EXPECT_TRUE(CurrentLook().flatMenus);
    TDlgTBXView dialog(rig.window.get());
    EXPECT_EQ(dialog.SelectedTheme(), QStringLiteral("Office2003"));
    EXPECT_TRUE(dialog.EnableXPStyles->isChecked());
    EXPECT_EQ(dialog.GroupThemes->title(),
              QString::fromUtf8("Выберите подходящую тему интерфейса"));
}

// Drives the dialog without a modal loop, so that real mouse events can be sent and the state read
// after each. The pages share one current colour: a pick on one must reach the others.
TEST(ColourDialog, PickersSystemColoursAndResult) {
    UseLanguage("English.lng");
    WindowRig rig;
    TDlgColor dialog(nullptr);
    EXPECT_EQ(dialog.Pages->count(), 4);
    EXPECT_EQ(dialog.Pages->tabText(3), QStringLiteral("System colours"));
    EXPECT_EQ(dialog.Pages->currentIndex(), 0);
    EXPECT_EQ(dialog.SystemColors->count(), 30);
    EXPECT_EQ(dialog.SystemColors->item(27)->text(), QStringLiteral("Window"));
    EXPECT_EQ(dialog.HotColorHint->text(), QString());  // nothing under the pointer yet
    // Offscreen there is no screen to read: the button says why.
    EXPECT_FALSE(dialog.ScreenColor->isEnabled());
    EXPECT_TRUE(dialog.ScreenColor->toolTip().contains(QStringLiteral("does not let")));

    // The clicks below use fixed pixel positions such as (100, 60), so the dialog gets a fixed
    // size first.
    dialog.resize(620, 400);
    dialog.show();
    // Colour values hold red in the lowest byte, so 0x0000FF is pure red and reads FF0000 in the
    // HEX line. The HLS line runs to 240, which puts half lightness at 120.
    dialog.SetCurrentColour(0x0000FF);
    EXPECT_EQ(
        dialog.ColorHint->text(),
        QStringLiteral("RGB: 255, 0, 0\nHLS: 0, 120, 240\nCMYK: 0, 255, 255, 0\nHEX: FF0000"));
    // A click into the HSL field makes the colour there current.
    const QPoint at(100, 60);
    // Read before the click, so the expected colour comes from what the picker shows at that point
    // and not from the result under test.
    const QColor there = dialog.HSLPicker->ColorAt(at);
    QTest::mouseClick(dialog.HSLPicker, Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.CurrentColour(), ColourOf(RgbOfColor(there)));
    // Moving over a picker shows the colour under the pointer.
    QTest::mouseMove(dialog.SLHPicker, QPoint(10, 10));
    // Built by hand with no button held: this is hovering, not dragging. sendEvent delivers it
    // before returning, so the hot colour can be checked at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40),
                     dialog.HSLPicker->mapToGlobal(QPointF(30, 40)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dialog.HSLPicker, &move);
    EXPECT_EQ(dialog.AHotColor->Value(), ColourOf(RgbOfColor(dialog.HSLPicker->ColorAt({30, 40}))));
    // Leaving the page gives the others the current colour, exactly.
    const std::uint32_t current = dialog.CurrentColour();
    dialog.Pages->setCurrentIndex(1);
    EXPECT_EQ(ColourOf(RgbOfColor(dialog.SLHPicker->Color())), current);
    EXPECT_EQ(ColourOf(RgbOfColor(dialog.HSLPicker->Color())), current);
    // The hexagon: a cell click, then the intensity darkens that cell's colour.
    dialog.Pages->setCurrentIndex(2);
    // The cell's position is asked of the picker, so the click hits cell 0 whatever size the
    // hexagon has.
    const QPoint cell = dialog.HexaPicker->CellCentre(0).toPoint();
    QTest::mouseClick(dialog.HexaPicker, Qt::LeftButton, {}, cell);
    // Fetched while the intensity is still untouched, as the base for the halves expected below.
    const QColor full = dialog.HexaPicker->ColorAt(cell);
    EXPECT_EQ(dialog.CurrentColour(), ColourOf(RgbOfColor(full)));
    dialog.HexaPicker->Intensity->setValue(50);
    // At 50 each channel is halved and rounded down: 255 becomes 127.
    EXPECT_EQ(dialog.CurrentColour(),
              ColourOf({full.red() / 2, full.green() / 2, full.blue() / 2}));
    dialog.hide();
}

// Two runs of ChooseColor from the same start: one takes a system colour and ends with OK, the
// other selects a row and cancels.
TEST(ColourDialog, ChooseColorReturnsReferencesAndCancelKeepsTheStart) {
    UseLanguage("Russian.lng");
    WindowRig rig;
    OnNextModal(QStringLiteral("TDlgColor"), [](QWidget* modal) {
        auto* d = static_cast<TDlgColor*>(modal);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Выбор цвета"));
        EXPECT_EQ(d->Pages->tabText(0), QString::fromUtf8("HSL - поле"));
        EXPECT_EQ(d->SystemColors->item(27)->text(), QString::fromUtf8("Окно"));
        d->Pages->setCurrentIndex(3);
        d->SystemColors->setCurrentRow(27);
        d->OK->click();
    });
    // The Window entry gives a reference and not a fixed colour: 0xFF in the top byte and the
    // system colour number 5 in the lowest, although the entry sits in row 27 of the list.
    EXPECT_EQ(ChooseColor(nullptr, 0x123456), 0xFF000005u);
    OnNextModal(QStringLiteral("TDlgColor"), [](QWidget* modal) {
        auto* d = static_cast<TDlgColor*>(modal);
        EXPECT_EQ(d->CurrentColour(), 0x123456u);
        EXPECT_EQ(ColourOf(RgbOfColor(d->HSLPicker->Color())), 0x123456u);
        // Something is picked before Cancel, so the unchanged result proves that the pick was
        // dropped.
        d->SystemColors->setCurrentRow(3);
        d->Cancel->click();
    });
    EXPECT_EQ(ChooseColor(nullptr, 0x123456), 0x123456u);
}

// Black and white show no hue in the hue field: a pick there gives the hue at half
// lightness, what the pointer showed; the colour itself stays until something is picked.
TEST(ColourDialog, APickInTheHueFieldOfBlackOrWhiteGivesAVisibleColour) {
    UseLanguage("English.lng");
    WindowRig rig;
    // Each start value with the lightness the picked colour must have. 0x400000 has one channel at
    // 64 and the others at 0, so its lightness is 64 / 255 / 2, about 0.125, and a pick keeps it;
    // black and white use 0.5 instead.
    const struct {
        std::uint32_t start;
        double lightness;
    } cases[] = {{0x000000, 0.5}, {0xFFFFFF, 0.5}, {0x400000, 0.125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // Declared outside the handler, which fills it while the dialog is open; the comparison
        // comes after the dialog has closed.
        QColor shown;
        OnNextModal(QStringLiteral("TDlgColor"), [&](QWidget* modal) {
            auto* d = static_cast<TDlgColor*>(modal);
            EXPECT_EQ(d->CurrentColour(), c.start);
            const QPoint at(100, 60);
            // What the field shows at the point before the click is the colour the click must
            // give.
            shown = d->HSLPicker->ColorAt(at);
            QTest::mouseClick(d->HSLPicker, Qt::LeftButton, {}, at);
            d->OK->click();
        });
        const std::uint32_t chosen = ChooseColor(nullptr, c.start);
        EXPECT_EQ(chosen, ColourOf(RgbOfColor(shown)));
        const Hsl hsl = HslOf(RgbOfColor(ColorOfValue(static_cast<std::int32_t>(chosen))));
        // The tolerance leaves room for rounding the channels to whole bytes.
        EXPECT_NEAR(hsl.l, c.lightness, 0.01);
        // A grey would have a saturation near 0, so this shows that the pick really brought in a
        // hue.
        EXPECT_GT(hsl.s, 0.7);
    }
}

// Runs the dialog on a program folder of its own with three kinds of file: one with a full header,
// one without any and the shipped Russian one. The selected row drives the translator's name and
// the mail link.
TEST(LanguageDialog, RowsSelectionLinkAndChoice) {
    WindowRig rig;
    MailBox mail;
    const std::filesystem::path program = rig.folder / "program";
    std::filesystem::create_directories(program / "Languages");
    ASSERT_TRUE(InitLanguageService(program.string() + "/", DefaultLanguageBytes()));
    UseLanguage("English.lng");
    // Written after the language service has started and still listed, so the dialog reads the
    // folder itself. The header keys fill the columns and the labels.
    rig.folder.Write("program/Languages/English.lng",
                     "EnglishName=English\r\nSelfName=English\r\nTranslateBy=Ann Example\r\n"
                     "FeedBack=ann@lang.test\r\n");
    rig.folder.Write("program/Languages/Bare.lng", "Main.OK.Caption=OK\r\n");

    TDlgLanguages dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Language"));
    ASSERT_EQ(dialog.Languages->topLevelItemCount(), 3);  // and Russian.lng, unpacked at start
    EXPECT_EQ(dialog.Languages->headerItem()->text(2), QStringLiteral("Translator"));
    EXPECT_EQ(dialog.Languages->header()->sectionSize(0), 200);
    dialog.SelectLanguage("Russian.lng");
    ASSERT_EQ(dialog.Languages->selectedItems().size(), 1);
    EXPECT_EQ(dialog.Languages->selectedItems()[0]->text(1), QString::fromUtf8("Русский"));
    // File names match without regard to case, but the name handed back is the one on the disk.
    dialog.SelectLanguage("english.LNG");
    EXPECT_EQ(dialog.SelectedLanguage(), "English.lng");
    EXPECT_EQ(dialog.Interpreter->text(), QStringLiteral("Ann Example"));
    EXPECT_EQ(dialog.FeedBack->text(), QStringLiteral("ann@lang.test"));
    // An address not yet visited is blue. After the click it counts as visited and turns purple
    // once the pointer has left.
    EXPECT_EQ(dialog.FeedBack->Colour(), QColor(0, 0, 255));
    dialog.show();
    QTest::mouseClick(dialog.FeedBack, Qt::LeftButton);
    ASSERT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(mail.sent[0].toString(), QStringLiteral("mailto:ann@lang.test"));
    EXPECT_TRUE(dialog.FeedBack->Visited());
    // No real pointer leaves the label here, so the event that ends its hover state is sent by
    // hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dialog.FeedBack, &leave);
    EXPECT_EQ(dialog.FeedBack->Colour(), QColor(128, 0, 128));
    dialog.hide();

    // A file without header lines: its name and nothing else.
    dialog.SelectLanguage("Bare.lng");
    const auto selected = dialog.Languages->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    // Column 0 shows the English name from the header, empty for this file; column 4 shows the
    // file name and is what identifies the row.
    EXPECT_EQ(selected[0]->text(0), QString());
    EXPECT_EQ(selected[0]->text(4), QStringLiteral("Bare.lng"));
    // No address, no link: nothing to see and nothing a click could open.
    EXPECT_TRUE(dialog.FeedBack->isHidden());
    QTest::mouseClick(dialog.FeedBack, Qt::LeftButton);
    EXPECT_EQ(mail.sent.size(), 1u);
    dialog.SelectLanguage("Russian.lng");
    EXPECT_TRUE(dialog.FeedBack->isHidden());  // the shipped files name no address
    // Going back to a file with an address brings the link back, so its visibility follows the
    // selection and is not lost once hidden.
    dialog.SelectLanguage("English.lng");
    EXPECT_FALSE(dialog.FeedBack->isHidden());
    // The stored file is gone: nothing selected, and OK stores an empty name.
    dialog.SelectLanguage("Klingon.lng");
    EXPECT_EQ(dialog.SelectedLanguage(), "");

    // The stored file must be the one selected when the dialog opens; OK then replaces it with the
    // new choice.
    rig.access.WriteSettingString("", "Language", "Bare.lng");
    OnNextModal(QStringLiteral("DlgLanguages"), [](QWidget* modal) {
        auto* d = static_cast<TDlgLanguages*>(modal);
        EXPECT_EQ(d->SelectedLanguage(), "Bare.lng");
        d->SelectLanguage("English.lng");
        d->OK->click();
    });
    RunLanguagesDialog(nullptr);
    EXPECT_EQ(rig.access.ReadSettingString("", "Language", ""), "English.lng");
}

// Nothing stored: the dialog shows the file of the user's locale as the one in use, by
// its header, whatever its name.
TEST(LanguageDialog, WithNothingStoredTheLocalesFileIsSelected) {
    WindowRig rig;
    const std::filesystem::path program = rig.folder / "program";
    std::filesystem::create_directories(program / "Languages");
    // The locale is given in the header. Mine.lng says de there, so it can only be found by that
    // line and not by its file name.
    rig.folder.Write("program/Languages/English.lng", "EnglishName=English\r\nLocale=en\r\n");
    rig.folder.Write("program/Languages/Mine.lng", "EnglishName=German\r\nLocale=de\r\n");
    ASSERT_TRUE(InitLanguageService(program.string() + "/", DefaultLanguageBytes()));
    const char* lang = std::getenv("LANG");
    // Copied into a string, because the pointer from getenv may no longer be valid after the
    // setenv below. An unset variable is kept as an empty string.
    const std::string userLang = lang ? lang : "";
    // These three take precedence over LANG, so one left over from the user's session would hide
    // the value set next.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    // Austria's locale must find the file marked plain de: the language counts, without country
    // and encoding.
    setenv("LANG", "de_AT.UTF-8", 1);
    OnNextModal(QStringLiteral("DlgLanguages"), [](QWidget* modal) {
        auto* d = static_cast<TDlgLanguages*>(modal);
        EXPECT_EQ(d->SelectedLanguage(), "Mine.lng");
        d->Cancel->click();
    });
    RunLanguagesDialog(nullptr);
    setenv("LANG", userLang.c_str(), 1);
    // Showing a file as the one in use does not store it: after Cancel there is still no Language
    // value.
    EXPECT_FALSE(rig.access.store().QueryValue(SettingAccess::SettingKeyPath(""), "Language"));
}

}  // namespace
}  // namespace kestrine::settings
