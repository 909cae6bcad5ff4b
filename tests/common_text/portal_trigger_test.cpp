/*
 * Checks the conversion between a stored hot key number and its trigger text, then the line format
 * that carries shortcuts from a writer to a reader. The first table runs in both directions, so
 * its spellings are the canonical ones; looser spellings are tried only when reading. A refusal
 * shows as an empty string on the way out and as nullopt on the way in.
 */
#include "common/portal_trigger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/shortcut.h"

namespace kestrine {
namespace {

constexpr std::int32_t kCtrl = kShortCutCtrl, kAlt = kShortCutAlt, kShift = kShortCutShift;

TEST(PortalTrigger, StoredValuesAndTheirTriggersBothWays) {
    struct Case {
        std::int32_t stored;
        std::string trigger;
    } cases[] = {
        {kCtrl | kAlt | 'N', "CTRL+ALT+N"},
        {-(kCtrl | 221), "CTRL+LOGO+bracketright"},  // Win is stored as the sign
        {kShift | kAlt | kCtrl | 112, "CTRL+ALT+SHIFT+F1"},
        {135, "F24"},
        {kAlt | 100, "ALT+KP_4"},
        {kCtrl | '0', "CTRL+0"},
        {kCtrl | 34, "CTRL+Next"},
        {-(kAlt | 32), "ALT+LOGO+space"},
        {kCtrl | 192, "CTRL+grave"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalTrigger(c.stored), c.trigger) << c.stored;
        EXPECT_EQ(StoredHotKeyOfTrigger(c.trigger), std::optional(c.stored)) << c.trigger;
    }
}

TEST(PortalTrigger, NothingToBindGivesNoTrigger) {
    // Nothing stored, a bare modifier, a key without a keysym name, bits above the key.
    for (std::int32_t stored : {0, 16, -17, 18, kCtrl | 91, kCtrl | 0x1000 | 'N', 136}) {
        // 135 is F24, so 136 is the first code past the function keys. -17 shows that the Win sign
        // does not make a bare modifier bindable.
        EXPECT_EQ(PortalTrigger(stored), "") << stored;
    }
}

TEST(PortalTrigger, ReadsAnyCaseAndRefusesWhatIsNotATrigger) {
    EXPECT_EQ(StoredHotKeyOfTrigger("ctrl+alt+n"), std::optional(kCtrl | kAlt | 'N'));
    // Function keys count up from 112 for F1, so F12 is 112 + 11 = 123.
    EXPECT_EQ(StoredHotKeyOfTrigger("Shift+f12"), std::optional(kShift | 123));
    EXPECT_EQ(StoredHotKeyOfTrigger("kp_9"), std::optional(105));
    for (const char* bad : {"", "CTRL+", "+N", "CTRL+CTRL+N", "HYPER+N", "CTRL+ALT", "CTRL+Banana",
                            "F0", "F25", "F01", "KP_10", "CTRL N"}) {
        EXPECT_EQ(StoredHotKeyOfTrigger(bad), std::nullopt) << bad;
    }
}

TEST(DesktopShortcuts, WhatTheEngineWritesTheSettingsProgramReads) {
    const std::vector<DesktopShortcut> bound{
        {"next", "Ctrl+Alt+N"}, {"previous", ""}, {"show-settings", "Meta+=\nS"}};
    const std::string text = DesktopShortcutsText(bound);
    // An entry takes one line, so the line feed inside a trigger is written as a space.
    EXPECT_EQ(text, "next=Ctrl+Alt+N\nprevious=\nshow-settings=Meta+= S\n");
    const std::vector<DesktopShortcut> read = ParseDesktopShortcuts(text);
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[0], bound[0]);
    EXPECT_EQ(read[1], bound[1]);
    // The reader splits at the first "=", so a later one stays in the trigger.
    EXPECT_EQ(read[2].trigger, "Meta+= S");
    EXPECT_EQ(ParseDesktopShortcuts("garbage\n=x\nnext=F5"),
              (std::vector<DesktopShortcut>{{"next", "F5"}}));
}

}  // namespace
}  // namespace kestrine
