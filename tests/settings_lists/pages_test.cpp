// The list pages inside the real settings window on the offscreen platform: rows
// examined when shown, the preview through the image library, sorting by the header,
// the list commands through their actions, the preview popup, the panel placement, the
// shortcuts editor, the applications, and what is saved afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <optional>

#include "common/list_files.h"
#include "rastrel.h"
#include "settings/app/dlg_search_walls.h"
#include "settings/app/file_list_commands.h"
#include "settings/app/page_applications.h"
#include "settings/app/page_shortcuts.h"
#include "settings/app/page_wall_settings.h"
#include "settings/app/page_wallpapers.h"
#include "settings/services/exception_info.h"
#include "tests/settings_app/rig.h"
#include "tests/support/modal.h"

namespace kestrine::settings {
namespace {

namespace fs = std::filesystem;
using test::UseLanguage;
using test::WindowRig;

using kestrine::test::OnNext;
using kestrine::test::OnNextModal;

// Must be called before the step that opens the box: that step blocks in the box's modal loop
// until the armed handler clicks the button.
void Answer(QMessageBox::StandardButton button) {
    OnNext<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
}

// A window over real files: pictures the fixtures hold, a damaged picture, a text file
// and a missing one.
struct PagesRig {
    // Everything here is on disk before a window exists, and no list file is written yet, so a
    // test that skips List starts without one. English is set because later checks compare visible
    // text; a test wanting another language sets it after this and before Open. In broken.jpg the
    // first three bytes are those of a JPEG and the rest is plain text, so it passes for a picture
    // until it is decoded.
    PagesRig() {
        UseLanguage("English.lng");
        pictures = (rig.folder / "pictures").string() + "/";
        fs::create_directories(pictures);
        fs::create_directories(rig.folder / "lists");
        fs::copy_file(KESTRINE_FIXTURES_DIR "/jpeg/colour.jpg", pictures + "colour.jpg");
        fs::copy_file(KESTRINE_FIXTURES_DIR "/png/grey8.png", pictures + "grey8.png");
        rig.folder.Write("pictures/broken.jpg", "\xFF\xD8\xFF not really");
        rig.folder.Write("pictures/notes.txt", "text");
    }
    // Writes the list the window starts with, so it is called before Open. Names are prefixed but
    // neither checked nor made unique, which lets a test list missing files and duplicates.
    void List(const std::vector<std::string>& names) {
        std::vector<std::string> lines;
        lines.reserve(names.size());
        for (const auto& n : names) lines.push_back(pictures + n);
        rig.folder.Write("lists/tester.lst", ListFileBytes(lines));
    }
    // The page number is stored before the window is created, so the window starts on that page
    // rather than being switched to it. The 30 ms of event loop after show() let the first
    // painting happen, and the tests count on rows having been painted by then. The rig keeps the
    // window; callers get a reference.
    TMain& Open(int page) {
        rig.access.WriteSettingInteger("", "ActivePage", page);
        TMain& w = rig.Open();
        w.show();
        QTest::qWait(30);
        return w;
    }
    // Reaches through the rig's window, so it is usable only after Open.
    TPageWallpapers& Walls() { return *rig.window->pageWallpapers(); }
    // The short wait runs the event loop once the row is chosen, so work queued by the selection
    // gets a chance to start; a picture may still need PreviewShows to be waited for.
    void Select(int row) {
        Walls().Wallpapers->SelectRow(row);
        QTest::qWait(1);
    }
    // Waits for the preview to settle on the latest selection.
    bool PreviewShows(int width) {
        // Pictures are told apart by width alone: 40 is colour.jpg, 37 is grey8.png and 0 is an
        // empty preview. A preview that already has the width passes at once, so consecutive steps
        // need different widths to prove a change.
        return QTest::qWaitFor([&] { return Walls().Preview->Picture().width() == width; }, 5000);
    }
    // Names gives the rows held in memory, while Read gives the bytes on disk, which follow the
    // rows only after SaveSettings.
    std::vector<std::string> Names() const { return FullNames(rig.window->State().wallpapers); }
    std::string Read() const { return testing::ReadBytes(rig.folder / "lists" / "tester.lst"); }

