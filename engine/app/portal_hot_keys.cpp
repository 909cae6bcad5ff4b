#include "engine/app/portal_hot_keys.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QList>
#include <QPointer>
#include <algorithm>

#include "engine/app/portal_shortcut.h"

namespace kestrine::engine {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// The user may take a while in the desktop's binding dialog.
constexpr int kBindAnswerMs = 10 * 60 * 1000;

}  // namespace

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}

namespace {

QList<PortalShortcut> shortcutsOf(const std::vector<PortalAction>& actions) {
    QList<PortalShortcut> list;
    for (const PortalAction& a : actions) {
        QVariantMap properties{{QStringLiteral("description"), a.description}};
        if (!a.trigger.isEmpty()) properties[QStringLiteral("preferred_trigger")] = a.trigger;
        list.push_back({a.id, properties});
    }
    return list;
}

// A signal's or answer's a(sa{sv}); empty for anything else.
QList<PortalShortcut> readShortcuts(const QVariant& value) {
    QList<PortalShortcut> list;
    if (!value.canConvert<QDBusArgument>()) return list;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("a(sa{sv})")) return list;
    argument >> list;
    return list;
}

QString pathText(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

bool samePreferred(const std::vector<PortalAction>& a, const std::vector<PortalAction>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].trigger != b[i].trigger) return false;
    }
    return true;
}

}  // namespace

PortalHotKeys::PortalHotKeys(QDBusConnection bus, PortalHooks hooks, int deadlineMs)
    : bus_(std::move(bus)), hooks_(std::move(hooks)), deadlineMs_(deadlineMs) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(onShortcutsChanged(QDBusMessage)));
}

PortalHotKeys::~PortalHotKeys() {
    closeSession();
}

void PortalHotKeys::bind(std::vector<PortalAction> actions) {
    actions_ = std::move(actions);
    switch (state_) {
        case State::Idle:
        case State::Failed:  // a reload tries again
            probe();
            break;
        case State::Open:
            if (!samePreferred(actions_, sessionActions_)) {
                state_ = State::Opening;
                closeSession([this] { openSession(); });
            }
            break;
        case State::Probing:
        case State::Opening:  // the newest actions are taken once it is open
            break;
    }
}

bool PortalHotKeys::configure() {
    // The dialog came with version 2 of the interface.
    if (state_ != State::Open || session_.isEmpty() || version_ < 2) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("ConfigureShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QString() << QVariantMap{};
    // What the user binds there comes back as ShortcutsChanged.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, deadlineMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
    return true;
}

void PortalHotKeys::probe() {
    state_ = State::Probing;
    if (!bus_.isConnected()) return fail();
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, deadlineMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) return fail();
        const QVariant value = w->reply().arguments().value(0);
        version_ = value.value<QDBusVariant>().variant().toUInt();
        openSession();
    });
}

void PortalHotKeys::openSession() {
    state_ = State::Opening;
    sessionActions_ = actions_;
    bindAsked_ = false;
    // One name at every start: desktops keep the user's bindings under it.
    QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("kestrine")},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcutsOf(actions_))}};
    request(QStringLiteral("CreateSession"), {options}, deadlineMs_,
            [this](uint32_t code, const QVariantMap& results) {
                const QString session = pathText(results.value(QStringLiteral("session_handle")));
                if (code != 0 || session.isEmpty()) return fail();
                session_ = session;
                state_ = State::Open;
                // Keys changed while it opened.
                if (!samePreferred(actions_, sessionActions_)) {
                    state_ = State::Opening;
                    return closeSession([this] { openSession(); });
                }
                listShortcuts();
            });
}

void PortalHotKeys::listShortcuts() {
    const QString session = session_;
    request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap{}}, deadlineMs_,
            [this, session](uint32_t code, const QVariantMap& results) {
                if (session != session_) return;
                if (code != 0) return fail();
                const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
                const QList<PortalShortcut> known = readShortcuts(shortcuts);
                bool all = true;
                for (const PortalAction& a : sessionActions_) {
                    all = all && std::any_of(known.begin(), known.end(),
                                             [&](const PortalShortcut& s) { return s.id == a.id; });
                }
                report(shortcuts);
                // Some desktops take the actions with the session; asking them
                // again would open their settings at every start.
                if (!all && !bindAsked_) bindShortcuts();
            });
}

