/*
 * Builds a settings window whose surroundings are replaced by recorders and a temporary folder.
 * The rig's constructor creates the application and installs its store as the program settings;
 * Open then builds the window from Environment, whose callbacks write into the rig. UseLanguage
 * has to run before Open.
 */
#include "tests/settings_app/rig.h"

#include <stdlib.h>

#include "settings/services/language_service.h"
#include "settings/services/program_settings.h"

namespace kestrine::settings::test {

QApplication& App() {
    static int argc = 1;
    static char name[] = "kestrine-ui-widgets-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt chooses its platform plugin while QApplication is constructed, so this must come
        // first.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void UseLanguage(const std::string& fileName) {
    LanguageTable table;
    if (!fileName.empty()) table.Load(std::filesystem::path(KESTRINE_LANGUAGES_DIR) / fileName);
    SetLanguages(std::move(table));
}

WindowRig::WindowRig() : access(folder / "registry.sqlite3") {
    App();
    SetProgramSettings(&access);
}

WindowRig::~WindowRig() {
    // The window goes first, while the settings and the vectors its callbacks fill still exist.
    window.reset();
    SetProgramSettings(nullptr);
}

TMain& WindowRig::Open() {
    window = std::make_unique<TMain>(Environment());
    return *window;
}

TMainEnvironment WindowRig::Environment() {
    TMainEnvironment env;
    env.programFolder = (folder.path() / "program").string() + "/";
    env.places.listFolder = folder / "lists";
    env.places.logonName = "tester";
    env.places.engineCommand = env.programFolder + "kestrine";
    env.places.autoStart = [](platform::AutoStartMode, const std::string&) { return false; };
    // Picks the last index, 4 for a bound of 5, so random choices repeat. The bound must be at
    // least 1.
    env.places.draw = [](std::size_t bound) { return bound - 1; };
    auto link = std::make_unique<RecordingEngine>();
    engine = link.get();
    env.engine = std::move(link);
    env.setPriority = [this](int level) { priorities.push_back(level); };
    env.openUrl = [this](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    return env;
}

}  // namespace kestrine::settings::test
