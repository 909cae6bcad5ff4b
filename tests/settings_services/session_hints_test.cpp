#include "settings/services/session_hints.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrine::settings {
namespace {

TEST(SessionHints, TheLineADesktopWithoutAutostartNeedsAndWhetherPanelsAreKnown) {
    struct Case {
        const char* what;
        SessionHintFacts facts;
        std::optional<std::string> line;
        std::string file;
        bool wholeMonitor;
    };
    const Case cases[] = {
        {"sway", {true, true, true, false, false}, "exec kestrine", "~/.config/sway/config", false},
        {"i3 on X11",
         {false, false, true, false, false},
         "exec kestrine",
         "~/.config/i3/config",
         false},
        {"Hyprland",
         {true, false, false, true, false},
         "exec-once = kestrine",
         "~/.config/hypr/hyprland.conf",
         true},
        {"GNOME on Wayland with panels on the XWayland root",
         {true, false, false, false, true},
         std::nullopt,
         "",
         false},
        {"GNOME on Wayland without XWayland",
         {true, false, false, false, false},
         std::nullopt,
         "",
         true},
        {"an X11 desktop", {false, false, false, false, false}, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        const std::optional<AutoStartLine> line = SessionAutoStartLine(c.facts, "kestrine");
        EXPECT_EQ(line.has_value(), c.line.has_value()) << c.what;
        if (line && c.line) {
            EXPECT_EQ(line->line, *c.line) << c.what;
            EXPECT_EQ(line->file, c.file) << c.what;
        }
        EXPECT_EQ(WorkAreaIsWholeMonitor(c.facts), c.wholeMonitor) << c.what;
    }
}

TEST(SessionHints, TheLauncherByNameWhenOnThePathElseByItsPath) {
    char pattern[] = "/tmp/kestrine-path-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string saved = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
    EXPECT_EQ(LauncherCommand("/opt/k/lib/kestrine/kestrine"), "/opt/k/lib/kestrine/kestrine");
    std::ofstream(dir + "/kestrine") << "#!/bin/sh\n";
    EXPECT_EQ(LauncherCommand("/opt/k/lib/kestrine/kestrine"), "/opt/k/lib/kestrine/kestrine")
        << "not executable";
    chmod((dir + "/kestrine").c_str(), 0755);
    EXPECT_EQ(LauncherCommand("/opt/k/lib/kestrine/kestrine"), "kestrine");
    setenv("PATH", saved.c_str(), 1);
    std::filesystem::remove_all(dir);
}

// A desktop splits the bound line as a shell would, so a folder with spaces
// or quotes stays one word.
TEST(SessionHints, TheCommandToBindForEachAction) {
    const struct {
        std::string_view id;
        std::string ctl;
        std::string line;
    } cases[] = {
        {kShortcutNext, "kestrinectl", "kestrinectl next"},
        {kShortcutPrevious, "/usr/lib/kestrine/kestrinectl",
         "/usr/lib/kestrine/kestrinectl previous"},
        {kShortcutShowSettings, "/opt/My Apps/kestrinectl", "'/opt/My Apps/kestrinectl' settings"},
        {kShortcutNext, "/home/o'neil/k/kestrinectl", "'/home/o'\\''neil/k/kestrinectl' next"},
    };
    for (const auto& c : cases) EXPECT_EQ(BindCommand(c.id, c.ctl), c.line) << c.ctl;
}

}  // namespace
}  // namespace kestrine::settings
