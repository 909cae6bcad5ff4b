// The desktop widgets on the offscreen platform: what the menus hold, how the
// information window is laid out and filled, the About box and the balloon.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <thread>

#include "engine/app/about_box.h"
#include "engine/app/balloon.h"
#include "engine/app/info_window.h"
#include "engine/app/tray_icon.h"
#include "engine/core/thumbnail_loader.h"
#include "tests/engine/rig.h"

namespace kestrine::engine {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "kestrine-widgets-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::string Utf8(const QString& s) {
    return s.toStdString();
}

struct TrayRig {
    QApplication& app = App();
    test::TableTexts texts;
    bool pause = false;
    bool sound = false;
    std::vector<TrayCommand> ran;
    TrayIcon tray{texts,
                  {[this](TrayCommand c) { ran.push_back(c); }, [this] { return pause; },
                   [this] { return sound; }, [] { return 1; }}};

    std::vector<std::string> shownCaptions() {
        std::vector<std::string> out;
        for (QAction* a : tray.menuForNextClick().actions())
            if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : Utf8(a->text()));
        return out;
    }
};

TEST(TrayWidget, MenuByPauseAndSound) {
    struct Case {
        bool pause, sound;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {false,
         false,
         {"<Main.NextWall>", "<Main.PrevWall>", "-", "<Main.Info>", "-", "<Main.Settings>", "-",
          "<Main.Help>", "<Main.About>", "-", "<Main.Exit>"}},
        {false,
         true,
         {"<Main.NextWall>", "<Main.PrevWall>", "-", "<Main.StopMusic>", "-", "<Main.Info>", "-",
          "<Main.Settings>", "-", "<Main.Help>", "<Main.About>", "-", "<Main.Exit>"}},
        {true, true, {"Таймаут", "-", "<Main.CancelTimeOut>", "-", "<Main.Exit>"}},
    };
    for (const Case& c : cases) {
        TrayRig rig;
        rig.pause = c.pause;
        rig.sound = c.sound;
        EXPECT_EQ(rig.shownCaptions(), c.want) << "pause " << c.pause << " sound " << c.sound;
    }
    TrayRig rig;
    EXPECT_EQ(rig.tray.toolTip(), QStringLiteral("Kestrine v2.0"));
    EXPECT_FALSE(rig.tray.icon().isNull());
}

TEST(TrayWidget, CountdownItemGreyBoldAndRefreshed) {
    TrayRig rig;
    rig.pause = true;
    QMenu& menu = rig.tray.menuForNextClick();
    QAction* countdown = menu.actions().front();
    EXPECT_FALSE(countdown->isEnabled());
    EXPECT_TRUE(countdown->font().bold());
    EXPECT_EQ(menu.defaultAction(), countdown);
    rig.tray.setCountdown(QStringLiteral("Pause: 42 sec"));
    EXPECT_EQ(countdown->text(), QStringLiteral("Pause: 42 sec"));
    // Choosing an item runs its command.
    menu.actions()[2]->trigger();
    rig.pause = false;
    rig.tray.menuForNextClick().actions()[10]->trigger();
    EXPECT_EQ(rig.ran,
              (std::vector<TrayCommand>{TrayCommand::CancelPause, TrayCommand::ShowAbout}));
}

// A reload may bring another language file: the menus show its captions from then on,
// and the countdown keeps its own.
TEST(TrayWidget, CaptionsFollowTheTextsAtEveryOpening) {
    TrayRig rig;
    rig.shownCaptions();
    rig.texts.table["Main.NextWall"] = "Next wallpaper";
    rig.texts.table["Main.Exit"] = "Exit";
    const std::vector<std::string> tray = rig.shownCaptions();
    EXPECT_EQ(tray.front(), "Next wallpaper");
    EXPECT_EQ(tray.back(), "Exit");
    rig.pause = true;
    rig.tray.setCountdown(QStringLiteral("Pause: 42 sec"));
    EXPECT_EQ(rig.shownCaptions(), (std::vector<std::string>{"Pause: 42 sec", "-",
                                                             "<Main.CancelTimeOut>", "-", "Exit"}));
}

TEST(TrayWidget, ButtonsRunTheirCommandsAndStopTheHover) {
    TrayRig rig;
    rig.tray.onPointerOverIcon();
    rig.tray.onButton(MouseButton::Left);
    rig.tray.onButton(MouseButton::Middle);
    rig.tray.onButton(MouseButton::Right);
    EXPECT_EQ(rig.ran, (std::vector<TrayCommand>{TrayCommand::NextWall, TrayCommand::ShowInfo}));
}

