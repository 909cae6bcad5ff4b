// The sound player over the real mixer library (its disk driver writes the
// samples to a file), and thumbnails from the real image library compared with
// what its command-line tool makes of the same picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/sound_player.h"
#include "engine/core/thumbnail_loader.h"
#include "platform/fake/fake_desktop.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "tests/engine/support.h"
#include "tests/engine/temp_dir.h"
#include "tests/support/wav_tone.h"

namespace kestrine::engine {
namespace {

namespace fs = std::filesystem;

using kestrine::testing::WriteTone;

// Members are declared in the order they depend on each other: the player is built from the audio
// library, poll timer and texts, so it comes last and is destroyed first, and the directory
// outlives them.
struct SoundRig {
    explicit SoundRig(std::string library = {}, const char* driver = "disk")
        : audio(platform::CreateSdlMixerAudio(std::move(library))) {
        // These run after the members are built but before a test plays anything, so they are in
        // place when the sound device is opened. The last argument of 1 overwrites what an earlier
        // rig set, so a driver name does not leak into the next case.
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", (dir.path + "/out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        texts.table["LoadBassError.Title"] = "load title";
        texts.table["LoadBassError.Text"] = "load text";
        texts.table["InitBassError.Title"] = "init title";
        texts.table["InitBassError.Text"] = "init text";
        WriteTone(dir.path + "/short.wav", 200);
        WriteTone(dir.path + "/long.wav", 8000);
        std::ofstream(dir.path + "/junk.wav") << "not a sound";
        fs::create_directory(dir.path + "/folder.wav");
        // The poll timer fires only when a test advances the clock, so real playing time does not
        // trigger a release by itself.
        clock.add(poll);
        poll.onTick = [this] { player.onPollTick(); };
    }
    std::string file(const char* name) const { return dir.path + "/" + name; }

