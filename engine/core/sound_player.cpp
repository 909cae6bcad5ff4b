#include "engine/core/sound_player.h"

#include <sys/stat.h>

namespace kestrine::engine {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SoundPlayer::SoundPlayer(platform::AudioLibrary& audio, Timer& pollTimer, const Texts& texts,
                         Notify notify)
    : audio_(audio), pollTimer_(pollTimer), texts_(texts), notify_(std::move(notify)) {
    pollTimer_.setInterval(kSoundPollMs);
}

void SoundPlayer::playSoundFile(const std::string& path) {
    if (!isRegularFile(path)) return;
    stopSound();
    if (!audio_.isLoaded()) {
        if (!audio_.load()) {
            report("LoadBassError.Title", "LoadBassError.Text");
            return;
        }
        if (!audio_.hasInit() || !audio_.init()) {
            report("InitBassError.Title", "InitBassError.Text");
            releaseSoundLibrary();
            return;
        }
    }
    if (!audio_.hasPlayback()) {
        releaseSoundLibrary();
        return;
    }
    stream_ = audio_.createStream(path);
    pollTimer_.start();
    if (!audio_.play(stream_)) releaseSoundLibrary();
}

void SoundPlayer::stopSound() {
    if (!audio_.isLoaded()) return;
    audio_.stop(stream_);
    releaseSoundLibrary();
}

bool SoundPlayer::soundIsPlaying() {
    return audio_.isLoaded() && audio_.isActive(stream_) == 1;
}

void SoundPlayer::onPollTick() {
    if (soundIsPlaying()) return;
    releaseSoundLibrary();
}

void SoundPlayer::releaseSoundLibrary() {
    // Nothing is left to watch once the library is gone, so the poll stops too.
    pollTimer_.stop();
    if (audio_.isLoaded()) audio_.release();
    stream_ = 0;
}

void SoundPlayer::report(const char* titleKey, const char* textKey) {
    notify_(texts_.text(titleKey), texts_.text(textKey), IconKind::Error);
}

}  // namespace kestrine::engine
