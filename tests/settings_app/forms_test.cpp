// The Qt services of the settings program's forms: TranslateForm on Qt objects, the
// common form's Escape rule and placement, the error dialog on a failed load, the
// gradient, colours and file filters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include "languages/default_language.h"
#include "settings/app/dlg_about.h"
#include "settings/app/dlg_exception.h"
#include "settings/app/dlg_languages.h"
#include "settings/app/file_list_model.h"
#include "settings/app/page_wall_settings.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/qt_translation.h"
#include "settings/app/statistics_model.h"
#include "settings/app/translate_form.h"
#include "settings/services/language_service.h"
#include "tests/settings_app/rig.h"
#include "tests/support/modal.h"

namespace kestrine::settings::test {
namespace {

using kestrine::test::OnNext;
using kestrine::test::OnNextModal;

LanguageTable Table(std::initializer_list<std::string> lines) {
    LanguageTable table;
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    table.LoadBytes(bytes);
    return table;
}

TEST(TranslateForm, ComponentLinesOnQtObjects) {
    App();
    QWidget form;
    form.setObjectName(QStringLiteral("TDlgX"));
    auto* ok = new QPushButton(&form);
    ok->setObjectName(QStringLiteral("OK"));
    auto* group = new QGroupBox(&form);
    group->setObjectName(QStringLiteral("GroupOptions"));
    auto* inner = new QWidget(group);
    auto* box = new QCheckBox(inner);  // owned by the form through its parents
    box->setObjectName(QStringLiteral("IncludeSubDirs"));
    auto* label = new QLabel(QStringLiteral("design"), &form);
    label->setObjectName(QStringLiteral("Notice"));
    auto* action = new QAction(&form);
    action->setObjectName(QStringLiteral("ActGo"));

    TranslateForm(
        &form, "DlgX",
        Table({"DlgX.OK.Caption=First", "dlgx.ok.CAPTION=Second",  // later line wins
               "DlgX.GroupOptions.Caption=Options", "DlgX.IncludeSubDirs.Caption=Sub=dirs",
               "DlgX.Notice.Caption", "DlgX.ActGo.Caption=Go", "DlgX.ActGo.Hint=Goes on",
               "DlgX.Notice.Font=Arial", "DlgX.Missing.Caption=x", "Other.OK.Caption=No",
               "DlgX.OK.Text=line%br%two"}));
    EXPECT_EQ(ok->text(), QStringLiteral("line\ntwo"));  // Text is `text`, after Caption
    EXPECT_EQ(group->title(), QStringLiteral("Options"));
    EXPECT_EQ(box->text(), QStringLiteral("Sub"));  // a component value ends at "="
    EXPECT_EQ(label->text(), QString());            // no "=": the empty text
    EXPECT_EQ(action->text(), QStringLiteral("Go"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Goes on"));
    EXPECT_EQ(action->statusTip(), QStringLiteral("Goes on"));
    EXPECT_EQ(label->font().family(), QApplication::font().family());  // not a text property

    // The form's own name stands in for an empty prefix.
    TranslateForm(&form, "", Table({"TDlgX.GroupOptions.Caption=Own"}));
    EXPECT_EQ(group->title(), QStringLiteral("Own"));
}

// Qt's own texts follow the language file's language where Qt has a translation.
TEST(QtTranslation, StandardButtonsAndEditMenusSpeakTheLanguage) {
    App();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm"))) {
        GTEST_SKIP() << "Qt's Russian translation is not installed";
    }
    auto texts = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        return std::pair{
            box.button(QDialogButtonBox::Cancel)->text().toStdString(),
            menu->actions().value(0)->text().section(QLatin1Char('\t'), 0, 0).toStdString()};
    };
    UseLanguage("Russian.lng");
    ASSERT_TRUE(UseQtTranslation(LanguageText("EnglishName")));
    EXPECT_EQ(texts(), (std::pair<std::string, std::string>{"Отмена", "&Отменить действие"}));
    UseLanguage("English.lng");
    UseQtTranslation(LanguageText("EnglishName"));
    EXPECT_EQ(texts(), (std::pair<std::string, std::string>{"Cancel", "&Undo"}));
    EXPECT_FALSE(UseQtTranslation("Klingon-ish"));
}

// The shipped files named by a language and its variant take Qt's texts of that variant.
TEST(QtTranslation, LanguagesWithAVariantFindTheirQtTexts) {
    App();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const struct {
        const char* file;
        const char* qm;
        std::string cancel;
    } cases[] = {
        {"German.lng", "qtbase_de.qm", "Abbrechen"},
        {"PortugueseBrazil.lng", "qtbase_pt_BR.qm", "Cancelar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!QFile::exists(folder + QLatin1Char('/') + QLatin1String(c.qm))) continue;
        UseLanguage(c.file);
        ASSERT_TRUE(UseQtTranslation(LanguageText("EnglishName")));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
    }
    UseLanguage("English.lng");
    UseQtTranslation(LanguageText("EnglishName"));
}

TEST(CommonForm, EscapeClosesFixedDialogsOnly) {
    UseLanguage("English.lng");
    WindowRig rig;
    TDlgAbout about(nullptr);
    EXPECT_EQ(about.size(), QSize(450, 190));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.findChild<QPushButton*>(QStringLiteral("OK"))->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("Copyright"))
                    ->text()
                    .startsWith(QStringLiteral("Kestrine changes your desktop wallpaper")));
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);