// The engine rig's store, list files and engine, with real pictures.
struct InfoRig {
    QApplication& app = App();
    test::EngineRig rig;
    std::string library = std::string(KESTRINE_PROGRAM_DIR) + "/librastrel.so";
    int statisticsAsked = 0;
    InfoSources sources{rig.store,
                        rig.texts,
                        *rig.list,
                        library,
                        [this] {
                            ++statisticsAsked;
                            return std::string("stats\r\nline");
                        },
                        [this](ChangeDirection d) { changes.push_back(d); }};
    std::vector<ChangeDirection> changes;
    InfoWindowHost host{sources};

    explicit InfoRig(std::vector<std::string> names = {"a.png", "b.png", "c.png"}) : rig(names) {
        const char* colours[] = {"red", "lime", "blue", "white"};
        for (std::size_t i = 0; i < names.size(); ++i)
            std::system(("convert -size 300x100 xc:" + std::string(colours[i % 4]) + " " +
                         rig.picture(names[i]))
                            .c_str());
    }

    InfoWindow& open() {
        host.showInfoWindow();
        return *host.window();
    }

    bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 200 && !condition(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    }
};

TEST(InfoWindowWidget, PagesByCountAndLayout) {
    {
        InfoRig two({"a.png", "b.png"});
        InfoWindow& w = two.open();
        EXPECT_EQ(w.pages().count(), 1);
        EXPECT_FALSE(w.previewShown());
        EXPECT_EQ(w.statistics().text(), QStringLiteral("stats\nline"));
        EXPECT_EQ(w.size(), QSize(445, 325));
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(Utf8(w.windowTitle()), "<DlgSplash.Caption>");
        // Twice a second while open.
        const int before = two.statisticsAsked;
        two.waitFor([&] { return two.statisticsAsked >= before + 2; });
        EXPECT_GE(two.statisticsAsked, before + 2);
    }
    InfoRig three;
    InfoWindow& w = three.open();
    ASSERT_EQ(w.pages().count(), 2);
    EXPECT_TRUE(w.previewSelected());
    EXPECT_EQ(Utf8(w.pages().tabText(0)), "<DlgSplash.Page1>");
    EXPECT_EQ(Utf8(w.pages().tabText(1)), "<DlgSplash.Page2>");
    EXPECT_EQ(w.pages().geometry(), QRect(10, 10, 428, 310));
    EXPECT_EQ(w.previousBox().geometry(), QRect(5, 100, 200, 150));
    EXPECT_EQ(w.nextBox().geometry(), QRect(215, 100, 200, 150));
    EXPECT_EQ(w.previousLink().geometry(), QRect(5, 260, 200, 14));
    EXPECT_EQ(w.nextLink().geometry(), QRect(215, 260, 200, 14));
    EXPECT_TRUE(w.previousLink().alignment().testFlag(Qt::AlignRight));
    for (LinkLabel* link : {&w.previousLink(), &w.nextLink()}) {
        EXPECT_TRUE(link->font().bold());
        EXPECT_FALSE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&w.nextLink(), &enter);
    EXPECT_TRUE(w.nextLink().font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w.nextLink(), &leave);
    EXPECT_FALSE(w.nextLink().font().underline());

    QTest::mouseClick(&w.previousLink(), Qt::LeftButton);
    QTest::mouseClick(&w.nextLink(), Qt::LeftButton);
    EXPECT_EQ(three.changes,
              (std::vector<ChangeDirection>{ChangeDirection::Previous, ChangeDirection::Next}));

    // Opening again while open changes nothing; Esc closes.
    three.host.showInfoWindow();
    EXPECT_EQ(three.host.window(), &w);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(three.host.infoWindowOpen());
}

TEST(InfoWindowWidget, PathsAreShownAsTheyStand) {
    // A folder named like markup that names a picture 300 pixels tall: the path is shown
    // as it is, and the picture (or /dev/zero, read for ever) is not loaded.
    InfoRig rig;
    const std::string tall = rig.rig.picture("tall.png");
    std::system(("convert -size 10x300 xc:red " + tall).c_str());
    const std::string odd = "<img src=\"" + tall + "\">";
    rig.rig.texts.table["CurrentWall"] = "Current wallpaper";
    rig.rig.store.writeString("Current", odd);
    InfoWindow& w = rig.open();
    EXPECT_NE(Utf8(w.pathText().text()).find(odd), std::string::npos);
    EXPECT_LT(w.pathText().sizeHint().height(), 150);
}

