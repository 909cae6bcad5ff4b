/*
 * Checks how screen geometry is parsed from text, worked out from an output rectangle with an
 * optional work area, and looked up for the running process. The lookup tests steer
 * CurrentScreenGeometry through environment variables and SetScreenGeometryOverride. Both outlive
 * a single call, so the tests restore the variables with ScopedEnv and clear the override by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "convert/screen.h"
#include "core/errors.h"

namespace rastrel {
namespace {

TEST(ParseScreenGeometry, SizesAndAreas) {
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(ParseScreenSize("1920x1080"), (Size{1920, 1080}));
    EXPECT_EQ(ParseScreenSize("8X6"), (Size{8, 6}));
    // The whole string has to match: two positive numbers and one separator. A zero side, a sign,
    // a blank or a third number each give nullopt rather than a partial result.
    for (const char* bad : {"", "1920", "x1080", "0x10", "-5x10", "10x", "10x10x", "a x b"})
        EXPECT_EQ(ParseScreenSize(bad), std::nullopt) << '"' << bad << '"';
    EXPECT_EQ(ParseWorkArea("0,0,1280,984"), (Rect{0, 0, 1280, 984}));
    EXPECT_EQ(ParseWorkArea("-10,20,30,40"), (Rect{-10, 20, 30, 40}));
    // The numbers are left, top, right, bottom, so 5,0,5,10 has no width and 0,9,10,3 has its
    // bottom above its top.
    for (const char* bad : {"", "0,0,10", "0,0,10,10,", "5,0,5,10", "0,9,10,3", "0, 0,1,1"})
        EXPECT_EQ(ParseWorkArea(bad), std::nullopt) << '"' << bad << '"';
}

TEST(GeometryFromOutput, WorkAreaClippedToTheOutput) {
    struct Case {
        const char* what;
        Rect output;
        std::optional<Rect> workArea;
        ScreenGeometry want;
    };
    // Work areas arrive in desktop coordinates and leave relative to the output. For the output at
    // x 1920 to 3200, the area 0,30,3200,1080 is clipped to 1920,30,3200,1024 and then shifted
    // left by 1920, giving 0,30,1280,1024. An area that misses the output altogether falls back to
    // the full output.
    const Case cases[] = {
        {"no work area", {0, 0, 1280, 1024}, std::nullopt, {1280, 1024, {0, 0, 1280, 1024}}},
        {"bar at the bottom",
         {0, 0, 1280, 1024},
         Rect{0, 0, 1280, 984},
         {1280, 1024, {0, 0, 1280, 984}}},
        {"work area across two outputs",
         {1920, 0, 3200, 1024},
         Rect{0, 30, 3200, 1080},
         {1280, 1024, {0, 30, 1280, 1024}}},
        {"work area off the output",
         {0, 0, 800, 600},
         Rect{900, 0, 1000, 600},
         {800, 600, {0, 0, 800, 600}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryFromOutput(c.output, c.workArea), c.want) << c.what;
}

// Restores an environment variable when the test ends.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because the pointer from getenv may not survive the setenv or
        // unsetenv below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(CurrentScreenGeometry, OverridesFromTheEnvironment) {
    ScopedEnv size("RASTREL_SCREEN", "800x600");
    {
        ScopedEnv area("RASTREL_WORKAREA", nullptr);
        EXPECT_EQ(CurrentScreenGeometry(), (ScreenGeometry{800, 600, {0, 0, 800, 600}}));
    }
    {
        ScopedEnv area("RASTREL_WORKAREA", "0,0,800,570");
        EXPECT_EQ(CurrentScreenGeometry(), (ScreenGeometry{800, 600, {0, 0, 800, 570}}));
    }
    // RASTREL_SCREEN still says 800x600 here, so this shows that the override wins over the
    // environment.
    SetScreenGeometryOverride(ScreenGeometry{10, 20, {0, 0, 10, 20}});
    EXPECT_EQ(CurrentScreenGeometry(), (ScreenGeometry{10, 20, {0, 0, 10, 20}}));
    SetScreenGeometryOverride(std::nullopt);
    // A second guard on the same variable works because destruction runs in reverse: this one puts
    // back 800x600, then the first puts back the value from before the test.
    ScopedEnv bad("RASTREL_SCREEN", "big");
    EXPECT_THROW(CurrentScreenGeometry(), Error);
}

TEST(CurrentScreenGeometry, NoDisplayIsAClearError) {
    ScopedEnv size("RASTREL_SCREEN", nullptr);
    ScopedEnv area("RASTREL_WORKAREA", nullptr);
    ScopedEnv display("DISPLAY", ":9137");
    // EXPECT_THROW would not give access to the exception, whose class and message are both
    // checked here.
    try {
        CurrentScreenGeometry();
        ADD_FAILURE() << "no error without a display";
    } catch (const Error& e) {
        EXPECT_EQ(e.className(), "EDisplayError");
        EXPECT_NE(std::string(e.what()).find(":9137"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace rastrel