    // The main window ignores Escape.
    TMain& w = rig.Open();
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
}

TEST(CommonForm, MainWindowPlacedFromTheStoreAndSavedBack) {
    UseLanguage("English.lng");
    App();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    {
        WindowRig rig;
        rig.access.WriteSettingInteger("Positions", "TMain - Left", -10);
        rig.access.WriteSettingInteger("Positions", "TMain - Top", 5000);
        TMain& w = rig.Open();
        w.show();
        EXPECT_EQ(w.frameGeometry().left(), 0);
        EXPECT_EQ(w.frameGeometry().top(), screen.height() - w.frameGeometry().height());
        w.move(33, 44);
        rig.window.reset();
        EXPECT_EQ(rig.access.ReadSettingInteger("Positions", "TMain - Left", 0), 33);
        EXPECT_EQ(rig.access.ReadSettingInteger("Positions", "TMain - Top", 0), 44);
        EXPECT_FALSE(rig.access.store().QueryValue(SettingAccess::SettingKeyPath("Positions"),
                                                   "TMain - Width"));
    }
    WindowRig fresh;
    TMain& w = fresh.Open();
    w.show();
    EXPECT_EQ(w.frameGeometry().left(), (screen.width() - w.frameGeometry().width()) / 2);
}

TEST(MainWindow, AWrongTypeOnLoadIsShownAndTheRestLoaded) {
    UseLanguage("English.lng");
    WindowRig rig;
    rig.access.WriteSettingString("", "CorePriority", "3");
    rig.access.WriteSettingInteger("", "Filter", 2);
    QString shown;
    OnNextModal(QStringLiteral("TDlgException"), [&shown](QWidget* modal) {
        auto* dialog = static_cast<TDlgException*>(modal);
        shown = dialog->windowTitle() + QStringLiteral("|") + dialog->Text->text();
        dialog->accept();
    });
    TMain& w = rig.Open();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error|Error class: WrongTypeError")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("CorePriority"))) << shown.toStdString();
    EXPECT_EQ(w.pageWallSettings()->Filter->currentIndex(), 2);
    EXPECT_EQ(w.CurrentPage(), 0);
}