    WindowRig rig;
    std::string pictures;
};

TEST(ListPages, RowsOfAPageNotShownStayUnexamined) {
    PagesRig r;
    // Both are rows that a save drops once they have been examined, as the next test shows, so
    // finding them still in the file at the end proves they were not.
    r.List({"missing.jpg", "notes.txt"});
    TMain& w = r.Open(0);
    // The list lays its rows out even while hidden; measuring is not painting.
    r.Walls().Wallpapers->doItemsLayout();
    QTest::qWait(30);
    ASSERT_EQ(w.State().wallpapers.size(), 2u);
    for (const auto& row : w.State().wallpapers) EXPECT_FALSE(row.Examined) << row.FileName;
    w.SaveSettings();
    // A row that was never examined is written back as it came, even though its file is missing or
    // of no known type.
    EXPECT_EQ(r.Read(), ListFileBytes({r.pictures + "missing.jpg", r.pictures + "notes.txt"}));
}

TEST(ListPages, PreviewFollowsTheSelectionAndErrorsReachTheDialog) {
    PagesRig r;
    r.List({"colour.jpg", "notes.txt", "grey8.png", "missing.jpg", "broken.jpg"});
    TMain& w = r.Open(1);
    // The first row is selected without any click, and its picture loads from that alone.
    EXPECT_EQ(r.Walls().SelectedRow(), 0);
    ASSERT_TRUE(r.PreviewShows(40));
    EXPECT_EQ(r.Walls().Preview->Picture().height(), 24);
    // All five rows fit in the painted view, so showing the page examined each of them, not just
    // the selected one.
    for (const auto& row : w.State().wallpapers) EXPECT_TRUE(row.Examined) << row.FileName;
    EXPECT_EQ(w.State().wallpapers[1].ImageIndex, kUnknownTypeImage);
    EXPECT_EQ(w.State().wallpapers[3].ImageIndex, kMissingFileImage);

    // No reader: an empty preview without a message.
    r.Select(1);
    ASSERT_TRUE(r.PreviewShows(0));
    r.Select(2);
    ASSERT_TRUE(r.PreviewShows(37));
    // A damaged picture: the library's error in the error dialog, the picture stays.
    std::string shown;
    // Armed before row 4 is selected, because the error dialog runs its own event loop and nothing
    // after the selection would run until it closes. The object name goes into the text first, so
    // the text is non-empty for any named dialog and a wrong one shows up in the failure message.
    OnNextModal([&](QWidget* modal) {
        shown = modal->objectName().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown += ": " + box->text().toStdString();
        } else if (auto* text = modal->findChild<QLabel*>(QStringLiteral("Text"))) {
            shown += ": " + text->text().toStdString();  // the error dialog's class and message
        }
        // Closing the dialog ends its modal loop and lets the waiting test go on.
        qobject_cast<QDialog*>(modal)->reject();
    });
    r.Select(4);
    // The error may come after Select has returned, so the test waits for the handler rather than
    // for the preview, whose width is not going to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 5000));
    EXPECT_NE(shown.find("TDlgException"), std::string::npos) << shown;
    EXPECT_NE(shown.find("EJPEGError"), std::string::npos) << shown;
    // 37 is still grey8.png from row 2: a failed load does not clear the preview.
    EXPECT_EQ(r.Walls().Preview->Picture().width(), 37);
    // Missing: emptied without asking the library.
    const auto generation = r.Walls().PreviewGeneration();
    r.Select(3);
    // Checked without PreviewShows, since no load has to finish before the preview is emptied. The
    // generation still has to rise, so the change counts as a new preview request.
    EXPECT_EQ(r.Walls().Preview->Picture().width(), 0);
    EXPECT_GT(r.Walls().PreviewGeneration(), generation);

    // With the preview hidden nothing is loaded.
    w.Action(ActPreview)->trigger();
    EXPECT_FALSE(r.Walls().PanelPreview->isVisible());
    // Taken after the panel is hidden, so that whatever hiding does to the counter is left out of
    // the comparison.
    const auto hidden = r.Walls().PreviewGeneration();
    r.Select(0);
    r.Select(2);
    EXPECT_EQ(r.Walls().PreviewGeneration(), hidden);

