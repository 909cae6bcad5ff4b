// The mixer library loaded at run time. Only the few entry points below are used;
// their signatures are the library's stable C interface.
#include <dlfcn.h>

#include <cstdlib>

#include "platform/audio.h"

namespace kestrine::platform {
namespace {

constexpr const char* kSoname = "libSDL2_mixer-2.0.so.0";
constexpr std::uint32_t kInitAudio = 0x00000010;
constexpr std::uint16_t kFormatS16System = 0x8010;

using InitFn = int (*)(std::uint32_t);
using OpenAudioFn = int (*)(int, std::uint16_t, int, int);
using LoadMusFn = void* (*)(const char*);
using PlayMusicFn = int (*)(void*, int);
using PlayingMusicFn = int (*)();
using HaltMusicFn = int (*)();
using FreeMusicFn = void (*)(void*);
using VoidFn = void (*)();
using QuitSubSystemFn = void (*)(std::uint32_t);

class SdlMixerAudio final : public AudioLibrary {
  public:
    explicit SdlMixerAudio(std::string name) : name_(name.empty() ? kSoname : std::move(name)) {}
    ~SdlMixerAudio() override { release(); }

    bool isLoaded() const override { return handle_ != nullptr; }

    bool load() override {
        if (handle_) return true;
        handle_ = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle_ != nullptr;
    }

    bool hasInit() const override {
        return Find<InitFn>("SDL_InitSubSystem") && Find<OpenAudioFn>("Mix_OpenAudio");
    }

    bool init() override {
        auto sdlInit = Find<InitFn>("SDL_InitSubSystem");
        auto open = Find<OpenAudioFn>("Mix_OpenAudio");
        if (!sdlInit || !open || sdlInit(kInitAudio) != 0) return false;
        // From here the audio subsystem runs threads of its own (a driver may
        // watch for devices), so every way out must shut it down before the
        // library is unloaded, a failed open included.
        subsystemUp_ = true;
        if (open(44100, kFormatS16System, 2, 4096) != 0) {
            shutDown();
            return false;
        }
        audioOpen_ = true;
        return true;
    }

    bool hasPlayback() const override {
        return Find<LoadMusFn>("Mix_LoadMUS") && Find<PlayMusicFn>("Mix_PlayMusic");
    }

    Stream createStream(const std::string& path) override {
        auto loadMus = Find<LoadMusFn>("Mix_LoadMUS");
        music_ = loadMus ? loadMus(path.c_str()) : nullptr;
        return reinterpret_cast<Stream>(music_);
    }

    bool play(Stream stream) override {
        auto playMusic = Find<PlayMusicFn>("Mix_PlayMusic");
        // The handle is the Mix_Music pointer that createStream gave out.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        auto* music = reinterpret_cast<void*>(stream);
        return playMusic && music && playMusic(music, 1) == 0;
    }

    int isActive(Stream stream) override {
        auto playing = Find<PlayingMusicFn>("Mix_PlayingMusic");
        return stream != 0 && playing && playing() != 0 ? 1 : 0;
    }

    void stop(Stream) override {
        if (auto halt = Find<HaltMusicFn>("Mix_HaltMusic")) halt();
    }

    void release() override {
        if (!handle_) return;
        if (music_) {
            if (auto halt = Find<HaltMusicFn>("Mix_HaltMusic")) halt();
            if (auto freeMusic = Find<FreeMusicFn>("Mix_FreeMusic")) freeMusic(music_);
            music_ = nullptr;
        }
        shutDown();
        if (auto quit = Find<VoidFn>("Mix_Quit")) quit();
        dlclose(handle_);
        handle_ = nullptr;
    }

  private:
    // Closes the device and the subsystem, whichever of them is up; no thread
    // of the library may outlive it.
    void shutDown() {
        if (audioOpen_) {
            if (auto close = Find<VoidFn>("Mix_CloseAudio")) close();
            audioOpen_ = false;
        }
        if (subsystemUp_) {
            if (auto quitSub = Find<QuitSubSystemFn>("SDL_QuitSubSystem")) quitSub(kInitAudio);
            // Whatever the audio subsystem brought up with it (its events) ends too.
            if (auto quitAll = Find<VoidFn>("SDL_Quit")) quitAll();
            subsystemUp_ = false;
        }
    }

    template <typename Fn>
    Fn Find(const char* symbol) const {
        return handle_ ? reinterpret_cast<Fn>(dlsym(handle_, symbol)) : nullptr;
    }

    std::string name_;
    void* handle_ = nullptr;
    void* music_ = nullptr;
    bool audioOpen_ = false;
    bool subsystemUp_ = false;
};

}  // namespace

std::unique_ptr<AudioLibrary> CreateSdlMixerAudio(std::string libraryName) {
    return std::make_unique<SdlMixerAudio>(std::move(libraryName));
}

}  // namespace kestrine::platform