TEST(MainWindow, StartUpShowsItsFirstErrorOnceOverTheShownWindow) {
    UseLanguage("English.lng");
    WindowRig rig;
    // A value of the wrong type in every group the start reads, in its order: the
    // priority, the theme, the load, the placement.
    rig.access.WriteSettingString("", "UIPriority", "3");
    rig.access.WriteSettingString("View", "FlatMenuStyles", "1");
    rig.access.WriteSettingString("", "ChangeType", "0");
    rig.access.WriteSettingInteger("", "Filter", 2);
    rig.access.WriteSettingString("Positions", "TMain - Left", "10");
    QStringList shown;
    bool overTheWindow = false;
    // A second error dialog would find no answer: the modal watch closes it and fails.
    OnNextModal(QStringLiteral("TDlgException"), [&](QWidget* modal) {
        auto* dialog = static_cast<TDlgException*>(modal);
        shown << dialog->Text->text();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("TMain") && top->isVisible()) {
                overTheWindow = true;
            }
        }
        dialog->accept();
    });
    TStartupErrors errors(rig.access);
    rig.window = OpenMainWindow(rig.Environment(), errors);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("UIPriority"))) << shown[0].toStdString();
    EXPECT_TRUE(overTheWindow);
    EXPECT_EQ(rig.window->pageWallSettings()->Filter->currentIndex(), 2);
    // Values of the wrong type are no damaged store: the window's values are saved.
    rig.window->close();
    EXPECT_EQ(rig.access.ReadSettingInteger("", "ChangeType", -5), 2);
    EXPECT_EQ(rig.access.ReadSettingInteger("", "Filter", -5), 2);
}

