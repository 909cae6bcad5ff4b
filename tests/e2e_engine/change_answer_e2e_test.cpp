// kestrinectl next and previous say when the wallpaper did not change, and a
// change that failed is not counted: the real programs on a private X server.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;

struct Ran {
    int code = -1;
    std::string err;
};

TEST(ChangeAnswer, KestrinectlExitsNonZeroWithTheReasonWhenNothingChanged) {
    testing::XvfbSession x{"640x480x24"};
    Sandbox box;
    box.setString("Language", "English.lng");
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("ChangeType", 0);
    auto pictures = box.makePictures({"64x64:xc:red:png"});
    // A Photoshop header that declares a width of 0: damaged, not an empty picture.
    const std::string damaged = box.root + "/pictures/zero width.psd";
    {
        std::ofstream psd(damaged, std::ios::binary);
        const unsigned char header[] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                        3,   0,   0,   0,   8, 0, 0, 0, 0, 0, 8, 0, 3};
        psd.write(reinterpret_cast<const char*>(header), sizeof header);
        psd.write(std::string(64, '\0').data(), 64);
    }
    box.writeList({pictures[0], damaged});
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    auto ctl = [&](const char* command) {
        Process p({box.ctl(), command}, box.root + "/ctl");
        return Ran{p.wait(60s).value_or(-1), p.errors()};
    };

    Ran r = ctl("next");
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("the picture could not be read"), std::string::npos) << r.err;
    EXPECT_FALSE(box.string("Current").has_value()) << "no black wallpaper for the damaged file";
    EXPECT_FALSE(box.integer("ChangesCount").has_value()) << "a failed change is not counted";

    r = ctl("next");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_EQ(box.integer("ChangesCount"), 1);

    box.setInteger("Count", 0);
    r = ctl("previous");
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("the wallpaper list is empty"), std::string::npos) << r.err;

    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

}  // namespace
}  // namespace kestrine::e2e
