#include "engine/app/desktop_presence.h"

#include <QDesktopServices>
#include <QUrl>

#include "common/help_page.h"
#include "common/settings_schema.h"
#include "engine/app/about_box.h"
#include "engine/core/engine_hot_keys.h"
#include "engine/core/image_library.h"

namespace kestrine::engine {
namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Without a library the player has nothing to load, and says so like a
// library that is missing.
class NoAudio final : public platform::AudioLibrary {
  public:
    bool isLoaded() const override { return false; }
    bool load() override { return false; }
    bool hasInit() const override { return false; }
    bool init() override { return false; }
    bool hasPlayback() const override { return false; }
    Stream createStream(const std::string&) override { return 0; }
    bool play(Stream) override { return false; }
    int isActive(Stream) override { return 0; }
    void stop(Stream) override {}
    void release() override {}
};

}  // namespace

DesktopPresence::DesktopPresence(DesktopParts parts, EngineAccess engine)
    : parts_(std::move(parts)), engine_(std::move(engine)) {
    if (!parts_.audio) parts_.audio = std::make_unique<NoAudio>();

    tray_ = std::make_unique<TrayIcon>(
        parts_.texts,
        TrayIcon::Hooks{[this](TrayCommand c) { run(c); },
                        [this] { return engine_.pauseRunning(); },
                        [this] { return sound_->soundIsPlaying(); },
                        [this] { return parts_.settings.read(kTrayClickActionChoice); }},
        this);

    info_ = std::make_unique<InfoWindowHost>(InfoSources{
        parts_.settings, parts_.texts, parts_.list, parts_.programFolder + kImageLibraryFile,
        [this] { return engine_.statisticsText(); },
        [this](ChangeDirection d) { engine_.change(d); }});

    sound_ = std::make_unique<SoundPlayer>(*parts_.audio, soundPollTimer_, parts_.texts,
                                           engine_.notifyUser);
    QObject::connect(&soundPollTimer_.qtimer(), &QTimer::timeout, this,
                     [this] { sound_->onPollTick(); });

    if (parts_.hotKeys && parts_.hotKeys->eventFd() >= 0) {
        hotKeyNotifier_ =
            std::make_unique<QSocketNotifier>(parts_.hotKeys->eventFd(), QSocketNotifier::Read);
        QObject::connect(hotKeyNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            parts_.hotKeys->dispatch([this](int id) { engine_.command(uint32_t(id)); });
        });
    }
}

DesktopPresence::~DesktopPresence() {
    info_.reset();
    tray_->hide();
}

void DesktopPresence::showTrayIcon() {
    tray_->show();
}

void DesktopPresence::registerHotKeys() {
    if (!parts_.hotKeys) return;
    RegisterEngineHotKeys(*parts_.hotKeys, parts_.settings, parts_.texts, engine_.notifyUser);
    // Presses read while registering wait in the connection's queue, where the
    // notifier cannot see them.
    parts_.hotKeys->dispatch([this](int id) { engine_.command(uint32_t(id)); });
}

void DesktopPresence::setCountdown(const std::string& text) {
    tray_->setCountdown(fromUtf8(text));
}

void DesktopPresence::refreshInfoWindow() {
    info_->refreshPreview();
}

void DesktopPresence::playSound(const std::string& path) {
    sound_->playSoundFile(path);
}

void DesktopPresence::run(TrayCommand command) {
    switch (command) {
        case TrayCommand::NextWall:
            engine_.change(ChangeDirection::Next);
            break;
        case TrayCommand::PrevWall:
            engine_.change(ChangeDirection::Previous);
            break;
        case TrayCommand::StopMusic:
            sound_->stopSound();
            break;
        case TrayCommand::ShowInfo:
            info_->showInfoWindow();
            break;
        case TrayCommand::ShowSettings:
            engine_.showSettingsProgram();
            break;
        case TrayCommand::OpenHelp:
            // The page of the engine's language; a missing file is the desktop's to report.
            QDesktopServices::openUrl(QUrl::fromLocalFile(
                fromUtf8(HelpPagePath(parts_.programFolder, parts_.texts.text("Locale")))));
            break;
        case TrayCommand::ShowAbout:
            ShowEngineAboutBox(parts_.texts);
            break;
        case TrayCommand::Exit:
            engine_.postClose();
            break;
        case TrayCommand::CancelPause:
            engine_.cancelPause();
            break;
        case TrayCommand::None:
        case TrayCommand::PopupMenu:
            break;
    }
}

void DesktopPresence::showBalloon(const std::string& title, const std::string& text,
                                  IconKind kind) {
    parts_.notifications.showBalloon(title, text, kind);
    if (parts_.declined && parts_.declined())
        tray_->showBalloon(fromUtf8(title), fromUtf8(text), kind);
}

}  // namespace kestrine::engine
