// Balloons as desktop notifications over a private session bus, against a
// notification server of the test's own; without a server they are kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "common/engine_text.h"
#include "common/settings_schema.h"
#include "common/text1251.h"
#include "engine/app/desktop_balloons.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
using engine::IconKind;

TEST(Balloons, DesktopNotificationsReplaceEachOther) {
    Sandbox box;
    Process bus(privateBusCommand(box.root), box.root + "/bus");
    ASSERT_TRUE(eventually([&] { return bus.output().find('\n') != std::string::npos; }));
    std::string address = bus.output().substr(0, bus.output().find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    int argc = 1;
    char name[] = "balloons_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::optional<engine::DesktopBalloons> held;
    held.emplace();
    engine::DesktopBalloons* balloons = &*held;

    balloons->showBalloon("Kestrine - Failed", "nothing here", IconKind::Error);
    ASSERT_TRUE(balloons->pending()) << "no server yet: kept for the tray";
    EXPECT_EQ(balloons->pending()->title, "Kestrine - Failed");

    // A server without markup shows the text as it is; one with markup gets it
    // escaped. CR LF becomes a plain line break for both.
    struct Case {
        const char* flag;
        const char* body;
    };
    const Case cases[] = {
        {"", "New wallpaper:\n\"/a/<b>&c.jpg\""},
        {"--markup", "New wallpaper:\n&quot;/a/&lt;b&gt;&amp;c.jpg&quot;"},
    };
    for (const Case& c : cases) {
        Process server({NOTIFICATION_SERVER, c.flag}, box.root + "/server");
        ASSERT_TRUE(eventually([&] { return server.output() == "ready\n"; })) << server.errors();
        balloons->showBalloon("Kestrine", "New wallpaper:\r\n\"/a/<b>&c.jpg\"",
                              IconKind::Information);
        balloons->showBalloon("Kestrine - Loading failed",
                              "The library librastrel.so could not be loaded.", IconKind::Error);
        EXPECT_FALSE(balloons->pending());
        const std::string want = std::string("ready\n") +
                                 "Kestrine|0|dialog-information|Kestrine|" + c.body + "|30000\n" +
                                 "Kestrine|41|dialog-error|Kestrine - Loading failed|The library "
                                 "librastrel.so could not be loaded.|30000\n";
        // The answers come through the event loop.
        ASSERT_TRUE(eventually([&] {
            QCoreApplication::processEvents();
            return server.output().size() >= want.size();
        }));
        EXPECT_EQ(server.output(), want) << c.flag;
        server.signal(SIGTERM);
        server.wait(5s);
        held.emplace();
        balloons = &*held;
    }
    bus.signal(SIGTERM);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A notification server the bus can start but that never takes its name (a
// service file of a desktop that is not running): a balloon costs no waiting,
// and after the deadline it goes to the tray, once. Without a session bus it
// goes there at once, without waiting for a bus to be started.
TEST(Balloons, AServerThatNeverAnswersCostsNoWait) {
    Sandbox box;
    const std::string services = box.root + "/share/dbus-1/services";
    std::filesystem::create_directories(services);
    std::ofstream(services + "/org.freedesktop.Notifications.service")
        << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/sleep 60\n";
    Process bus(privateBusCommand(box.root, services), box.root + "/bus");
    ASSERT_TRUE(eventually([&] { return bus.output().find('\n') != std::string::npos; }));
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.output().substr(0, bus.output().find('\n')).c_str(), 1);

    int argc = 1;
    char name[] = "balloons_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::optional<engine::DesktopBalloons> balloons;
    balloons.emplace();
    std::vector<std::string> declined;
    balloons->onDeclined(
        [&](const engine::DesktopBalloons::Pending& b) { declined.push_back(b.text); });

    QElapsedTimer clock;
    clock.start();
    balloons->showBalloon("Kestrine", "one", IconKind::Information);
    balloons->showBalloon("Kestrine", "two", IconKind::Information);
    EXPECT_LT(clock.elapsed(), 500) << "the balloons waited on the bus";
    ASSERT_TRUE(eventually(
        [&] {
            QCoreApplication::processEvents();
            return declined.size() == 2;
        },
        10s))
        << declined.size() << " declined";
    EXPECT_EQ(declined, (std::vector<std::string>{"one", "two"}));
    EXPECT_LT(clock.elapsed(), 4000) << "each within about a second";
    EXPECT_TRUE(balloons->pending());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(declined.size(), 2u) << "once each";

    bus.signal(SIGTERM);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    balloons.emplace();
    clock.restart();
    balloons->showBalloon("Kestrine", "three", IconKind::Information);
    EXPECT_LT(clock.elapsed(), 500) << "no bus was started to ask";
    ASSERT_TRUE(balloons->pending());
    EXPECT_EQ(balloons->pending()->text, "three");
}

// The real engine's change balloons: the language of the user's locale while none is
// stored, and the one the settings program stored from the next reload on.
TEST(Balloons, EngineSpeaksTheLocaleFirstAndTheChosenLanguageAfterAReload) {
    testing::XvfbSession x{"640x480x24"};
    Sandbox box;
    RegistryStore(box.storeFile).DeleteValue(schema::kRootKey, schema::kLanguage.name);
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("ChangeType", 0);
    box.makePictures({"64x48:gradient:red-blue:png", "48x64:gradient:green-black:png"});
    setenv("LANG", "en_US.UTF-8", 1);

    Process bus(privateBusCommand(box.root), box.root + "/bus");
    ASSERT_TRUE(eventually([&] { return bus.output().find('\n') != std::string::npos; }));
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.output().substr(0, bus.output().find('\n')).c_str(), 1);
    Process server({NOTIFICATION_SERVER}, box.root + "/server");
    ASSERT_TRUE(eventually([&] { return server.output() == "ready\n"; })) << server.errors();

    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    // The text before the file name, as the notification server shows it.
    auto lead = [&](const char* file) {
        EngineTextTable table;
        EXPECT_TRUE(table.Load(box.programFolder + "Languages/" + file));
        const std::string text = Cp1251ToUtf8(table.EngineText("WallChanges"));
        return text.substr(0, text.find('%'));
    };
    auto lastBody = [&] {
        const std::string out = server.output();
        const std::size_t end = out.rfind('|');
        const std::size_t start = out.rfind('|', end - 1);
        return end == std::string::npos || start == std::string::npos
                   ? std::string()
                   : out.substr(start + 1, end - start - 1);
    };
    auto changeAndWaitForBalloon = [&] {
        const std::size_t before = server.output().size();
        box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
        return eventually([&] { return server.output().size() > before; }, 20s);
    };

    ASSERT_NE(lead("English.lng"), lead("Russian.lng"));
    ASSERT_TRUE(changeAndWaitForBalloon()) << server.output() << engine.errors();
    EXPECT_TRUE(lastBody().starts_with(lead("English.lng"))) << lastBody();

    box.setString("Language", "Russian.lng");
    EXPECT_EQ(box.send(protocol::WM_ENGINE_RELOAD).status, platform::SendStatus::Answered);
    ASSERT_TRUE(changeAndWaitForBalloon()) << server.output() << engine.errors();
    EXPECT_TRUE(lastBody().starts_with(lead("Russian.lng"))) << lastBody();

    engine.signal(SIGTERM);
    EXPECT_TRUE(engine.wait(10s));
    server.signal(SIGTERM);
    server.wait(5s);
    bus.signal(SIGTERM);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace kestrine::e2e
