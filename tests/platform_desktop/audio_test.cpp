#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio.h"
#include "support/wav_tone.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;
using testing::WriteTone;

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrine-audio-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // The disk driver writes the mixed samples to a file instead of a device.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(AudioTest, PlaysOnceAndEnds) {
    WriteTone(dir_ / "tone.wav", 300);
    auto audio = CreateSdlMixerAudio();
    ASSERT_TRUE(audio->load());
    ASSERT_TRUE(audio->hasInit());
    ASSERT_TRUE(audio->init());
    ASSERT_TRUE(audio->hasPlayback());
    const auto stream = audio->createStream((dir_ / "tone.wav").string());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(audio->play(stream));
    EXPECT_EQ(audio->isActive(stream), 1);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = audio->isActive(stream) != 1;
    }
    EXPECT_TRUE(ended);
    audio->release();
    EXPECT_FALSE(audio->isLoaded());
    EXPECT_GT(fs::file_size(dir_ / "out.raw"), 0u);
}

TEST_F(AudioTest, StopEndsAtOnceAndBadFilesDoNotPlay) {
    WriteTone(dir_ / "long.wav", 5000);
    std::ofstream(dir_ / "junk.wav") << "not a sound";
    auto audio = CreateSdlMixerAudio();
    ASSERT_TRUE(audio->load() && audio->init());
    EXPECT_EQ(audio->createStream((dir_ / "junk.wav").string()), 0u);
    const auto stream = audio->createStream((dir_ / "long.wav").string());
    ASSERT_TRUE(audio->play(stream));
    audio->stop(stream);
    EXPECT_NE(audio->isActive(stream), 1);
    audio->release();
}

// SDL's ALSA driver comes up (and starts watching for devices) even where no
// card can be opened; an ALSA configuration without any device makes that so
// on every machine. Nothing of the library may run on once it is unloaded.
TEST_F(AudioTest, DeviceThatFailsToOpenLeavesNothingRunningAfterRelease) {
    std::ofstream(dir_ / "no-devices.conf") << "# no cards, no default device\n";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "alsa", 1);
            setenv("ALSA_CONFIG_PATH", (dir_ / "no-devices.conf").c_str(), 1);
            auto audio = CreateSdlMixerAudio();
            if (!audio->load()) std::_Exit(3);
            if (audio->init()) std::_Exit(4);  // a device opened after all
            audio->release();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioTest, MissingLibraryDoesNotLoad) {
    auto audio = CreateSdlMixerAudio("libkestrine-no-such-mixer.so.0");
    EXPECT_FALSE(audio->load());
    EXPECT_FALSE(audio->isLoaded());
    EXPECT_FALSE(audio->hasInit());
}

}  // namespace
}  // namespace kestrine::platform