// What a tool tip shows of a text: Qt reads it as markup when it looks like some.
QString ShownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(Forms, MarkupInTextsFromOutsideIsShownAsItStands) {
    UseLanguage("English.lng");
    WindowRig rig;
    // Markup naming a picture 300 pixels tall: shown as it stands, the picture unread. A
    // text shown as it stands may wrap onto a few lines (where depends on the temporary
    // folder's random name), but stays well short of the picture.
    constexpr int kPictureHeight = 300;
    QImage(10, kPictureHeight, QImage::Format_RGB32)
        .save(QString::fromStdString(rig.folder / "tall.png"));
    const std::string markup = "<img src=\"" + (rig.folder / "tall.png").string() + "\">";
    const QString shown = QString::fromStdString(markup);
    auto plain = [&](QLabel* label) {
        EXPECT_EQ(label->text(), shown);
        EXPECT_LT(label->sizeHint().height(), kPictureHeight / 2)
            << label->objectName().toStdString();
    };

    // A file's path in the list's tool tip.
    std::vector<TFileInfo> rows = {TFileInfo::FromFullName(markup)};
    DiskProbe probe;
    TFileListModel files(TFileListModel::Kind::Applications, rows, nullptr, probe, {});
    EXPECT_EQ(ShownToolTip(files.index(0, 1).data(Qt::ToolTipRole).toString()), shown);

    // A process's path on the statistics page.
    StatisticsTable table(kStatSectionCount);
    table[kStatProcesses].Items.push_back({"x", markup});
    TStatisticsModel statistics;
    statistics.SetTable(table);
    const QModelIndex value = statistics.index(0, 1, statistics.index(kStatProcesses, 0));
    EXPECT_EQ(ShownToolTip(value.data(Qt::ToolTipRole).toString()), shown);

    // The error dialog's class and message, and a message box's text.
    TDlgException error(nullptr, {markup, markup});
    EXPECT_LT(error.Text->sizeHint().height(), kPictureHeight / 2);
    OnNext<QMessageBox>([&](QMessageBox* box) {
        plain(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        box->accept();
    });
    ShowMessageBox(shown, QMessageBox::Information, QMessageBox::Ok, QStringLiteral("t"), nullptr);

    // The header lines of a language file that is merely in the folder.
    const std::filesystem::path program = rig.folder / "program";
    std::filesystem::create_directories(program / "Languages");
    ASSERT_TRUE(InitLanguageService(program.string() + "/", DefaultLanguageBytes()));
    rig.folder.Write("program/Languages/Odd.lng",
                     "TranslateBy=" + markup + "\r\nFeedBack=" + markup + "\r\n");
    TDlgLanguages languages(nullptr);
    languages.SelectLanguage("Odd.lng");
    plain(languages.Interpreter);
    plain(languages.FeedBack);
}

TEST(MainWindow, HelpHomePageAndStayOnTop) {
    UseLanguage("English.lng");
    WindowRig rig;
    TMain& w = rig.Open();
    w.Action(ActHelp)->trigger();
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_TRUE(rig.opened[0].isLocalFile());
    EXPECT_TRUE(rig.opened[0].toLocalFile().endsWith(QStringLiteral("/program/Help/index.htm")));
    w.Action(ActHomePage)->trigger();
    EXPECT_EQ(rig.opened.back(), rig.opened[0]);  // no home page of its own yet: the help page
    // With a page of the window's language beside it, F1 and the home page open that one.
    std::filesystem::create_directories(rig.folder / "program/Help");
    rig.folder.Write("program/Help/index.en.htm", "<p>en</p>");
    w.Action(ActHelp)->trigger();
    EXPECT_TRUE(
        rig.opened.back().toLocalFile().endsWith(QStringLiteral("/program/Help/index.en.htm")))
        << rig.opened.back().toString().toStdString();
    w.Action(ActHomePage)->trigger();
    EXPECT_EQ(rig.opened.back(), rig.opened[rig.opened.size() - 2]);
    rig.access.WriteSettingString("", "HomePage", "https://example.org/kestrine");
    w.Action(ActHomePage)->trigger();
    EXPECT_EQ(rig.opened.back(), QUrl(QStringLiteral("https://example.org/kestrine")));

    w.Action(ActStayOnTop)->trigger();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.Action(ActStayOnTop)->trigger();
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(QtHelpers, GradientColoursAndFilters) {
    App();
    QImage image(10, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        FillHorizontalGradient(painter, QRect(0, 0, 10, 3), Qt::white, QColor(160, 160, 164));
    }
    for (int x = 0; x < 10; ++x) {
        const int grey = 160 + (255 - 160) * x / 10;
        const int blue = 164 + (255 - 164) * x / 10;
        for (int y = 0; y < 3; ++y) EXPECT_EQ(image.pixel(x, y), qRgb(grey, grey, blue)) << x;
    }
    EXPECT_EQ(ColorOfValue(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(ValueOfColor(QColor(0x11, 0x22, 0x33)), 0x00332211);
    EXPECT_EQ(ColorOfValue(static_cast<std::int32_t>(0xFF00000D)),
              QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(ColorOfValue(0x1FFFFFFF).alpha(), 0);
    EXPECT_EQ(QtFileFilter(QStringLiteral("Sounds|*.mp3;*.ogg|All files|*")),
              QStringLiteral("Sounds (*.mp3 *.ogg);;All files (*)"));
    for (const QString& text : {QString(), QStringLiteral("Sure?")}) {
        QString caption;
        OnNext<QMessageBox>([&caption](QMessageBox* box) {
            caption = box->windowTitle();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(ShowMessageBox(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                 QStringLiteral("Clear"), nullptr, QMessageBox::No),
                  QMessageBox::No);
        EXPECT_EQ(caption, text.isEmpty() ? QStringLiteral("Kestrine UI")
                                          : QStringLiteral("Kestrine UI - Clear"));
    }
    // The question's answers in the program's language, not Qt's.
    UseLanguage("Russian.lng");
    QStringList answers;
    OnNext<QMessageBox>([&answers](QMessageBox* box) {
        answers << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    ShowMessageBox(QStringLiteral("?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                   QStringLiteral("Clear"), nullptr, QMessageBox::No);
    EXPECT_EQ(answers, (QStringList{QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
}

}  // namespace
}  // namespace kestrine::settings::test