    // The shown missing and unknown rows leave the list file.
    w.SaveSettings();
    // The damaged picture stays: a row is dropped for a missing file or an unknown type, not for
    // contents that fail to decode.
    EXPECT_EQ(r.Read(), ListFileBytes({r.pictures + "colour.jpg", r.pictures + "grey8.png",
                                       r.pictures + "broken.jpg"}));
}

TEST(ListPages, HeaderSortsAndCommandsRunThroughTheirActions) {
    PagesRig r;
    // The list holds grey8.png twice and Colour.JPG, which differs from colour.jpg only in case
    // and was not created on disk.
    r.List({"grey8.png", "colour.jpg", "notes.txt", "missing.jpg", "Colour.JPG", "grey8.png"});
    TMain& w = r.Open(1);
    QHeaderView* header = r.Walls().Wallpapers->header();
    auto click = [&](int section) {
        // Mouse events of a header go to its viewport, so the point is in viewport coordinates.
        // Five pixels in from the left lands on the section itself and not on the grip that
        // resizes its neighbour.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, 5));
    };
    click(0);  // the number column does not sort
    EXPECT_EQ(r.Names()[0], r.pictures + "grey8.png");
    click(1);
    const std::string p = r.pictures;
    // By byte value Colour.JPG would come before colour.jpg. The expected order treats the two as
    // equal and keeps them as they stood in the list.
    EXPECT_EQ(r.Names(),
              (std::vector<std::string>{p + "colour.jpg", p + "Colour.JPG", p + "grey8.png",
                                        p + "grey8.png", p + "missing.jpg", p + "notes.txt"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(1);
    EXPECT_EQ(r.Names().front(), p + "notes.txt");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Move up on the second row makes it the first; move down is off on the last row.
    r.Select(1);
    // Enabled states are brought up to date by this call, so it comes between a change of
    // selection or list and a check of isEnabled().
    w.UpdateActions();
    ASSERT_TRUE(w.Action(ActWallsUp)->isEnabled());
    w.Action(ActWallsUp)->trigger();
    EXPECT_EQ(r.Names().front(), p + "missing.jpg");
    EXPECT_EQ(r.Walls().SelectedRow(), 0);
    r.Select(5);
    w.UpdateActions();
    EXPECT_FALSE(w.Action(ActWallsDown)->isEnabled());
    // Row 5 is Colour.JPG here, since equal names keep their order in the descending sort as well.
    // Deleting the last row moves the selection to the new last one, row 4, instead of leaving
    // none.
    w.Action(ActWallsDelete)->trigger();
    EXPECT_EQ(r.Names().size(), 5u);
    EXPECT_EQ(r.Walls().SelectedRow(), 4);

    w.Action(ActWallsDeleteNonExists)->trigger();
    const auto remaining = r.Names();
    EXPECT_EQ(std::count(remaining.begin(), remaining.end(), p + "missing.jpg"), 0);
    w.Action(ActWallsDeleteDuplicates)->trigger();
    // One grey8.png is left. The names are expected in ascending order although the list had been
    // sorted descending, so the order on screen does not survive these removals.
    EXPECT_EQ(r.Names(),
              (std::vector<std::string>{p + "colour.jpg", p + "grey8.png", p + "notes.txt"}));

    // Clearing asks first; No leaves the list as it was.
    Answer(QMessageBox::No);
    // The answer has to be armed again for each trigger, because one handler serves one box.
    w.Action(ActWallsClear)->trigger();
    EXPECT_EQ(r.Names().size(), 3u);
    Answer(QMessageBox::Yes);
    w.Action(ActWallsClear)->trigger();
    EXPECT_TRUE(r.Names().empty());
    w.UpdateActions();
    // An empty list leaves nothing to clear and no wallpaper to go to, so both actions turn off.
    EXPECT_FALSE(w.Action(ActWallsClear)->isEnabled());
    EXPECT_FALSE(w.Action(ActNextWall)->isEnabled());
}

TEST(ListPages, PreviewPopupScaleAndPanelPlacement) {
    PagesRig r;
    r.List({"colour.jpg"});
    // These settings are read as the window is built, so they are all written before Open. A dock
    // of "None" makes the panel float at the stored size, mode 2 is the free scale, and a scale of
    // 150 percent becomes the factor 1.5.
    r.rig.access.WriteSettingString("Positions", "TMain - PanelPreview - Dock", "None");
    r.rig.access.WriteSettingInteger("Positions", "TMain - PanelPreview - Left", 30);
    r.rig.access.WriteSettingInteger("Positions", "TMain - PanelPreview - Top", 40);
    r.rig.access.WriteSettingInteger("Positions", "TMain - PanelPreview - Width", 250);
    r.rig.access.WriteSettingInteger("Positions", "TMain - PanelPreview - Height", 180);
    r.rig.access.WriteSettingInteger("", "ScaleMode", 2);
    r.rig.access.WriteSettingInteger("", "PreviewScale", 150);
    TMain& w = r.Open(1);
    EXPECT_TRUE(r.Walls().PanelPreview->isFloating());
    EXPECT_EQ(r.Walls().PanelPreview->size(), QSize(250, 180));
    EXPECT_EQ(r.Walls().Preview->ScaleMode(), PreviewScaleMode::FreeScale);
    EXPECT_DOUBLE_EQ(r.Walls().Preview->Scale(), 1.5);

    QMenu* menu = w.Menu("MenuPreview");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        // Separators become dashes, so one string comparison checks the items, their order and
        // their grouping together.
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    }
    EXPECT_EQ(items.join(QLatin1Char(' ')).toStdString(),
              "ActPreview - ActPreviewOrig ActPreviewScale ActPreviewResize ActPreviewStretch - "
              "MenuPreviewScale - ActPreviewTopLeft ActPreviewCenter ActPreviewTile - "
              "ActPreviewFilterNearest ActPreviewFilterDraft ActPreviewFilterLinear "
              "ActPreviewFilterCosine ActPreviewFilterSpline ActPreviewFilterLanczos "
              "ActPreviewFilterMitchell - ActPreviewBackNormal ActPreviewBackColor "
              "ActPreviewBackPaint");
    auto* spin = menu->findChild<QSpinBox*>(QStringLiteral("MenuPreviewScaleEdit"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->suffix(), QStringLiteral(" %"));
    EXPECT_EQ(spin->minimum(), 5);
    EXPECT_EQ(spin->maximum(), 500);
    // Emitting the signal refreshes the scale editor as opening the menu would, without a popup
    // that would have to be closed again.
    emit menu->aboutToShow();
    EXPECT_TRUE(spin->isEnabled());
    EXPECT_EQ(spin->value(), 150);
    // The new value reaches the preview as soon as it is set, with no confirmation: 29 percent
    // gives 0.29.
    spin->setValue(29);
    EXPECT_DOUBLE_EQ(r.Walls().Preview->Scale(), 0.29);
    w.Action(ActPreviewResize)->trigger();
    // The editor follows the mode only when the menu is about to show, so the signal is emitted
    // again after switching to resize, where a free percentage does not apply.
    emit menu->aboutToShow();
    EXPECT_FALSE(spin->isEnabled());

    w.Action(ActPreviewBackPaint)->trigger();
    EXPECT_EQ(r.Walls().Preview->Background(), PreviewBackground::Checker);
    w.SaveSettings();
    // In floating point 0.29 * 100 is slightly below 29, so cutting off the fraction would store
    // 28. The percentage is also kept although the mode is no longer the free scale.
    EXPECT_EQ(r.rig.access.ReadSettingInteger("", "PreviewScale", 0), 29);
    EXPECT_EQ(r.rig.access.ReadSettingInteger("", "ScaleMode", 0), 3);
    EXPECT_EQ(r.rig.access.ReadSettingInteger("", "PreviewBackColor", 0), 2);
    EXPECT_EQ(r.rig.access.ReadSettingString("Positions", "TMain - PanelPreview - Dock", ""),
              "None");
}

// The Size column keeps a stored width; without one it shows the widest size it groups,
// 9,999,999 KB, whole in the list's font, and the save stores the width shown.
TEST(ListPages, SizeColumnFitsItsWidestSizeUnlessAWidthIsStored) {
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // in one piece, \x96 and the 3 would be read as a single escape.
    const std::string name =
        "Wallpapers - Column \xE2\x84\x96"
        "3";
    // The first pass has no stored width and the second has 77, which must be kept even where it
    // is too narrow for the text.
    for (const std::optional<int> stored : {std::optional<int>(), std::optional<int>(77)}) {
        SCOPED_TRACE(stored.value_or(-1));
        PagesRig r;
        // 9,999,999 * 1024 is 10,239,998,976 bytes, more than 32 bits hold, hence the LL. The file
        // is resized before the window opens so that the row is examined at its full size.
        fs::resize_file(r.pictures + "notes.txt", 9'999'999LL * 1024);  // sparse
        r.List({"notes.txt"});
        if (stored) r.rig.access.WriteSettingInteger("History", name, *stored);
        TMain& w = r.Open(1);
        TListView& view = *r.Walls().Wallpapers;
        const QModelIndex size = view.model()->index(0, kColumnSize);
        // The returned icon is ignored; asking for it examines the row, which fills in the size
        // text that the next check and the measuring below depend on.
        view.model()->data(view.model()->index(0, kColumnName), Qt::DecorationRole);  // examined
        ASSERT_TRUE(size.data().toString().startsWith(QStringLiteral("9")))
            << size.data().toString().toStdString();
        const int shown = view.header()->sectionSize(kColumnSize);
        if (stored) {
            EXPECT_EQ(shown, *stored);
        } else {
            // What the view itself needs to show the cell whole.
            const QAbstractItemView& measured = view;
            // Measured through the base class because sizeHintForColumn is public in
            // QAbstractItemView but protected in QTreeView; the call is virtual, so the view's own
            // measuring still runs.
            EXPECT_GE(shown, measured.sizeHintForColumn(kColumnSize));
        }
        w.SaveSettings();
        // Holds in both passes: a stored 77 comes back as 77, and a fitted width is written
        // although none was stored before.
        EXPECT_EQ(r.rig.access.ReadSettingInteger("History", name, -1), shown);
    }
}

// The shortcut columns are 150 wide unless their titles need more, as in Russian.
TEST(ListPages, ShortCutColumnsFitTheirTitles) {
    for (const char* language : {"English.lng", "Russian.lng"}) {
        SCOPED_TRACE(language);
        PagesRig r;
        // Comes after the rig, whose constructor sets English, and before Open, so that the column
        // titles and widths are made in this language.
        UseLanguage(language);
        TMain& w = r.Open(3);
        QHeaderView* header = w.pageShortCuts()->ShortCuts->header();
        for (int c : {1, 2}) {
            const QString title =
                header->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // The title needs its text width plus 4 pixels on each side. Together with the check
            // for 150, this makes the larger of the two the least width allowed.
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(title) + 2 * 4);
            EXPECT_GE(header->sectionSize(c), 150);
        }
        EXPECT_GE(header->sectionSize(0), 100);
    }
}

TEST(ListPages, ShortCutsEditorTakesKeysOrNamesTheirOwner) {
    PagesRig r;
    TMain& w = r.Open(3);
    TPageShortCuts& page = *w.pageShortCuts();
    TShortCutsModel& model = *page.Model();
    // Without a parent index this counts top-level rows only; actions are found through
    // IndexOfAction instead.
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.index(0, 0).data(TShortCutsModel::CategoryTextRole).toString(),
              QStringLiteral("01 - Window"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("First shortcut"));
    // The page starts on the first row, a category: it never shows as selected, so the
    // cell its band leaves free is the list's white, not the selection's colour.
    const QModelIndex category = model.index(0, 2);
    EXPECT_EQ(page.ShortCuts->currentIndex().row(), 0);
    EXPECT_FALSE(page.ShortCuts->selectionModel()->isSelected(category));
    const QRect free = page.ShortCuts->visualRect(category);
    const QImage shot = page.ShortCuts->viewport()->grab().toImage();
    // visualRect and the grabbed viewport share the same coordinates. The point lies a quarter of
    // the width right of the centre, well inside the cell and away from its borders.
    EXPECT_EQ(shot.pixelColor(free.center() + QPoint(free.width() / 4, 0)), QColor(Qt::white));
    // Makes the cell current and then calls the click handler directly, so no mouse position is
    // involved. Column 1 edits an action's primary key and column 2 its secondary one; the index
    // is returned for checking the editor's place and the cell's text.
    auto click = [&](int action, int column) {
        const QModelIndex cell = model.IndexOfAction(action, column);
        page.ShortCuts->setCurrentIndex(cell);
        page.ShortCutsColumnClick(cell);
        return cell;
    };

    const QModelIndex cell = click(ActSettingsApps, 1);
    EXPECT_TRUE(page.FHotKey->isVisible());
    EXPECT_EQ(page.FHotKey->geometry(), page.ShortCuts->visualRect(cell));
    // A key is one number: 0x8000 stands for Alt, 0x4000 for Ctrl, and the low byte is the key
    // code. 0x33 is the digit 3, and 0x78 is F9, eight after F1 at 0x70.
    EXPECT_EQ(page.FHotKey->GetShortCut(), 0x8033);  // Alt+3
    page.FHotKey->SetShortCut(0x4078);               // Ctrl+F9
    // Setting the key in the editor is enough: the stored state, the live action and the cell's
    // text all change at once, before any save.
    EXPECT_EQ(w.State().shortCuts[ActSettingsApps].primary, 0x4078);
    EXPECT_EQ(w.Action(ActSettingsApps)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Ctrl + F9"));

    // Another action's key is refused with its owner named; the editor empties.
    click(ActSettingsList, 2);
    page.FHotKey->SetShortCut(0x8031);  // Alt+1, the first page's
    EXPECT_EQ(w.StatusText().toStdString(),
              "The shortcut \"Alt + 1\" already belongs to the command \"Wallpaper settings\"");
    // The editor shows no key after a refusal, and the action's secondary key stays 0, so nothing
    // of the refused key is kept.
    EXPECT_EQ(page.FHotKey->GetShortCut(), 0);
    EXPECT_EQ(w.State().shortCuts[ActSettingsList].secondary, 0);
    // An action's own other key is accepted.
    page.FHotKey->SetShortCut(0x8032);
    EXPECT_EQ(w.State().shortCuts[ActSettingsList].secondary, 0x8032);

    // Column 0 holds the name and not a key, so a click there closes the editor left open by the
    // step above.
    click(ActSettingsList, 0);
    EXPECT_FALSE(page.FHotKey->isVisible());
    page.ShortCuts->setCurrentIndex(model.index(1, 0));
    // A key column alone does not open the editor: this top-level row has no action to edit.
    page.ShortCutsColumnClick(model.index(1, 1));
    EXPECT_FALSE(page.FHotKey->isVisible());
    // Puts the editor on a key cell again, so that leaving the page has something to hide.
    click(ActClose, 1);
    w.ShowPage(0);
    EXPECT_FALSE(page.FHotKey->isVisible());

    w.SaveSettings();
    EXPECT_EQ(r.rig.access.ReadSettingInteger("ShortCuts", PrimaryShortCutName(ActSettingsApps), 0),
              0x4078);
}

TEST(ListPages, ApplicationsKeepEveryRow) {
    PagesRig r;
    // Four rows: the blank line in the middle counts as one, the repeated path is not merged, and
    // the final line break does not start a fifth.
    r.rig.access.WriteSettingString("", "Applications",
                                    "/usr/bin/env\r\n/nowhere/gone\r\n\r\n/usr/bin/env\r\n");
    TMain& w = r.Open(2);
    TPageApplications& page = *w.pageApplications();
    ASSERT_EQ(w.State().applications.size(), 4u);
    EXPECT_EQ(page.SelectedRow(), 0);
    QTest::qWait(30);
    EXPECT_EQ(w.State().applications[1].ImageIndex, kMissingFileImage);
    // With the header not clickable, the order changes only through the move commands.
    EXPECT_FALSE(page.Applications->header()->sectionsClickable());
    page.Applications->SelectRow(1);
    w.Action(ActAppsUp)->trigger();
    EXPECT_EQ(w.State().applications[0].FullName(), "/nowhere/gone");
    w.SaveSettings();
    // Unlike the wallpaper list, a save here keeps the missing file as well as the blank and
    // repeated rows; only the move of row 1 to the top shows.
    EXPECT_EQ(r.rig.access.ReadSettingString("", "Applications", ""),
              "/nowhere/gone\r\n/usr/bin/env\r\n\r\n/usr/bin/env\r\n");
}

TEST(ListPages, FolderSearchDialogStoresItsChoicesAndFindsTheFiles) {
    PagesRig r;
    TMain& w = r.Open(1);
    {
        // The inner scope destroys this dialog before the second one is built, so the second can
        // get the choices only from the settings store.
        TDlgSearchWalls dialog(&w, r.rig.access);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add a folder"));
        EXPECT_EQ(dialog.IncludeSubDirs->text(), QStringLiteral("Include subfolders"));
        EXPECT_TRUE(dialog.IncludeSubDirs->isChecked());
        EXPECT_FALSE(dialog.IncludeHiddenFiles->isChecked());
        ASSERT_EQ(dialog.Exts->count(), GetFormatCount());
        EXPECT_EQ(dialog.Exts->item(0)->text(), QStringLiteral("BMP - Windows bitmaps"));
        // Only PNG taken.
        for (int i = 0; i < dialog.Exts->count(); ++i) {
            dialog.Exts->item(i)->setCheckState(
                dialog.Exts->item(i)->text().startsWith(QStringLiteral("PNG ")) ? Qt::Checked
                                                                                : Qt::Unchecked);
        }
        dialog.IncludeSubDirs->setChecked(false);
        dialog.SetFolder(r.pictures);
        OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
        ASSERT_TRUE(dialog.Execute());
        // The folder also holds colour.jpg, broken.jpg and notes.txt, so a single result shows
        // that the unchecked formats are left out.
        EXPECT_EQ(dialog.Result(), std::vector<std::string>{r.pictures + "grey8.png"});
    }
    const TSearchOptions stored = ReadSearchOptions(r.rig.access, GetFormatCount());
    EXPECT_FALSE(stored.includeSubDirs);
    // The stored formats are a string with '1' for a checked one, and only PNG was checked.
    EXPECT_EQ(std::count(stored.searchExts.begin(), stored.searchExts.end(), '1'), 1);
    {
        TDlgSearchWalls dialog(&w, r.rig.access);
        EXPECT_FALSE(dialog.IncludeSubDirs->isChecked());
        // Cancel stores nothing.
        dialog.IncludeSubDirs->setChecked(true);
        OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_TRUE(dialog.Result().empty());
    }
    // The box was checked again before cancelling, so a false here is the value from the accepted
    // run.
    EXPECT_FALSE(ReadSearchOptions(r.rig.access, GetFormatCount()).includeSubDirs);

    r.Walls().AddRows({r.pictures + "grey8.png"});
    EXPECT_EQ(w.CurrentPage(), 1);
    // No list file was written, so the added row is the only one.
    EXPECT_EQ(r.Names(), std::vector<std::string>{r.pictures + "grey8.png"});
}

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
  public:
    // The old value is copied before setenv runs, because the pointer from getenv may not stay
    // valid after it. A variable that was unset is kept as nullopt, which is different from one
    // set to an empty string.
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // Goes backwards so that a name set twice ends at its first value: going from x to y and then
    // to z saves x and y, and the undo puts back y and then x.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// With no folder remembered, every chooser opens in the user's pictures folder, or the
// home folder when there is none; never in the program's working folder.
TEST(ListPages, ChoosersWithoutHistoryOpenInPicturesElseHome) {
    PagesRig r;
    const std::string home = (r.rig.folder / "home").string();
    fs::create_directories(home + "/Photos");
    fs::create_directories(home + "/.config");
    r.rig.folder.Write("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    // Declared after the rig, so it is destroyed first and the variables are back before the rig
    // is taken down.
    ScopedEnvironment environment;
    environment.Set("HOME", home);
    // Needed besides HOME: where this variable is already set it is used in place of ~/.config,
    // and the machine's own folders would be read.
    environment.Set("XDG_CONFIG_HOME", home + "/.config");
    TMain& w = r.Open(0);
    // Clicking a disabled button does nothing, so without this the sound chooser would never open.
    w.pageWallSettings()->PlaySound->click();  // the sound chooser's button is on with it
    const std::pair<const char*, std::function<void()>> choosers[] = {
        {"wallpaper files", [&] { r.Walls().AddFiles(); }},
        {"wallpaper folder", [&] { r.Walls().AddFolder(); }},
        {"applications", [&] { w.pageApplications()->AddApplications(); }},
        {"sound file", [&] { w.pageWallSettings()->BrowseSoundFile->click(); }},
    };
    for (const std::string& want : {home + "/Photos", home}) {
        // Has to be the second pass, as it removes the folder the first one expects. The
        // configuration still names it, so this covers a pictures folder that is set but does not
        // exist.
        if (want == home) fs::remove(home + "/Photos");  // named, but not there
        for (const auto& [name, open] : choosers) {
            std::string opened;
            OnNext<QFileDialog>([&opened](QFileDialog* dialog) {
                opened = dialog->directory().absolutePath().toStdString();
                // Rejecting chooses nothing, so no folder is remembered and the next chooser again
                // starts without history.
                dialog->reject();
            });
            open();
            // The string is new for each chooser, so one that fails to open leaves it empty and
            // the check names it.
            EXPECT_EQ(opened, want) << name;
        }
    }
}

TEST(ListPages, AStoreThatTakesNoWritesLosesNoChoice) {
    PagesRig r;
    TMain& w = r.Open(1);
    // The chooser opens in the pictures' folder and the name is typed as a user types it:
    // found on disk at once, however far its view has read the folder.
    WriteHistoryFolder(r.rig.access, kBrowseAddWalls, r.pictures);
    // Comes after the history folder is stored, since that write would be refused as well.
    r.rig.access.RefuseWrites("the store takes no writes");
    std::vector<std::string> errors;
    // Each call arms one handler for one error dialog, matched by its object name, so it is called
    // again for every failure expected.
    auto dismissError = [&errors] {
        OnNextModal(QStringLiteral("TDlgException"), [&errors](QWidget* modal) {
            errors.push_back(modal->objectName().toStdString());
            qobject_cast<QDialog*>(modal)->accept();
        });
    };
    // The chosen files come back though their folder cannot be remembered.
    OnNext<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // ASSERT_NE returns from the function it stands in, here the handler, and that is possible
        // because the handler returns nothing.
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("grey8.png"));
        // Armed inside the file dialog's handler, right before accepting, because the failed write
        // of the folder follows from the acceptance.
        dismissError();
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still checks the typed name.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(ChooseFiles(&w, QStringLiteral("AddFilesDialog"), QStringLiteral("*"), r.rig.access,
                          kBrowseAddWalls),
              std::vector<std::string>{r.pictures + "grey8.png"});
    // The search runs with options that could not be stored.
    TDlgSearchWalls dialog(&w, r.rig.access);
    dialog.SetFolder(r.pictures);
    OnNextModal(QStringLiteral("TDlgSearchWalls"), [&](QWidget* modal) {
        dismissError();
        qobject_cast<QDialog*>(modal)->accept();
    });
    ASSERT_TRUE(dialog.Execute());
    // The search goes by the format's extension and not by the contents, so the damaged broken.jpg
    // counts while notes.txt does not.
    EXPECT_EQ(dialog.Result().size(), 3u);  // colour.jpg, broken.jpg, grey8.png
    // One error from the chooser and one from the search: each failure is reported once and
    // neither stops the operation.
    EXPECT_EQ(errors, (std::vector<std::string>{"TDlgException", "TDlgException"}));
}

}  // namespace
}  // namespace kestrine::settings
