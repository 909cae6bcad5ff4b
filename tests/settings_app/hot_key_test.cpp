// THotKeyEx and the one table between Qt keys and virtual-key codes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "common/shortcut.h"
#include "settings/app/hot_key_edit.h"
#include "settings/app/key_table.h"
#include "tests/settings_app/rig.h"

namespace kestrine::settings::test {
namespace {

TEST(KeyTable, EveryNamedKeyHasAQtKeyAndBack) {
    int named = 0;
    for (std::uint32_t vk = 1; vk < 256; ++vk) {
        if (KeyName(vk).empty()) continue;
        ++named;
        const QKeyCombination key = QtKeyOf(vk);
        ASSERT_NE(key.key(), Qt::Key_unknown) << vk << " " << KeyName(vk);
        EXPECT_EQ(VirtualKeyOf(key.key(), key.keyboardModifiers()), vk) << KeyName(vk);
    }
    EXPECT_GT(named, 100);
}

TEST(KeyTable, ShiftedSymbolsKeypadAndOtherAlphabets) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t scanCode;
        std::uint32_t vk;
    };
    const Case cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, 0, '1'},
        {Qt::Key_BraceRight, Qt::ShiftModifier, 0, 221},
        {Qt::Key_Bar, Qt::ShiftModifier, 0, 220},
        {Qt::Key_7, Qt::KeypadModifier, 0, 103},
        {Qt::Key_7, Qt::NoModifier, 0, '7'},
        {Qt::Key_Home, Qt::KeypadModifier, 0, 36},  // keypad 7 without Num Lock
        {Qt::Key_Enter, Qt::KeypadModifier, 0, 13},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0, 106},
        {Qt::Key_F13, Qt::NoModifier, 0, 124},
        {Qt::Key_Super_L, Qt::MetaModifier, 0, 91},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, 16},
        {0x0444, Qt::NoModifier, 38, 'A'},  // Cyrillic ef on the A key
        {0x0445, Qt::NoModifier, 34, 219},  // Cyrillic ha on the [ key
        {0x0444, Qt::NoModifier, 0, 0},     // no place known
        {Qt::Key_unknown, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.key, c.modifiers, c.scanCode), c.vk) << std::hex << c.key;
    }
    EXPECT_EQ(KeySequenceOfShortCut(0xC074), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F5));
    EXPECT_EQ(KeySequenceOfShortCut(100 | 0x8000),
              QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_4)));
    EXPECT_TRUE(KeySequenceOfShortCut(0).isEmpty());
    EXPECT_TRUE(KeySequenceOfShortCut(0x4000 | 7).isEmpty());  // a code without a key
}

TEST(HotKeyEdit, CapturesTheLastCompleteCombination) {
    App();
    THotKeyEx edit;
    QSignalSpy changed(&edit, &THotKeyEx::changed);
    QTest::keyPress(&edit, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&edit, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(edit.GetShortCut(), 0x4041);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl + A"));
    EXPECT_EQ(changed.count(), 1);

    QTest::keyPress(&edit, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(&edit, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(edit.GetShortCut(), 0);
    EXPECT_EQ(edit.text(), QString());

    QTest::keyClick(&edit, Qt::Key_F13);
    EXPECT_EQ(edit.text(), QStringLiteral("F13"));
    QTest::keyClick(&edit, Qt::Key_7, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Alt + NumPad 7"));
    QTest::keyClick(&edit, Qt::Key_Super_L, Qt::MetaModifier);
    EXPECT_EQ(edit.GetShortCut(), 91);
    EXPECT_EQ(edit.text(), QString());

    const int before = changed.count();
    edit.SetShortCut(91);  // already stored: no notification
    EXPECT_EQ(changed.count(), before);
    edit.SetShortCutQuietly(0x2041);
    EXPECT_EQ(changed.count(), before);
    EXPECT_EQ(edit.text(), QStringLiteral("Shift + A"));
}

// Tab and Shift+Tab are keys to record, not a move to the next control.
TEST(HotKeyEdit, TakesTabAndShiftTab) {
    App();
    QWidget form;
    auto* edit = new THotKeyEx(&form);
    auto* next = new THotKeyEx(&form);
    next->move(0, 40);
    form.show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->GetShortCut(), 9);
    EXPECT_EQ(edit->text(), QStringLiteral("Tab"));
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetShortCut(), 0x2009);
    EXPECT_EQ(edit->text(), QStringLiteral("Shift + Tab"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(next->GetShortCut(), 0);
}

}  // namespace
}  // namespace kestrine::settings::test
