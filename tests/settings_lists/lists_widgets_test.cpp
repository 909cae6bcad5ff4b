// The list pages' models and widgets on the offscreen platform: the models under
// QAbstractItemModelTester through every edit, examination only when a row's icon is
// asked for, the image view's pixels per mode and background, the shortcut tree.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include "settings/app/dlg_search_walls.h"
#include "settings/app/file_list_model.h"
#include "settings/app/file_list_view.h"
#include "settings/app/image_view.h"
#include "settings/app/page_wallpapers.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/shortcut_model.h"
#include "tests/common_store/test_support.h"
#include "tests/settings_app/rig.h"
#include "tests/support/modal.h"

namespace kestrine::settings {
namespace {

QApplication& App() {
    return test::App();
}

// A system icon gets index 3 whatever desktop the test runs on; existence and size still come from
// DiskProbe.
class IconProbe : public DiskProbe {
  public:
    int SystemIconIndex(const std::string&) override { return 3; }
};

// Turns the kind of icon into a colour a test can read from one pixel: green for a system icon,
// otherwise yellow for index 0 and red for the rest.
QIcon IconOf(const RowIcon& icon) {
    QPixmap pixmap(16, 16);
    pixmap.fill(icon.system ? Qt::green : (icon.index == 0 ? Qt::yellow : Qt::red));
    return QIcon(pixmap);
}

std::vector<std::string> Names(const std::vector<TFileInfo>& rows) {
    return FullNames(rows);
}

// The order of the members matters: the application comes before any Qt object that needs it,
// rows, exts and probe before the model built from them, and the tester last, so that it is
// destroyed before the model. Edits made through the model show up in rows, and the tester aborts
// the test program when the model breaks Qt's rules.
struct ListRig {
    QApplication& app = App();
    kestrine::testing::TempFolder folder;
    std::string dir = folder.path().string() + "/";
    std::vector<TFileInfo> rows;
    TFormatExts exts{std::vector<std::string>{".jpg", ".png"}};
    IconProbe probe;
    TFileListModel model{TFileListModel::Kind::Wallpapers, rows, &exts, probe, &IconOf};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(ListsWidgets, FileListModelThroughEveryEdit) {
    ListRig rig;
    rig.folder.Write("b.jpg", std::string(3000, 'b'));
    rig.folder.Write("a.jpg", "a");
    // The columns are number, name, folder and size. Of the five files only b.jpg and a.jpg are on
    // disk, which the count from DeleteMissing relies on below.
    rig.model.Append({rig.dir + "b.jpg", rig.dir + "a.jpg", rig.dir + "gone.jpg", rig.dir + "B.JPG",
                      rig.dir + "notes.txt"});
    ASSERT_EQ(rig.model.rowCount(), 5);
    EXPECT_EQ(rig.model.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(rig.model.index(1, 1).data().toString(), QStringLiteral("a.jpg"));
    EXPECT_EQ(rig.model.index(1, 2).data().toString(),
              QString::fromStdString(rig.dir.substr(0, rig.dir.size() - 1)));
    EXPECT_EQ(rig.model.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(rig.model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);

    // Painted rows ask for their icons.
    for (int r = 0; r < 5; ++r) (void)rig.model.index(r, kColumnName).data(Qt::DecorationRole);
    for (const auto& row : rig.rows) EXPECT_TRUE(row.Examined);
    EXPECT_EQ(rig.model.index(0, 3).data().toString(), QStringLiteral("3 KB"));

    // The order ignores case: b.jpg and B.JPG come together, and b.jpg, which stood first, stays
    // first.
    rig.model.Sort({kColumnName, true});
    EXPECT_EQ(Names(rig.rows),
              (std::vector<std::string>{rig.dir + "a.jpg", rig.dir + "b.jpg", rig.dir + "B.JPG",
                                        rig.dir + "gone.jpg", rig.dir + "notes.txt"}));
    // Both calls return where the row ended up: b.jpg goes up to 0 and back down to 1, so the
    // sorted order holds again for the delete.
    EXPECT_EQ(rig.model.MoveUp(1), 0u);
    EXPECT_EQ(rig.model.MoveDown(0), 1u);
    EXPECT_EQ(rig.model.Delete(4), std::optional<std::size_t>(3));
    // The temporary folder tells case apart: B.JPG is another file, one not there.
    rig.model.DeleteDuplicates();
    EXPECT_EQ(rig.model.rowCount(), 4);
    EXPECT_EQ(rig.model.DeleteMissing(), 2u);
    EXPECT_EQ(rig.model.rowCount(), 2);
    rig.model.Clear();
    EXPECT_EQ(rig.model.rowCount(), 0);
}

TEST(ListsWidgets, RowsAreExaminedOnlyWhenTheirIconIsAskedFor) {
    App();
    std::vector<TFileInfo> rows = RowsOfFullNames({"/nonexistent/a.jpg", "/nonexistent/b.jpg"});
    TFormatExts exts{std::vector<std::string>{".jpg"}};
    IconProbe probe;
    TFileListModel model(TFileListModel::Kind::Wallpapers, rows, &exts, probe, &IconOf);
    for (int c = 0; c < 4; ++c) (void)model.index(1, c).data(Qt::DisplayRole);
    EXPECT_FALSE(rows[1].Examined);
    (void)model.index(1, kColumnPath).data(Qt::DecorationRole);
    EXPECT_FALSE(rows[1].Examined);
    const QIcon icon = model.index(1, kColumnName).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_TRUE(rows[1].Examined);
    EXPECT_FALSE(rows[0].Examined);
    // Red stands for an icon that is neither a system one nor index 0, which is what a missing
    // file gets.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));

    // A sort moves the selection with its row.
    TListView view;
    view.setModel(&model);
    view.SelectRow(1);
    model.Sort({kColumnName, false});
    EXPECT_EQ(view.SelectedRow(), 0);
    EXPECT_EQ(FullNames(rows)[0], "/nonexistent/b.jpg");
}

TEST(ListsWidgets, TypingSearchesTheNameColumn) {
    ListRig rig;
    rig.model.Append({"/x/zebra.jpg", "/x/apple.jpg", "/x/mango.jpg"});
    TListView view;
    view.setModel(&rig.model);
    view.SelectRow(0);
    // The first column holds row numbers, where nothing starts with "ma"; only a search of the
    // names reaches mango.jpg in row 2.
    view.keyboardSearch(QStringLiteral("ma"));
    EXPECT_EQ(view.SelectedRow(), 2);
}

QImage Picture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ListsWidgets, ImageViewModesAndBackgrounds) {
    App();
    TImageView view;
    view.resize(40, 30);
    // The view is 40 x 30, so the fit takes the smaller of 40 / 10 = 4 and 30 / 6 = 5; the 6 rows
    // left over are split 3 above and 3 below, and the picture's last row is 26.
    view.SetPicture(Picture(10, 6, 0xFF0000FF));

    // Fit, centred: 40 x 24 from y = 3; the normal background is the window colour.
    QImage shown = view.Rendered();
    EXPECT_EQ(shown.pixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(39, 26), 0xFF0000FFu);
    EXPECT_EQ(QColor(shown.pixel(0, 1)), view.palette().color(QPalette::Window));

    view.SetBackground(PreviewBackground::Checker);
    view.SetScaleMode(PreviewScaleMode::ActualSize);
    view.SetAlign(PreviewAlign::TopLeft);
    shown = view.Rendered();
    // The picture covers x 0 to 9 and y 0 to 5. Elsewhere the squares of eight decide: (17, 0)
    // lies in square 2, 0, both even, and is grey; (10, 0) in 1, 0 and (17, 9) in 2, 1 are white;
    // (8, 8) in 1, 1, both odd, is grey again.
    EXPECT_EQ(shown.pixel(9, 5), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(10, 0), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(17, 0), 0xFFB0B0B0u);
    EXPECT_EQ(shown.pixel(17, 9), 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixel(8, 8), 0xFFB0B0B0u);

    view.SetBackground(PreviewBackground::Color);
    view.SetBackColor(QColor(0x12, 0x34, 0x56));
    view.SetAlign(PreviewAlign::Center);
    shown = view.Rendered();
    // Centred at actual size the picture starts at (40 - 10) / 2 = 15 and (30 - 6) / 2 = 12, so x
    // = 14 is the last background pixel before it.
    EXPECT_EQ(shown.pixel(15, 12), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(14, 12), 0xFF123456u);

    view.SetAlign(PreviewAlign::Tile);
    shown = view.Rendered();
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(25, 13)}) {
        EXPECT_EQ(shown.pixel(p), 0xFF0000FFu) << p.x() << "," << p.y();
    }

