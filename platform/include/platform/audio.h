// The audio library that plays the sound after a change. It is loaded only while a
// sound plays; every function is looked up by name at each use, so a library that
// lacks one is noticed at that step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrine::platform {

class AudioLibrary {
  public:
    using Stream = std::uintptr_t;

    virtual ~AudioLibrary() = default;
    virtual bool isLoaded() const = 0;
    // False when the library cannot be loaded.
    virtual bool load() = 0;
    virtual bool hasInit() const = 0;
    // False when no audio device can be opened.
    virtual bool init() = 0;
    // Whether the stream and play functions exist.
    virtual bool hasPlayback() const = 0;
    virtual Stream createStream(const std::string& path) = 0;
    virtual bool play(Stream stream) = 0;
    // 1 while the stream plays.
    virtual int isActive(Stream stream) = 0;
    virtual void stop(Stream stream) = 0;
    // Releases the library's resources (when its release function exists) and unloads it.
    virtual void release() = 0;
};

// The desktop's mixer library, opened by its soname (or by `libraryName` when given).
std::unique_ptr<AudioLibrary> CreateSdlMixerAudio(std::string libraryName = {});

}  // namespace kestrine::platform
