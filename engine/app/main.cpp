// kestrine: the background engine. Start-up runs in a fixed order: texts,
// single instance, file name, then the window object with its endpoint and
// timers, priority, counters, settings, the start-up change, the command line.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/language_file.h"
#include "common/registry_store.h"
#include "engine/app/engine_window.h"
#include "engine/core/language_texts.h"
#include "engine/core/startup.h"
#include "engine/core/store_adapters.h"
#include "languages/default_language.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/toolkit/toolkit_start.h"

namespace {

using namespace kestrine;
using namespace kestrine::engine;

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// Start-up messages belong to no window; they also go to standard error, where
// they are seen when there is no desktop to show them on.
void showStartupMessage(const MessageText& m, QMessageBox::Icon icon, bool gui) {
    std::fprintf(stderr, "kestrine: %s: %s\n", m.caption.c_str(), m.text.c_str());
    if (!gui) return;
    QMessageBox box(icon, QString::fromStdString(m.caption), QString::fromStdString(m.text),
                    QMessageBox::Ok);
    box.exec();
}

std::string ownExecutable() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

int main(int argc, char** argv) {
    switch (parseInformationRequest(argc, argv)) {
        case InformationRequest::Help: {
            StoreSettings store(RegistryStorePath());
            const EngineTextTable table =
                LoadChosenLanguage(store, platform::ProgramFolder() + "Languages/", UserLocales());
            std::fputs(helpText(LanguageTexts(table)).c_str(), stdout);
            return 0;
        }
        case InformationRequest::Version:
            std::fputs(versionText().c_str(), stdout);
            return 0;
        case InformationRequest::None:
            break;
    }
    const bool gui = haveDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        if (!platform::StartToolkitWindowSystem("kestrine")) return 2;
        auto* widgets = new QApplication(argc, argv);
        platform::ToolkitStarted();
        widgets->setQuitOnLastWindowClosed(false);
        app.reset(widgets);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    const std::string programFolder = platform::ProgramFolder();
    const std::string languageFolder = programFolder + "Languages/";

    // 1. A program folder without any language file gets the built-in one.
    if (CountLanguageFiles(languageFolder) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(languageFolder, ec);
        if (!UnpackDefaultLanguage(languageFolder, DefaultLanguageBytes())) {
            showStartupMessage(unpackFailedMessage(), QMessageBox::Critical, gui);
            return 1;
        }
    }

    // 2. The texts; a missing or unreadable file leaves them all empty.
    StoreSettings store(RegistryStorePath());
    LanguageTexts texts(LoadChosenLanguage(store, languageFolder, UserLocales()));
    // The first read took in the program's key, waiting as long as start-up may;
    // from here a store held elsewhere must not stall the event loop.
    store.setWaitBound(kStoreWaitInEventLoop);

    // 3. One engine per user.
    platform::InstanceLock lock = platform::InstanceLock::Acquire(platform::kEngineInstanceName);
    if (lock.GetStatus() == platform::InstanceLock::Status::AlreadyRunning) {
        showStartupMessage(secondInstanceMessage(texts), QMessageBox::Information, gui);
        return 0;
    }
    if (!lock.Held()) {
        std::fprintf(stderr, "kestrine: %s\n", lock.Error().c_str());
        return 1;
    }

    // 4. The file name.
    std::string fileName = fileNameOf(ownExecutable());
    if (!isEngineFileName(fileName)) {
        showStartupMessage(renamedMessage(texts, fileName), QMessageBox::Critical, gui);
        return 0;
    }

    // 5 to 15.
    std::unique_ptr<EngineWindow> window;
    try {
        window = std::make_unique<EngineWindow>(store, texts, lock, programFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrine: %s\n", e.what());
        return 1;
    }
    window->start(parseStartupRequest(argc, argv));
    app->exec();
    return 0;
}
