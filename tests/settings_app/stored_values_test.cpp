// What the settings window writes back of values it read: bytes of file names, values
// it never showed, values it cannot show.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTest>

#include "common/settings_schema.h"
#include "settings/app/page_wallpapers.h"
#include "tests/settings_app/rig.h"

namespace kestrine::settings::test {
namespace {

std::optional<StoredValue> Stored(WindowRig& rig, std::string_view subkey, std::string_view name) {
    return rig.access.store().QueryValue(SettingAccess::SettingKeyPath(subkey), name);
}

TEST(StoredValues, PreviewPanelNeverShownKeepsItsStoredPlace) {
    UseLanguage("English.lng");
    struct Case {
        const char* dock;
        std::int32_t left, top, width, height;
    };
    const Case cases[] = {
        {"DockRight", 0, 0, 333, 444},
        {"None", 10, 20, 100, 90},  // floating, smaller than the panel can be shown
    };
    for (const bool visited : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.dock) + (visited ? ", list page shown" : ""));
            WindowRig rig;
            const std::string prefix = "TMain - PanelPreview - ";
            rig.access.WriteSettingString("Positions", prefix + "Dock", c.dock);
            rig.access.WriteSettingInteger("Positions", prefix + "Left", c.left);
            rig.access.WriteSettingInteger("Positions", prefix + "Top", c.top);
            rig.access.WriteSettingInteger("Positions", prefix + "Width", c.width);
            rig.access.WriteSettingInteger("Positions", prefix + "Height", c.height);
            TMain& w = rig.Open();
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            QSize shown(c.width, c.height);
            if (visited) {
                w.Action(ActSettingsList)->trigger();
                QDockWidget* panel = w.pageWallpapers()->PanelPreview;
                ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 2000));
                shown = panel->size();
                w.Action(ActSettingsWall)->trigger();
            }
            w.close();
            EXPECT_EQ(Stored(rig, "Positions", prefix + "Width")->dword, shown.width());
            EXPECT_EQ(Stored(rig, "Positions", prefix + "Height")->dword, shown.height());
            if (!visited) {
                EXPECT_EQ(Stored(rig, "Positions", prefix + "Left")->dword, c.left);
                EXPECT_EQ(Stored(rig, "Positions", prefix + "Top")->dword, c.top);
            }
        }
    }
}

}  // namespace
}  // namespace kestrine::settings::test
