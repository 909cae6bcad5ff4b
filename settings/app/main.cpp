// kestrine-ui: the settings program. Start-up runs in a fixed order: the language
// folder, then the start-up guard (texts, single instance, file name), then the window.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/registry_store.h"
#include "common/settings_schema.h"
#include "common/text1251.h"
#include "languages/default_language.h"
#include "platform/broken_pipe.h"
#include "platform/command_endpoint.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/toolkit/toolkit_start.h"
#include "platform/window_activation.h"
#include "platform/x11/startup_notification.h"
#include "settings/app/application.h"
#include "settings/app/main_window.h"
#include "settings/app/qt_helpers.h"
#include "settings/app/qt_translation.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"
#include "settings/services/second_start.h"

namespace {

using namespace kestrine;
using namespace kestrine::settings;

constexpr char kProgramFileName[] = "kestrine-ui";
constexpr std::chrono::milliseconds kRaiseTimeout{5000};
// A copy started at the same moment may not listen, or show its window, for a while yet.
constexpr std::chrono::milliseconds kRaiseAttemptTimeout{1000};
constexpr std::chrono::milliseconds kRaisePause{50};
// Asked while the second start waits for its answer, so well within kRaiseAttemptTimeout.
constexpr std::chrono::milliseconds kActivationTokenTimeout{500};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Start-up messages belong to no window; they also go to standard error.
void StartupMessage(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    std::fprintf(stderr, "kestrine-ui: %s: %s\n", caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}

std::string OwnFileName() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.filename().string();
}

// A Wayland window takes the focus only with a token of the compositor's: the one the
// other start's launcher gave it, else one asked for now, which most compositors grant
// as a request for attention. Qt's Wayland platform hands XDG_ACTIVATION_TOKEN to the
// compositor when a window asks to be activated.
void ActivateOnWayland(QWidget& window, const protocol::CommandRequest& request) {
    std::string token =
        request.wParam == protocol::kXdgActivationToken ? request.token : std::string();
    if (token.empty()) {
        token = platform::RequestActivationToken(kProgramFileName, kActivationTokenTimeout);
    }
    if (token.empty()) {
        QApplication::alert(&window);
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    window.activateWindow();
    // Used or not, the token is not for the programs this one starts.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

// The other start's launcher waits for a window of its startup id, which that start
// never shows: this one stands for it.
void EndOthersStartupOnX11(QWidget& window, const protocol::CommandRequest& request) {
    if (request.wParam != protocol::kStartupNotifyId) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    platform::x11::EndStartupSequence(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                                      request.token);
}

// Serves the settings program's endpoint: another start asks for the window.
std::int64_t Serve(const protocol::CommandRequest& request) {
    if (request.message != protocol::WM_RAISE_WINDOW) return 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QDialog*>(top);
        if (!window || window->objectName() != QStringLiteral("TMain") || !window->isVisible()) {
            continue;
        }
        if (window->isMinimized()) window->showNormal();
        window->raise();
        if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
            ActivateOnWayland(*window, request);
        } else {
            window->activateWindow();
            EndOthersStartupOnX11(*window, request);
        }
        return 1;
    }
    return 0;
}

int signalPipe[2] = {-1, -1};

void OnSignal(int signo) {
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// The end of the session (SIGTERM, SIGHUP) or Ctrl+C closes the window as the user
// would, so what was changed is saved and the engine told.
std::unique_ptr<QSocketNotifier> CloseOnSignals(QWidget& window) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window] {
        unsigned char byte = 0;
        while (read(signalPipe[0], &byte, 1) == 1) {
        }
        window.close();
    });
    return notifier;
}

// For the start-up benchmark: the monotonic time once the window's first paint is done.
class FirstPaintTrace final : public QObject {
  public:
    explicit FirstPaintTrace(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "kestrine-ui: painted %lld.%09ld\n",
                             static_cast<long long>(now.tv_sec), now.tv_nsec);
                std::fflush(stderr);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Standard error may be a launcher's log that went away.
    platform::SurviveBrokenPipes();
    // Before the toolkit, which takes DESKTOP_STARTUP_ID out of the environment.
    const protocol::CommandRequest raiseRequest = SecondStartRaiseRequest(
        std::getenv("XDG_ACTIVATION_TOKEN"), std::getenv("DESKTOP_STARTUP_ID"));
    if (!platform::StartToolkitWindowSystem(kProgramFileName)) return 2;
    TApplication app(argc, argv);
    platform::ToolkitStarted();
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrine-ui"));

