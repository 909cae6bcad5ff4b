// The list pages inside the real settings window on the offscreen platform.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "settings/app/page_applications.h"
#include "settings/app/page_shortcuts.h"
#include "settings/app/page_wallpapers.h"
#include "tests/settings_app/rig.h"

namespace kestrine::settings {
namespace {

using test::WindowRig;

TEST(ListPages, RowsOfAPageNotShownStayUnexamined) {
    WindowRig rig;
    std::filesystem::create_directories(rig.folder / "lists");
    rig.folder.Write("lists/tester.lst", "/pictures/one.jpg\r\n/pictures/two.png\r\n");
    TMain& window = rig.Open();
    window.show();
    // The list lays its rows out even while hidden; measuring is not painting.
    window.pageWallpapers()->Wallpapers->doItemsLayout();
    QTest::qWait(50);
    ASSERT_EQ(window.State().wallpapers.size(), 2u);
    for (const auto& row : window.State().wallpapers) EXPECT_FALSE(row.Examined) << row.FileName;
}

}  // namespace
}  // namespace kestrine::settings