    test::TempDir dir;
    std::unique_ptr<platform::AudioLibrary> audio;
    test::TableTexts texts;
    std::vector<test::Balloon> balloons;
    platform::fake::Timeline clock;
    platform::fake::ManualTimer poll{clock, 1};
    SoundPlayer player{*audio, poll, texts,
                       [this](const std::string& t, const std::string& x, IconKind k) {
                           balloons.push_back({t, x, k});
                       }};
};

TEST(SoundPlayer, SituationsMessagesAndStates) {
    struct Case {
        const char* what;
        const char* library;  // empty: the real one
        const char* driver;
        const char* file;
        const char* wantTitle;  // nullptr: no message
        bool playing;
    };
    const Case cases[] = {
        {"plays", "", "disk", "long.wav", nullptr, true},
        {"empty setting", "", "disk", "", nullptr, false},
        {"missing file", "", "disk", "absent.wav", nullptr, false},
        {"a folder", "", "disk", "folder.wav", nullptr, false},
        {"not a sound", "", "disk", "junk.wav", nullptr, false},
        {"no library", "libkestrine-no-such-mixer.so.0", "disk", "long.wav", "load title", false},
        {"no device", "", "kestrine-no-such-driver", "long.wav", "init title", false},
    };
    for (const Case& c : cases) {
        SoundRig rig(c.library, c.driver);
        // An empty setting goes in as an empty string; joining it to the directory would give the
        // path of a folder, which is another case.
        rig.player.playSoundFile(*c.file ? rig.file(c.file) : std::string());
        // The three states move together: a row that does not play must also leave the library
        // unloaded and the poll stopped, whatever step failed.
        EXPECT_EQ(rig.player.soundIsPlaying(), c.playing) << c.what;
        EXPECT_EQ(rig.audio->isLoaded(), c.playing) << c.what;
        EXPECT_EQ(rig.poll.running(), c.playing) << c.what;
        // Faults of the file stay silent, while a library that cannot load and a device that
        // cannot open give one error balloon. The count is asserted first because the next lines
        // index the list.
        if (c.wantTitle) {
            ASSERT_EQ(rig.balloons.size(), 1u) << c.what;
            EXPECT_EQ(rig.balloons[0].title, c.wantTitle) << c.what;
            EXPECT_EQ(rig.balloons[0].kind, IconKind::Error) << c.what;
        } else {
            EXPECT_TRUE(rig.balloons.empty()) << c.what;
        }
        rig.player.stopSound();
    }
}

TEST(SoundPlayer, EndedSoundIsReleasedAtThePollAndStopEndsAtOnce) {
    SoundRig rig;
    rig.player.playSoundFile(rig.file("long.wav"));
    rig.clock.advanceBy(kSoundPollMs);
    EXPECT_TRUE(rig.audio->isLoaded());
    EXPECT_TRUE(rig.poll.running());

    rig.player.playSoundFile(rig.file("short.wav"));
    ASSERT_TRUE(rig.player.soundIsPlaying());
    // The mixer does not follow the fake clock, so this waits in real time, up to 100 x 50 ms = 5
    // seconds, for the end. The release itself is left to the poll tick that follows.
    for (int i = 0; i < 100 && rig.player.soundIsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rig.clock.advanceBy(kSoundPollMs);
    EXPECT_FALSE(rig.audio->isLoaded());
    EXPECT_FALSE(rig.poll.running());
    EXPECT_GT(fs::file_size(rig.file("out.raw")), 0u);

    // A second change's sound stops the first and loads the library again.
    rig.player.playSoundFile(rig.file("long.wav"));
    rig.player.playSoundFile(rig.file("long.wav"));
    EXPECT_TRUE(rig.player.soundIsPlaying());
    rig.player.stopSound();
    EXPECT_FALSE(rig.player.soundIsPlaying());
    EXPECT_FALSE(rig.audio->isLoaded());
    EXPECT_FALSE(rig.poll.running());
}

// Returns the raw status of std::system, so compare it with 0 only; another exit code does not
// come back as its plain number.
int Shell(const std::string& command) {
    return std::system(command.c_str());
}

TEST(Thumbnails, SameAsTheToolMakesAndNothingWithoutLibrary) {
    test::TempDir dir;
    const std::string library = std::string(KESTRINE_PROGRAM_DIR) + "/librastrel.so";
    const std::string tool = std::string(KESTRINE_PROGRAM_DIR) + "/rastrel";
    struct Case {
        const char* name;
        const char* make;
    };
    const Case cases[] = {
        {"wide.png", "-size 640x200 gradient:red-blue"},
        {"small.png", "-size 40x30 xc:orange"},
        {"tall.jpg", "-size 120x600 plasma:fractal -seed 3"},
    };
    for (const Case& c : cases) {
        const std::string picture = dir.path + "/" + c.name;
        ASSERT_EQ(Shell("convert " + std::string(c.make) + " " + picture), 0) << c.name;
        // Only the picture and background are set, so the size, filter and other fields keep their
        // defaults. The tool's options below have to agree with those defaults, or the pixels
        // differ.
        ThumbnailRequest request;
        request.image = picture;
        request.backColor = 0x00336699;
        const std::optional<Thumbnail> t = LoadThumbnail(library, request);
        ASSERT_TRUE(t) << c.name;
        ASSERT_EQ(Shell(tool + " thumb " + picture + " " + dir.path +
                        "/ref.bmp --size 200x150 --large 6 "
                        "--small 0 --filter 1 --back 0x336699 >/dev/null"),
                  0)
            << c.name;
        std::string error;
        const auto ref = platform::readBmpFile(dir.path + "/ref.bmp", error);
        ASSERT_TRUE(ref) << error;
        // Equal sizes are required first, since the loop takes index i as the same pixel in both
        // pictures.
        ASSERT_EQ(uint32_t(t->width), ref->width) << c.name;
        ASSERT_EQ(uint32_t(t->height), ref->height) << c.name;
        int differing = 0;
        for (std::size_t i = 0; i < ref->rows.size(); ++i) {
            const uint8_t* px = &t->bgra[i * 4];
            // Bytes lie blue, green, red: 99 66 33 in hex becomes 0x336699, the form the reference
            // rows use. The fourth byte is left out of the comparison.
            const uint32_t rgb = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            differing += rgb != ref->rows[i];
        }
        EXPECT_EQ(differing, 0) << c.name;
    }
    ThumbnailRequest request;
    // wide.png is left from the loop, so the missing library is the one cause of failure here; the
    // next check turns this round with a good library and no picture.
    request.image = dir.path + "/wide.png";
    EXPECT_FALSE(LoadThumbnail(dir.path + "/no-library.so", request));
    request.image = dir.path + "/absent.png";
    EXPECT_FALSE(LoadThumbnail(library, request));
}

}  // namespace
}  // namespace kestrine::engine