TEST(InfoWindowWidget, NeighboursPathsAndThumbnails) {
    InfoRig rig;
    rig.rig.store.writeString("Current", rig.rig.picture("a.png"));
    InfoWindow& w = rig.open();
    EXPECT_EQ(Utf8(w.pathText().text()), "<CurrentWall>: " + rig.rig.picture("a.png") +
                                             "\n<NextWall>: " + rig.rig.picture("b.png") +
                                             "\n<PrevWall>: " + rig.rig.picture("c.png"));
    ASSERT_TRUE(rig.waitFor(
        [&] { return !w.previousBox().image().isNull() && !w.nextBox().image().isNull(); }));
    ThumbnailRequest request;
    request.image = rig.rig.picture("c.png");
    const auto want = LoadThumbnail(rig.library, request);
    ASSERT_TRUE(want);
    const QImage& have = w.previousBox().image();
    ASSERT_EQ(have.size(), QSize(want->width, want->height));
    EXPECT_EQ(have.pixel(100, 75) & 0xffffff, 0x0000ffu);  // blue picture, centre
    EXPECT_EQ(w.nextBox().image().pixel(100, 75) & 0xffffff, 0x00ff00u);

    // A change moves them on; a missing entry leaves its side black and its path empty.
    rig.rig.store.writeInteger("Index", 1);
    std::filesystem::remove(rig.rig.picture("c.png"));
    rig.host.refreshPreview();
    EXPECT_TRUE(w.nextBox().image().isNull());
    EXPECT_NE(Utf8(w.pathText().text()).find("<NextWall>: \n"), std::string::npos);
    ASSERT_TRUE(rig.waitFor([&] { return !w.previousBox().image().isNull(); }));
    EXPECT_EQ(w.previousBox().image().pixel(100, 75) & 0xffffff, 0xff0000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.nextBox().image().isNull());

    // With the statistics page selected nothing is reloaded.
    w.pages().setCurrentIndex(1);
    rig.rig.store.writeInteger("Index", 0);
    rig.host.refreshPreview();
    EXPECT_FALSE(w.previousBox().image().isNull());
}

TEST(AboutBoxWidget, TextsAndLayout) {
    App();
    test::TableTexts texts;
    texts.table["DlgAbout.Caption"] = "About";
    texts.table["DlgAbout.OK"] = "OK";
    texts.table["DlgAbout.Copyright"] = "All rights reserved.";
    EngineAboutBox box(texts);
    EXPECT_EQ(Utf8(box.windowTitle()), "Kestrine - About");
    EXPECT_EQ(box.size(), QSize(400, 220));
    EXPECT_EQ(Utf8(box.title().text()), "Kestrine v2.0 - Core Unit");
    EXPECT_TRUE(box.title().font().bold());
    EXPECT_EQ(box.title().font().pointSize(), 20);
    EXPECT_EQ(box.title().font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(box.title().geometry(), QRect(10, 10, 380, 30));
    EXPECT_EQ(box.notice().geometry(), QRect(15, 50, 370, 85));
    EXPECT_TRUE(box.notice().wordWrap());
    EXPECT_EQ(box.ok().geometry(), QRect(285, 185, 100, 25));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    test::TableTexts lacking;
    lacking.table["DlgAbout.Caption"] = "";
    lacking.table["DlgAbout.OK"] = "";
    EngineAboutBox bare(lacking);
    EXPECT_EQ(Utf8(bare.windowTitle()), "Kestrine - ");
    EXPECT_TRUE(bare.ok().text().isEmpty());
}

TEST(BalloonWidget, LongPathIsCutVisiblyInTheMiddle) {
    App();
    Balloon b;
    QString deep = QStringLiteral("/home/user/Pictures");
    for (int i = 0; i < 30; ++i) deep += QStringLiteral("/folder%1").arg(i);
    const QString path = QLatin1Char('"') + deep + QStringLiteral("/holiday.jpg\"");
    b.showMessage(QStringLiteral("Kestrine"), QStringLiteral("New wallpaper:\r\n") + path,
                  IconKind::Information, QPoint(790, 590));
    const QString shown = b.text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("New wallpaper:\n\"/home/user/")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("holiday.jpg\""))) << shown.toStdString();
    QLabel* label = nullptr;
    for (QLabel* l : b.findChildren<QLabel*>())
        if (l->text() == shown) label = l;
    ASSERT_TRUE(label);
    for (const QString& line : shown.split(QLatin1Char('\n')))
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->maximumWidth())
            << line.toStdString();
    EXPECT_LE(b.width(), label->maximumWidth() + 40) << "the balloon keeps its width";

    // Text that fits, and words that fit, stay as they are.
    const QString fits = QStringLiteral("New wallpaper:\n\"/home/user/a.jpg\" and some words");
    b.showMessage(QStringLiteral("Kestrine"), fits, IconKind::Information, QPoint(790, 590));
    EXPECT_EQ(b.text(), fits);
}

TEST(BalloonWidget, ShowsBesideTheIconAndGoesOnAClick) {
    App();
    Balloon b;
    b.showMessage(QStringLiteral("Kestrine - Error"), QStringLiteral("Text"), IconKind::Error,
                  QPoint(790, 590));
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.title(), QStringLiteral("Kestrine - Error"));
    EXPECT_LE(b.geometry().bottom(), 590);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isVisible());
}

}  // namespace
}  // namespace kestrine::engine