    // Free scale 50 %, a two-colour picture keeps its halves under every filter.
    QImage halves = Picture(20, 10, 0xFFFF0000);
    for (int y = 0; y < 10; ++y) {
        for (int x = 10; x < 20; ++x) halves.setPixel(x, y, 0xFF00FF00);
    }
    view.SetPicture(halves);
    view.SetScaleMode(PreviewScaleMode::FreeScale);
    // 20 x 10 becomes 10 x 5, red in columns 0 to 4 and green in 5 to 9. The two picture pixels
    // checked are at opposite corners, away from the seam, where a filter may mix the colours.
    view.SetScale(0.5);
    view.SetAlign(PreviewAlign::TopLeft);
    for (int f = 0; f < kStretchFilterCount; ++f) {
        view.SetStretchFilter(static_cast<StretchFilter>(f));
        shown = view.Rendered();
        EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u) << f;
        EXPECT_EQ(shown.pixel(9, 4), 0xFF00FF00u) << f;
        EXPECT_EQ(shown.pixel(10, 0), 0xFF123456u) << f;
    }
    view.SetPicture(QImage());
    EXPECT_EQ(view.Rendered().pixel(0, 0), 0xFF123456u);
}

TEST(ListsWidgets, ShortCutTreeGroupsTheActions) {
    App();
    std::vector<TActionShortCuts> keys = {{0x4041, 0}, {0x4042, 0}, {0x70, 0x71}};
    // Captions, categories and keys run in parallel, one entry per action. The two neighbouring
    // A's share a category, so the top level has two rows and action 2 is the first child of the
    // second.
    TShortCutsModel model({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")},
                          {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}, keys);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex second = model.index(1, 0);
    EXPECT_TRUE(model.IsCategory(second));
    EXPECT_EQ(second.data(TShortCutsModel::CategoryTextRole).toString(), QStringLiteral("B"));
    EXPECT_FALSE(second.data().isValid());
    const QModelIndex three = model.index(0, 2, second);
    EXPECT_EQ(model.ActionOf(three), 2);
    EXPECT_EQ(three.data().toString(), QStringLiteral("F2"));
    EXPECT_EQ(model.index(0, 0, second).data().toString(), QStringLiteral("Three"));
    EXPECT_EQ(model.IndexOfAction(1, 1), model.index(1, 1, model.index(0, 0)));

    // 0x71 is already the secondary key of action 2, so action 0 may not have it; 0x72 is free and
    // shows as F3.
    EXPECT_EQ(model.Take(0, kShortCutColumnSecondary, 0x71).outcome,
              ShortCutEdit::Outcome::Refused);
    EXPECT_EQ(model.Take(0, kShortCutColumnSecondary, 0x72).outcome,
              ShortCutEdit::Outcome::Assigned);
    EXPECT_EQ(model.index(0, 2, model.index(0, 0)).data().toString(), QStringLiteral("F3"));
}

// Enter in the popup's scale box is the end of the edit: the value holds and the menu
// closes, so a second Enter cannot reach the item under the pointer.
TEST(ListsWidgets, EnterInThePreviewScaleClosesItsMenu) {
    test::UseLanguage("English.lng");
    test::WindowRig rig;
    rig.access.WriteSettingInteger("", "ActivePage", 1);
    rig.access.WriteSettingInteger("", "ScaleMode", 2);
    TMain& w = rig.Open();
    w.show();
    QMenu* menu = w.Menu("MenuPreview");
    ASSERT_NE(menu, nullptr);
    auto* spin = menu->findChild<QSpinBox*>(QStringLiteral("MenuPreviewScaleEdit"));
    ASSERT_NE(spin, nullptr);
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        menu->popup(w.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        // Stands in for the pointer resting on an item: an Enter that got through to the menu
        // would trigger ActPreview, and the check below that it is still checked would fail.
        menu->setActiveAction(w.Action(ActPreview));
        spin->setFocus();
        spin->selectAll();
        // Each pass types another value, 240 or 35 percent, so the second cannot succeed on what
        // the first left behind.
        QTest::keyClicks(spin,
                         enter == Qt::Key_Return ? QStringLiteral("240") : QStringLiteral("35"));
        QTest::keyClick(spin, enter);
        EXPECT_FALSE(menu->isVisible()) << "key " << enter;
        EXPECT_DOUBLE_EQ(rig.window->pageWallpapers()->Preview->Scale(),
                         enter == Qt::Key_Return ? 2.4 : 0.35);
        EXPECT_TRUE(w.Action(ActPreview)->isChecked());
        // A failed expectation does not end the loop, so the menu is closed here for the next pass
        // in any case.
        menu->hide();
    }
}

// The icon of a name that is not UTF-8 comes from the file those bytes name: a Latin-1
// "café.jpg" is a picture, not a file of unknown type.
TEST(ListsWidgets, ANameInAnotherEncodingGetsItsTypesIcon) {
    App();
    kestrine::testing::TempFolder folder;
    const std::string dir = folder.path().string() + "/";
    // The lone byte E9 is not valid UTF-8; a detour through a decoded string would change it and
    // the file would not be found.
    const std::string latin1 = dir + "caf\xE9.jpg";
    std::filesystem::copy_file(KESTRINE_FIXTURES_DIR "/jpeg/colour.jpg", latin1);
    std::filesystem::copy_file(KESTRINE_FIXTURES_DIR "/jpeg/colour.jpg", dir + "plain.jpg");
    const int plain = SystemIconIndex(dir + "plain.jpg");
    // Without this, -1 for both files would pass as equal icons.
    ASSERT_GE(plain, 0);
    EXPECT_EQ(SystemIconIndex(latin1), plain);
    EXPECT_EQ(SystemIconIndex(dir + "caf\xE9-gone.jpg"), -1);

    TFormatExts exts{std::vector<std::string>{".jpg"}};
    TDesktopProbe probe;
    TFileInfo row = TFileInfo::FromFullName(latin1);
    ExamineWallpaper(row, exts, probe);
    EXPECT_TRUE(row.Exists);
    EXPECT_EQ(row.ImageIndex, plain);
}

// Names the list cannot hold are said to be left out at the end of the search.
TEST(ListsWidgets, FolderSearchSaysHowManyNamesItLeftOut) {
    test::UseLanguage("English.lng");
    test::WindowRig rig;
    TMain& w = rig.Open();
    const std::string dir = rig.folder.path().string() + "/found/";
    std::filesystem::create_directories(dir);
    for (const char* name : {"a.jpg", "b\nc.jpg", "d\r.jpg"}) {
        rig.folder.Write(std::string("found/") + name, "x");
    }
    TDlgSearchWalls dialog(&w, rig.access);
    dialog.SetFolder(dir);
    QString said;
    // Both handlers have to be waiting in time, as Execute does not return while the dialog is
    // open. The one for the message box is set inside the first, before accept leads to the search
    // that ends in the message.
    kestrine::test::OnNextModal(QStringLiteral("TDlgSearchWalls"), [&](QWidget* modal) {
        kestrine::test::OnNext<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            box->accept();
        });
        for (int i = 0; i < dialog.Exts->count(); ++i) {
            dialog.Exts->item(i)->setCheckState(Qt::Checked);
        }
        qobject_cast<QDialog*>(modal)->accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Result(), std::vector<std::string>{dir + "a.jpg"});
    EXPECT_TRUE(said.startsWith(QStringLiteral("Files left out: 2."))) << said.toStdString();
}

}  // namespace
}  // namespace kestrine::settings
