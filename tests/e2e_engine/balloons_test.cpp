// Balloons as desktop notifications over a private session bus, against a
// notification server of the test's own; without a server they are kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdlib>

#include "engine/app/desktop_balloons.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
using engine::IconKind;

TEST(Balloons, DesktopNotificationsReplaceEachOther) {
    Sandbox box;
    Process bus({"dbus-daemon", "--session", "--nofork", "--print-address"}, box.root + "/bus");
    ASSERT_TRUE(eventually([&] { return bus.output().find('\n') != std::string::npos; }));
    std::string address = bus.output().substr(0, bus.output().find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    int argc = 1;
    char name[] = "balloons_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    engine::DesktopBalloons balloons;

    balloons.showBalloon("Kestrine - Failed", "nothing here", IconKind::Error);
    ASSERT_TRUE(balloons.pending()) << "no server yet: kept for the tray";
    EXPECT_EQ(balloons.pending()->title, "Kestrine - Failed");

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
        balloons.showBalloon("Kestrine", "New wallpaper:\r\n\"/a/<b>&c.jpg\"",
                             IconKind::Information);
        balloons.showBalloon("Kestrine - Loading failed",
                             "The library librastrel.so could not be loaded.", IconKind::Error);
        EXPECT_FALSE(balloons.pending());
        const std::string want = std::string("ready\n") +
                                 "Kestrine|0|dialog-information|Kestrine|" + c.body + "|30000\n" +
                                 "Kestrine|41|dialog-error|Kestrine - Loading failed|The library "
                                 "librastrel.so could not be loaded.|30000\n";
        ASSERT_TRUE(eventually([&] { return server.output().size() >= want.size(); }));
        EXPECT_EQ(server.output(), want) << c.flag;
        server.signal(SIGTERM);
        server.wait(5s);
        balloons = engine::DesktopBalloons();
    }
    bus.signal(SIGTERM);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace kestrine::e2e
