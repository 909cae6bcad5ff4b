// A notification server for the balloon tests: takes the name
// org.freedesktop.Notifications on the session bus and prints every Notify
// call as one line: app|replaces|icon|summary|body|timeout, answering with
// ids 41, 42, ... With "--markup" it says it takes "body-markup".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>

namespace {

// Plays the desktop's notification service, so that a test can read what a program sent. main()
// registers one object, takes the bus name and prints "ready"; from then on the event loop hands
// each call on the object's path to handleMessage(), which prints, flushes and replies in that
// order, so a caller holding its id can count on the line being out.
class Server final : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    explicit Server(bool markup) : markup_(markup) {}
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("GetCapabilities")) {
            QStringList caps{QStringLiteral("body")};
            if (markup_) caps << QStringLiteral("body-markup");
            connection.send(message.createReply(QVariant::fromValue(caps)));
            return true;
        }
        // Returning false tells Qt that the call was not handled here.
        if (message.member() != QStringLiteral("Notify")) return false;
        const QList<QVariant> a = message.arguments();
        // Arguments 5 and 6 are counted but not printed.
        if (a.size() != 8) return false;
        std::printf("%s|%u|%s|%s|%s|%d\n", a[0].toString().toUtf8().constData(), a[1].toUInt(),
                    a[2].toString().toUtf8().constData(), a[3].toString().toUtf8().constData(),
                    a[4].toString().toUtf8().constData(), a[7].toInt());
        std::fflush(stdout);
        // The increment comes first, so 40 gives 41; a replaced id is printed, yet the answer is
        // still a new one.
        connection.send(message.createReply(QVariant::fromValue(uint(++next_))));
        return true;
    }

  private:
    bool markup_;
    uint next_ = 40;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server(argc > 1 && QByteArray(argv[1]) == "--markup");
    // The object goes first, so whoever sees the name appear finds it already there.
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
