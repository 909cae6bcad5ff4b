// The sound after a change. The audio library is loaded only while a sound
// plays: loaded when one starts, released as soon as it has ended (noticed by
// a 1 s poll) or is stopped, or when the next sound starts.
#pragma once

#include <functional>
#include <string>

#include "engine/core/ports.h"
#include "platform/audio.h"

namespace kestrine::engine {

inline constexpr int32_t kSoundPollMs = 1000;

class SoundPlayer {
  public:
    using Notify = std::function<void(const std::string& title, const std::string& text, IconKind)>;

    // `pollTimer` runs only while the library is loaded.
    SoundPlayer(platform::AudioLibrary& audio, Timer& pollTimer, const Texts& texts, Notify notify);

    // Plays `path` once; a path that is no regular file is ignored without a word.
    void playSoundFile(const std::string& path);
    void stopSound();
    bool soundIsPlaying();
    void onPollTick();

  private:
    void releaseSoundLibrary();
    void report(const char* titleKey, const char* textKey);

    platform::AudioLibrary& audio_;
    Timer& pollTimer_;
    const Texts& texts_;
    Notify notify_;
    platform::AudioLibrary::Stream stream_ = 0;
};

}  // namespace kestrine::engine