void PortalHotKeys::bindShortcuts() {
    bindAsked_ = true;
    const QString session = session_;
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)),
             QVariant::fromValue(shortcutsOf(sessionActions_)), QString(), QVariantMap{}},
            kBindAnswerMs, [this, session](uint32_t code, const QVariantMap& results) {
                // A dialog closed or never answering leaves what ShortcutsChanged tells.
                if (session != session_ || code != 0) return;
                report(results.value(QStringLiteral("shortcuts")));
            });
}

void PortalHotKeys::closeSession(const std::function<void()>& then) {
    if (session_.isEmpty()) {
        if (then) then();
        return;
    }
    QDBusMessage close = QDBusMessage::createMethodCall(
        kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close"));
    session_.clear();
    // The next session takes the same name, free only once this one is closed.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(close, deadlineMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [then](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (then) then();
    });
}

void PortalHotKeys::request(const QString& method, QVariantList arguments, int answerMs,
                            Answer answer) {
    const QString token = QStringLiteral("kestrine_%1").arg(++tokens_);
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    QVariantMap options = arguments.back().toMap();
    options[QStringLiteral("handle_token")] = token;
    arguments.back() = options;

    // Listening before the call, so that an answer sent at once is not lost.
    bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, path] {
        auto it = waiting_.find(path);
        if (it == waiting_.end()) return;
        const Answer late = std::move(it->second.answer);
        it->second.deadline->deleteLater();
        waiting_.erase(it);
        bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                        SLOT(onResponse(QDBusMessage)));
        late(2, {});
    });
    waiting_[path] = Waiting{std::move(answer), deadline};
    deadline->start(answerMs);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, deadlineMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [deadline = QPointer<QTimer>(deadline)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                // A refused call answers nothing: its deadline is now.
                if (w->isError() && deadline) deadline->start(0);
            });
}

void PortalHotKeys::onResponse(const QDBusMessage& message) {
    auto it = waiting_.find(message.path());
    if (it == waiting_.end()) return;
    const Answer answer = std::move(it->second.answer);
    it->second.deadline->deleteLater();
    waiting_.erase(it);
    bus_.disconnect(kService, message.path(), kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    const QVariantList args = message.arguments();
    if (args.size() < 2) return answer(2, {});
    QVariantMap results;
    if (args[1].canConvert<QDBusArgument>()) {
        args[1].value<QDBusArgument>() >> results;
    } else {
        results = args[1].toMap();
    }
    answer(args[0].toUInt(), results);
}

void PortalHotKeys::onActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (session_.isEmpty() || args.size() < 2 || pathText(args[0]) != session_) return;
    const QString id = args[1].toString();
    for (const PortalAction& a : sessionActions_) {
        if (a.id == id) {
            if (hooks_.activated) hooks_.activated(a.command);
            return;
        }
    }
}

void PortalHotKeys::onShortcutsChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (session_.isEmpty() || args.size() < 2 || pathText(args[0]) != session_) return;
    report(args[1]);
}

void PortalHotKeys::report(const QVariant& shortcuts) {
    const QList<PortalShortcut> known = readShortcuts(shortcuts);
    std::vector<DesktopShortcut> bound;
    for (const PortalAction& a : sessionActions_) {
        DesktopShortcut s{a.id.toStdString(), {}};
        for (const PortalShortcut& k : known) {
            if (k.id == a.id) {
                s.trigger = k.properties.value(QStringLiteral("trigger_description"))
                                .toString()
                                .toStdString();
            }
        }
        bound.push_back(std::move(s));
    }
    if (hooks_.bound) hooks_.bound(bound);
}

void PortalHotKeys::fail() {
    state_ = State::Failed;
    closeSession();
    if (hooks_.unavailable) hooks_.unavailable();
}

}  // namespace kestrine::engine