    // InitLanguageService.
    const std::string programFolder = platform::ProgramFolder();
    SetProgramFolder(programFolder);
    if (!InitLanguageService(programFolder, DefaultLanguageBytes())) {
        StartupMessage(QMessageBox::Critical, QStringLiteral("Fatal Error"),
                       QStringLiteral("Unable to unpack translation modules"));
        return 1;
    }

    // RunStartupGuard. 1, 2: the texts of the chosen language.
    SettingAccess access(RegistryStorePath());
    SetProgramSettings(&access);
    TStartupErrors startupErrors(access);
    // Until one is stored, and when the store cannot be read, the user's locale picks it.
    std::string language = FirstStartLanguage(LanguageFolder(), UserLocales());
    try {
        language = access.ReadSettingString("", schema::kLanguage.name, language);
    } catch (...) {
        startupErrors.Record(std::current_exception());
    }
    try {
        LoadLanguageFile(language);
    } catch (...) {
        startupErrors.Record(std::current_exception());
    }
    UseQtTranslation(LanguageText("EnglishName"));

    // 3. One settings program per user: a second start raises the first.
    platform::InstanceLock lock = platform::InstanceLock::Acquire(platform::kSettingsInstanceName);
    if (lock.GetStatus() == platform::InstanceLock::Status::AlreadyRunning) {
        TFirstCopy first;
        first.raise = [&raiseRequest] {
            platform::SendResult raised = platform::SendCommand(platform::kSettingsInstanceName,
                                                                raiseRequest, kRaiseAttemptTimeout);
            // A first copy of an older build drops a request with a token unanswered.
            if (raised.status == platform::SendStatus::NoAnswer && !raiseRequest.token.empty()) {
                raised =
                    platform::SendCommand(platform::kSettingsInstanceName,
                                          {protocol::WM_RAISE_WINDOW, 0, 0}, kRaiseAttemptTimeout);
            }
            return raised.status == platform::SendStatus::Answered && raised.answer != 0;
        };
        first.takeOver = [&lock] {
            lock = platform::InstanceLock::Acquire(platform::kSettingsInstanceName);
            return lock.Held();
        };
        const TSecondStart handOver = HandOverToFirstCopy(first, kRaiseTimeout, kRaisePause);
        if (handOver == TSecondStart::NoAnswer) {
            StartupMessage(QMessageBox::Information,
                           QFormat("ErrorSecondInstance", {FromCp1251(Quoted("Kestrine"))}),
                           QText("ErrorSecondInstanceText"));
        }
        if (handOver != TSecondStart::TookOver) return 0;
    }
    if (!lock.Held()) {
        std::fprintf(stderr, "kestrine-ui: %s\n", lock.Error().c_str());
        return 1;
    }

    // 4, 5. The file name.
    const std::string fileName = OwnFileName();
    if (!SameTextAscii(fileName, kProgramFileName)) {
        StartupMessage(QMessageBox::Critical, QText("ErrorAppRename"),
                       QFormat("ErrorAppRenameText", {FromFileBytes(Quoted(kProgramFileName)),
                                                      FromFileBytes(Quoted(fileName))}));
        return 0;
    }

    std::optional<platform::EndpointServer> endpoint;
    std::unique_ptr<QSocketNotifier> notifier;
    try {
        endpoint.emplace(platform::EndpointServer::Listen(lock));
        notifier =
            std::make_unique<QSocketNotifier>(endpoint->ListeningFd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &app,
                         [&endpoint] { endpoint->ServePending(Serve); });
    } catch (const std::exception& e) {
        // Without its endpoint the window works; only a second start cannot raise it.
        std::fprintf(stderr, "kestrine-ui: %s\n", e.what());
    }

    const std::unique_ptr<TMain> window =
        OpenMainWindow(TMainEnvironment::ForProgram(programFolder), startupErrors);
    QObject::connect(window.get(), &QDialog::finished, &app, &QCoreApplication::quit);
    const auto signalNotifier = CloseOnSignals(*window);
    if (const char* trace = std::getenv("KESTRINE_STARTUP_TRACE"); trace && *trace) {
        new FirstPaintTrace(*window);
    }
    return app.exec();
}
