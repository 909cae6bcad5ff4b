// kestrine-ui: the settings program. Start-up runs in a fixed order: the language
// folder, then the start-up guard (texts, single instance, file name), then the window.
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "common/registry_store.h"
#include "common/settings_schema.h"
#include "common/text1251.h"
#include "languages/default_language.h"
#include "platform/command_endpoint.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "settings/app/application.h"
#include "settings/app/error_dialog.h"
#include "settings/app/main_window.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace {

using namespace kestrine;
using namespace kestrine::settings;

constexpr char kProgramFileName[] = "kestrine-ui";
constexpr std::chrono::milliseconds kRaiseTimeout{5000};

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

// Serves the settings program's endpoint: another start asks for the window.
std::int64_t Serve(const protocol::CommandRequest& request) {
    if (request.message != protocol::WM_RAISE_WINDOW) return 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QDialog*>(top);
        if (!window || window->objectName() != QStringLiteral("TMain") || !window->isVisible())
            continue;
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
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
    std::exception_ptr storeError;
    try {
        LoadLanguageFile(access.Read(schema::kLanguage));
    } catch (...) {
        storeError = std::current_exception();
    }

    // 3. One settings program per user: a second start raises the first.
    platform::InstanceLock lock = platform::InstanceLock::Acquire(platform::kSettingsInstanceName);
    if (lock.GetStatus() == platform::InstanceLock::Status::AlreadyRunning) {
        const platform::SendResult raised = platform::SendCommand(
            platform::kSettingsInstanceName, {protocol::WM_RAISE_WINDOW, 0, 0}, kRaiseTimeout);
        if (raised.status != platform::SendStatus::Answered || raised.answer == 0) {
            StartupMessage(QMessageBox::Information,
                           QFormat("ErrorSecondInstance", {FromCp1251(Quoted("Kestrine"))}),
                           QText("ErrorSecondInstanceText"));
        }
        return 0;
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

    if (storeError) ApplicationException(storeError);
    TMain window(TMainEnvironment::ForProgram(programFolder));
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
