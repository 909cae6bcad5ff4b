#include "engine/app/desktop_balloons.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace kestrine::engine {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
constexpr int kTimeoutMs = 30000;

// Line breaks are plain "\n" for every server. A server that reads the body
// as markup (it says "body-markup") gets it escaped, so that a file name shows
// as written; any other shows the body as it is.
QString notificationBody(const std::string& text, bool markup) {
    QString body = QString::fromUtf8(text.data(), qsizetype(text.size()));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return markup ? body.toHtmlEscaped() : body;
}

bool takesMarkup(QDBusConnection& bus) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("GetCapabilities"));
    QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, 5000);
    return reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
}

// Running, or started by the bus on the first call, as many servers are.
bool serverAvailable(QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    QDBusConnectionInterface* names = bus.interface();
    return names->isServiceRegistered(kService).value() ||
           names->activatableServiceNames().value().contains(kService);
}

}  // namespace

void DesktopBalloons::showBalloon(const std::string& title, const std::string& text,
                                  IconKind kind) {
    // The session log keeps what the user was told.
    std::fprintf(stderr, "kestrine: %s: %s\n", title.c_str(), text.c_str());

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!serverAvailable(bus)) {
        pending_ = Pending{title, text, kind};
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(uchar(kind == IconKind::Error ? 2 : 1)));
    call << QStringLiteral("Kestrine") << lastId_
         << (kind == IconKind::Error ? QStringLiteral("dialog-error")
                                     : QStringLiteral("dialog-information"))
         << QString::fromUtf8(title.data(), qsizetype(title.size()))
         << notificationBody(text, takesMarkup(bus)) << QStringList() << hints << kTimeoutMs;
    QDBusReply<uint32_t> reply = bus.call(call, QDBus::Block, 5000);
    if (reply.isValid()) {
        lastId_ = reply.value();
        pending_.reset();
    } else {
        pending_ = Pending{title, text, kind};
    }
}

}  // namespace kestrine::engine
