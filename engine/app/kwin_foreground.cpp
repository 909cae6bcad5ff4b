#include "engine/app/kwin_foreground.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace kestrine::engine {
namespace {

using Clock = std::chrono::steady_clock;

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kScript = QStringLiteral("org.kde.kwin.Script");
// One name, so that a script an earlier run left loaded is found and unloaded.
const QString kPlugin = QStringLiteral("kestrine-front");
constexpr char kReportPath[] = "/org/kestrine/Foreground";
constexpr char kReportInterface[] = "org.kestrine.Foreground";
constexpr char kReportMethod[] = "Report";

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

// Takes the scripts' reports on a thread of its own: the question waits on the
// engine's thread, which therefore cannot run the bus's deliveries itself.
class KWinReports final : public QDBusVirtualObject {
  public:
    // The pid reported with `serial`, or 0 at the deadline.
    long wait(int serial, Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_until(lock, deadline, [&] { return serial_ == serial; });
        return serial_ == serial ? pid_ : 0;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        if (message.interface() != QLatin1String(kReportInterface) ||
            message.member() != QLatin1String(kReportMethod) || args.size() != 2) {
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serial_ = args[0].toInt();
            pid_ = args[1].toLongLong();
        }
        changed_.notify_all();
        connection.send(message.createReply());
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int serial_ = 0;
    long pid_ = 0;
};

KWinForeground::KWinForeground(QDBusConnection bus, std::string scriptFile, int deadlineMs)
    : bus_(std::move(bus)),
      scriptFile_(std::move(scriptFile)),
      deadlineMs_(deadlineMs),
      reports_(std::make_unique<KWinReports>()),
      thread_(std::make_unique<QThread>()) {
    bus_.registerVirtualObject(QString::fromLatin1(kReportPath), reports_.get());
    // Moved once registered: the registration gives it a child on this thread.
    reports_->moveToThread(thread_.get());
    thread_->start();
}

KWinForeground::~KWinForeground() {
    bus_.unregisterObject(QString::fromLatin1(kReportPath));
    thread_->quit();
    thread_->wait();
}

long KWinForeground::activePid() {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs_);
    // Within what a script's callDBus passes as an int.
    serial_ = serial_ % 0x3FFFFFFF + 1;
    const std::string script = platform::kwinActiveWindowScript(
        {bus_.baseService().toStdString(), kReportPath, kReportInterface, kReportMethod},
        uint32_t(serial_));
    if (script.empty()) return 0;
    {
        std::ofstream out(scriptFile_, std::ios::binary | std::ios::trunc);
        out << script;
        if (!out.flush()) return 0;
    }

    auto call = [&](const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments) {
        QDBusMessage m = QDBusMessage::createMethodCall(kKWin, path, interface, method);
        m.setArguments(arguments);
        return bus_.call(m, QDBus::Block, std::max(remainingMs(deadline), 1));
    };
    const QVariantList load{QString::fromStdString(scriptFile_), kPlugin};
    QDBusMessage loaded =
        call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("loadScript"), load);
    if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty() &&
        loaded.arguments().first().toInt() < 0) {
        // The name is taken by a script a run that ended early left behind.
        call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {kPlugin});
        loaded = call(QStringLiteral("/Scripting"), kScripting, QStringLiteral("loadScript"), load);
    }
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty()) return 0;
    const int id = loaded.arguments().first().toInt();
    long pid = 0;
    if (id >= 0) {
        // KWin 6 serves a script under /Scripting, KWin 5 at the root.
        const QString number = QString::number(id);
        QDBusMessage ran =
            call(QStringLiteral("/Scripting/Script") + number, kScript, QStringLiteral("run"), {});
        if (ran.type() != QDBusMessage::ReplyMessage) {
            ran = call(QStringLiteral("/") + number, kScript, QStringLiteral("run"), {});
        }
        if (ran.type() == QDBusMessage::ReplyMessage) pid = reports_->wait(serial_, deadline);
    }
    // Not waited for: the next question's load comes after it on the same connection.
    QDBusMessage unload = QDBusMessage::createMethodCall(
        kKWin, QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"));
    unload << kPlugin;
    bus_.asyncCall(unload, deadlineMs_);
    return pid;
}

std::string KWinForeground::path() {
    const long pid = activePid();
    return pid > 0 ? platform::executableOf(pid) : std::string();
}

std::unique_ptr<platform::ForegroundApplication> makeKWinForeground(QDBusConnection bus,
                                                                    std::string scriptFile) {
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kKWin)) {
        return platform::makeNotToldForegroundApplication();
    }
    return std::make_unique<KWinForeground>(std::move(bus), std::move(scriptFile));
}

}  // namespace kestrine::engine
