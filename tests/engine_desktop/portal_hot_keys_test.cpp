// The portal client against a stand-in portal on a private session bus: what
// it asks, what it runs on Activated, what it reports as bound, and that an
// absent or silent portal ends in "unavailable" within the deadline.
#include "engine/app/portal_hot_keys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <map>
#include <optional>

#include "common/command_protocol.h"
#include "engine/app/portal_shortcut.h"
#include "tests/support/private_bus.h"

namespace kestrine::engine {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "portal_hot_keys_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

QVariantMap mapIn(const QVariant& v) {
    QVariantMap map;
    if (v.canConvert<QDBusArgument>()) {
        v.value<QDBusArgument>() >> map;
    } else {
        map = v.toMap();
    }
    return map;
}

QList<PortalShortcut> shortcutsIn(const QVariant& v) {
    QList<PortalShortcut> list;
    if (v.canConvert<QDBusArgument>()) v.value<QDBusArgument>() >> list;
    return list;
}

// Takes the actions either with the session (saved bindings winning over the
// preferred trigger, and BindShortcuts answering nothing) or only through
// BindShortcuts, which binds each preferred trigger.
class FakePortal final : public QDBusVirtualObject {
  public:
    bool takesSessionShortcuts = true;
    bool answers = true;  // false: calls are replied to, Responses never sent
    uint version = 1;
    QString configured;  // the session ConfigureShortcuts was called with
    std::map<QString, QString> saved;
    int sessions = 0;
    int binds = 0;
    std::map<QString, QString> lastPreferred;
    QString session;

    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        const QVariantList args = m.arguments();
        if (m.member() == QStringLiteral("Get")) {
            bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (m.member() == QStringLiteral("ConfigureShortcuts")) {
            if (version < 2) {
                bus_.send(m.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member()));
                return true;
            }
            configured = args.value(0).value<QDBusObjectPath>().path();
            bus_.send(m.createReply());
            return true;
        }
        if (m.member() == QStringLiteral("Close")) {
            bus_.send(m.createReply());
            return true;
        }
        const QVariantMap options = args.isEmpty() ? QVariantMap{} : mapIn(args.back());
        QString sender = m.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        if (m.member() == QStringLiteral("CreateSession")) {
            ++sessions;
            session = kPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
            bound_.clear();
            if (takesSessionShortcuts) {
                take(shortcutsIn(options.value(QStringLiteral("shortcuts"))));
            }
            results[QStringLiteral("session_handle")] = session;
        } else if (m.member() == QStringLiteral("ListShortcuts")) {
            results[QStringLiteral("shortcuts")] = QVariant::fromValue(boundList());
        } else if (m.member() == QStringLiteral("BindShortcuts")) {
            ++binds;
            if (takesSessionShortcuts) return true;
            take(shortcutsIn(args.value(1)));
            results[QStringLiteral("shortcuts")] = QVariant::fromValue(boundList());
        }
        if (!answers) return true;
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << uint(0) << results;
        bus_.send(response);
        return true;
    }

    void press(const QString& id, const QString& inSession) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << qulonglong(0)
               << QVariantMap{};
        bus_.send(signal);
    }

    void rebind(const QString& id, const QString& trigger) {
        bound_[id] = trigger;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(boundList());
        bus_.send(signal);
    }

  private:
    void take(const QList<PortalShortcut>& list) {
        for (const PortalShortcut& s : list) {
            const QString preferred =
                s.properties.value(QStringLiteral("preferred_trigger")).toString();
            lastPreferred[s.id] = preferred;
            auto kept = saved.find(s.id);
            bound_[s.id] = kept != saved.end() ? kept->second : preferred;
        }
    }

    QList<PortalShortcut> boundList() const {
        QList<PortalShortcut> list;
        for (const auto& [id, trigger] : bound_) {
            list.push_back({id,
                            {{QStringLiteral("description"), id},
                             {QStringLiteral("trigger_description"), trigger}}});
        }
        return list;
    }

    QDBusConnection bus_;
    std::map<QString, QString> bound_;
};

class PortalHotKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        if (bus_.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        service_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("portal")));
        client_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("engine")));
        ASSERT_TRUE(service_->isConnected() && client_->isConnected());
        portal_ = std::make_unique<FakePortal>(*service_);
    }

    void servePortal() {
        ASSERT_TRUE(
            service_->registerVirtualObject(kPath, portal_.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(service_->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override {
        keys_.reset();
        if (service_) QDBusConnection::disconnectFromBus(service_->name());
        if (client_) QDBusConnection::disconnectFromBus(client_->name());
    }

    void start(int deadlineMs = 3000) {
        keys_ = std::make_unique<PortalHotKeys>(
            *client_,
            PortalHooks{[this](uint32_t c) { commands_.push_back(c); },
                        [this](const std::vector<DesktopShortcut>& b) { bound_ = b; },
                        [this] { unavailable_ = true; }},
            deadlineMs);
    }

    static std::vector<PortalAction> actions(const QString& next) {
        return {{QStringLiteral("show-settings"), QStringLiteral("Settings"), QString(),
                 protocol::CMD_SHOW_UI},
                {QStringLiteral("previous"), QStringLiteral("Previous wallpaper"),
                 QStringLiteral("CTRL+ALT+P"), protocol::CMD_PREV_WALL},
                {QStringLiteral("next"), QStringLiteral("Next wallpaper"), next,
                 protocol::CMD_NEXT_WALL}};
    }

    // Runs the event loop until `done` or `ms`; false on the deadline.
    template <class F>
    bool waitFor(F done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    std::string boundTrigger(const std::string& id) const {
        for (const DesktopShortcut& s : bound_) {
            if (s.id == id) return s.trigger;
        }
        return "(not reported)";
    }

    testing::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> service_, client_;
    std::unique_ptr<FakePortal> portal_;
    std::unique_ptr<PortalHotKeys> keys_;
    std::vector<uint32_t> commands_;
    std::vector<DesktopShortcut> bound_;
    bool unavailable_ = false;
};

TEST_F(PortalHotKeysTest, SessionShortcutsAreBoundWithoutAskingAgainAndASavedBindingIsReported) {
    servePortal();
    portal_->saved[QStringLiteral("previous")] = QStringLiteral("Meta+P");
    start();
    keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));
    ASSERT_TRUE(waitFor([&] { return bound_.size() == 3; })) << "nothing reported";
    EXPECT_EQ(portal_->lastPreferred[QStringLiteral("next")].toStdString(), "CTRL+ALT+N");
    EXPECT_EQ(boundTrigger("next"), "CTRL+ALT+N");
    EXPECT_EQ(boundTrigger("previous"), "Meta+P");  // what the desktop kept, not what was asked
    EXPECT_EQ(boundTrigger("show-settings"), "");
    EXPECT_EQ(portal_->binds, 0);  // that desktop would open its settings each start
    EXPECT_FALSE(unavailable_);

    portal_->press(QStringLiteral("next"), portal_->session);
    portal_->press(QStringLiteral("previous"),
                   QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"));
    portal_->press(QStringLiteral("show-settings"), portal_->session);
    ASSERT_TRUE(waitFor([&] { return commands_.size() >= 2; }));
    EXPECT_EQ(commands_, (std::vector<uint32_t>{protocol::CMD_NEXT_WALL, protocol::CMD_SHOW_UI}));

    portal_->rebind(QStringLiteral("show-settings"), QStringLiteral("Ctrl+F9"));
    EXPECT_TRUE(waitFor([&] { return boundTrigger("show-settings") == "Ctrl+F9"; }));
}

TEST_F(PortalHotKeysTest, ADesktopThatBindsOnlyOnAskingIsAskedAndAChangedKeyOpensANewSession) {
    portal_->takesSessionShortcuts = false;
    servePortal();
    start();
    keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));
    ASSERT_TRUE(waitFor([&] { return boundTrigger("next") == "CTRL+ALT+N"; }))
        << "binds " << portal_->binds;
    EXPECT_EQ(portal_->binds, 1);

    keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));  // a reload with the same keys
    keys_->bind(actions(QStringLiteral("SHIFT+F5")));
    ASSERT_TRUE(waitFor([&] { return boundTrigger("next") == "SHIFT+F5"; }));
    EXPECT_EQ(portal_->sessions, 2);
    portal_->press(QStringLiteral("next"), portal_->session);
    ASSERT_TRUE(waitFor([&] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, (std::vector<uint32_t>{protocol::CMD_NEXT_WALL}));
}

TEST_F(PortalHotKeysTest, TheDesktopsBindingDialogIsAskedForOnlyWhereThePortalHasOne) {
    servePortal();
    for (uint version : {1u, 2u}) {
        portal_->version = version;
        portal_->configured.clear();
        bound_.clear();
        start();
        EXPECT_FALSE(keys_->configure()) << "no session yet";
        keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));
        ASSERT_TRUE(waitFor([&] { return bound_.size() == 3; })) << "version " << version;
        EXPECT_EQ(keys_->configure(), version >= 2) << "version " << version;
        if (version >= 2) {
            EXPECT_TRUE(waitFor([&] { return !portal_->configured.isEmpty(); }));
            EXPECT_EQ(portal_->configured, portal_->session);
        } else {
            waitFor([] { return false; }, 300);
            EXPECT_TRUE(portal_->configured.isEmpty());
        }
        keys_.reset();
    }
}

TEST_F(PortalHotKeysTest, NoPortalOrASilentOneIsUnavailableWithinTheDeadline) {
    start(300);
    keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));
    EXPECT_TRUE(waitFor([&] { return unavailable_; })) << "no portal on the bus";

    unavailable_ = false;
    portal_->answers = false;
    servePortal();
    QElapsedTimer t;
    t.start();
    keys_->bind(actions(QStringLiteral("CTRL+ALT+N")));  // a reload tries again
    EXPECT_TRUE(waitFor([&] { return unavailable_; })) << "a portal that never answers";
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(bound_.empty());
}

}  // namespace
}  // namespace kestrine::engine
