// The application in front on KWin, against a stand-in KWin on a private
// session bus that runs the engine's script the way KWin would: by calling
// back what the script's callDBus names.
#include "engine/app/kwin_foreground.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <filesystem>

#include "tests/support/private_bus.h"

namespace kestrine::engine {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "kwin_foreground_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Serves /Scripting and the loaded script at KWin 5's or KWin 6's path. Its
// deliveries run off the test's thread, which waits inside path().
class FakeKWin final : public QDBusVirtualObject {
  public:
    enum class Reply { Pid, Nothing, EarlierSerial };
    bool kwin6 = false;
    Reply reply = Reply::Pid;
    std::atomic<bool> loaded{false};
    std::atomic<int> loads{0}, unloads{0};

    explicit FakeKWin(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        const QVariantList args = m.arguments();
        if (m.path() == QStringLiteral("/Scripting") &&
            m.member() == QStringLiteral("loadScript")) {
            if (loaded) {
                bus_.send(m.createReply(-1));
                return true;
            }
            QFile file(args.value(0).toString());
            const bool read = file.open(QIODevice::ReadOnly);
            script_ = QString::fromUtf8(file.readAll());
            loaded = read;
            ++loads;
            bus_.send(m.createReply(read ? 3 : -1));
            return true;
        }
        if (m.path() == QStringLiteral("/Scripting") &&
            m.member() == QStringLiteral("unloadScript")) {
            ++unloads;
            const bool was = loaded.exchange(false);
            bus_.send(m.createReply(was));
            return true;
        }
        const QString scriptPath =
            kwin6 ? QStringLiteral("/Scripting/Script3") : QStringLiteral("/3");
        if (m.path() == scriptPath && m.member() == QStringLiteral("run") && loaded) {
            bus_.send(m.createReply());
            runScript();
            return true;
        }
        bus_.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                     m.path()));
        return true;
    }

  private:
    void runScript() {
        static const QRegularExpression call(QStringLiteral(
            R"re(callDBus\("([^"]+)", "([^"]+)", "([^"]+)", "([^"]+)", (\d+), w \? w\.pid : 0\))re"));
        const QRegularExpressionMatch m = call.match(script_);
        const bool kwin5Name = script_.contains(QStringLiteral("workspace.activeClient"));
        const bool kwin6Name = script_.contains(QStringLiteral("workspace.activeWindow"));
        if (!m.hasMatch() || !kwin5Name || !kwin6Name || reply == Reply::Nothing) return;
        int serial = m.captured(5).toInt();
        if (reply == Reply::EarlierSerial) --serial;
        QDBusMessage report = QDBusMessage::createMethodCall(m.captured(1), m.captured(2),
                                                             m.captured(3), m.captured(4));
        report << serial << int(getpid());
        bus_.send(report);
    }

    QDBusConnection bus_;
    QString script_;
};

class KWinForegroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        if (bus_.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        service_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("kwin")));
        client_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("engine")));
        ASSERT_TRUE(service_->isConnected() && client_->isConnected());
        kwin_ = std::make_unique<FakeKWin>(*service_);
        kwinThread_.start();
    }

    void serveKWin() {
        ASSERT_TRUE(service_->registerVirtualObject(QStringLiteral("/"), kwin_.get(),
                                                    QDBusConnection::SubPath));
        ASSERT_TRUE(service_->registerService(QStringLiteral("org.kde.KWin")));
        // Moved once registered: the registration gives it a child here.
        if (kwin_->thread() != &kwinThread_) kwin_->moveToThread(&kwinThread_);
    }

    void TearDown() override {
        if (service_) QDBusConnection::disconnectFromBus(service_->name());
        if (client_) QDBusConnection::disconnectFromBus(client_->name());
        kwinThread_.quit();
        kwinThread_.wait();
    }

    // Until `done` or 5 s.
    template <class F>
    static bool eventually(F done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 5000) return false;
            QThread::msleep(10);
        }
        return true;
    }

    std::string scriptFile() const {
        return folder_.filePath(QStringLiteral("front.js")).toStdString();
    }

    QTemporaryDir folder_;
    testing::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> service_, client_;
    QThread kwinThread_;
    std::unique_ptr<FakeKWin> kwin_;
};

std::string selfExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST_F(KWinForegroundTest, TheReportedPidNamesTheProgramAndTheScriptIsUnloadedEachTime) {
    for (bool kwin6 : {false, true}) {
        kwin_->kwin6 = kwin6;
        serveKWin();
        auto front = makeKWinForeground(*client_, scriptFile());
        EXPECT_TRUE(front->told());
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(front->path(), selfExecutable()) << "KWin 6: " << kwin6 << ", ask " << ask;
            EXPECT_TRUE(eventually([&] { return !kwin_->loaded; })) << "left loaded";
        }
        EXPECT_EQ(kwin_->loads, 2);
        kwin_->loads = 0;
        service_->unregisterService(QStringLiteral("org.kde.KWin"));
        service_->unregisterObject(QStringLiteral("/"));
    }
}

TEST_F(KWinForegroundTest, NoAnswerOrAnEarlierOnesIsNoProgramWithinTheDeadline) {
    serveKWin();
    for (FakeKWin::Reply reply : {FakeKWin::Reply::Nothing, FakeKWin::Reply::EarlierSerial}) {
        kwin_->reply = reply;
        KWinForeground front(*client_, scriptFile(), 400);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(front.path(), "") << int(reply);
        EXPECT_LT(t.elapsed(), 1000) << int(reply);
        EXPECT_TRUE(eventually([&] { return !kwin_->loaded; })) << "left loaded";
    }
}

TEST_F(KWinForegroundTest, AScriptAnEarlierRunLeftLoadedIsReplaced) {
    serveKWin();
    kwin_->loaded = true;
    KWinForeground front(*client_, scriptFile(), 1000);
    EXPECT_EQ(front.path(), selfExecutable());
    EXPECT_GE(kwin_->unloads, 1);
}

TEST_F(KWinForegroundTest, WithoutKWinOnTheBusNothingIsTold) {
    EXPECT_FALSE(makeKWinForeground(*client_, scriptFile())->told());
    KWinForeground front(*client_, scriptFile(), 400);
    EXPECT_EQ(front.path(), "");
}

}  // namespace
}  // namespace kestrine::engine
