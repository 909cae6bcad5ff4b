#include "engine/app/desktop_balloons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>

namespace kestrine::engine {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kTimeoutMs = 30000;

// Line breaks are plain "\n" for every server. A server that reads the body
// as markup (it says "body-markup") gets it escaped, so that a file name shows
// as written; any other shows the body as it is.
QString notificationBody(const std::string& text, bool markup) {
    QString body = QString::fromUtf8(text.data(), qsizetype(text.size()));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return markup ? body.toHtmlEscaped() : body;
}

// Without an address the bus library would start one through the X server,
// which can take half a minute; no address, no notifications.
bool haveSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// Running, or started by the bus on the first call, as many servers are.
bool serverAvailable(QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusConnectionInterface* names = bus.interface();
    return names->isServiceRegistered(kService).value() ||
           names->activatableServiceNames().value().contains(kService);
}

bool noAnswer(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
           error.type() == QDBusError::TimedOut || error.type() == QDBusError::ServiceUnknown ||
           error.type() == QDBusError::Disconnected;
}

}  // namespace

DesktopBalloons::DesktopBalloons() : calls_(std::make_unique<QObject>()) {}

DesktopBalloons::~DesktopBalloons() = default;

void DesktopBalloons::showBalloon(const std::string& title, const std::string& text,
                                  IconKind kind) {
    // The session log keeps what the user was told.
    std::fprintf(stderr, "kestrine: %s: %s\n", title.c_str(), text.c_str());

    if (!haveSessionBus()) {
        pending_ = Pending{title, text, kind};
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!serverAvailable(bus)) {
        pending_ = Pending{title, text, kind};
        return;
    }
    pending_.reset();
    queue_.push_back(Pending{title, text, kind});
    if (!sending_) sendNext();
}

void DesktopBalloons::sendNext() {
    sending_ = !queue_.empty();
    if (!sending_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kNotificationDeadlineMs), calls_.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
        [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<QStringList> reply = *w;
            // A server that cannot be started, or does not answer in time.
            if (reply.isError() && noAnswer(reply.error())) {
                decline();
                return;
            }
            notify(!reply.isError() && reply.value().contains(QStringLiteral("body-markup")));
        });
}

void DesktopBalloons::notify(bool markup) {
    const Pending& balloon = queue_.front();
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(uchar(balloon.kind == IconKind::Error ? 2 : 1)));
    call << QStringLiteral("Kestrine") << lastId_
         << (balloon.kind == IconKind::Error ? QStringLiteral("dialog-error")
                                             : QStringLiteral("dialog-information"))
         << QString::fromUtf8(balloon.title.data(), qsizetype(balloon.title.size()))
         << notificationBody(balloon.text, markup) << QStringList() << hints << kTimeoutMs;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kNotificationDeadlineMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
                     [this](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         QDBusPendingReply<uint32_t> reply = *w;
                         if (reply.isError()) {
                             decline();
                             return;
                         }
                         lastId_ = reply.value();
                         queue_.pop_front();
                         sendNext();
                     });
}

void DesktopBalloons::decline() {
    const Pending balloon = queue_.front();
    queue_.pop_front();
    pending_ = balloon;
    if (declined_) declined_(balloon);
    sendNext();
}

}  // namespace kestrine::engine
