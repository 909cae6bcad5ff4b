#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/info_preview.h"
#include "tests/engine/support.h"

namespace kestrine::engine {
namespace {

TEST(InfoPreview, PagesAndNeighbours) {
    struct Case {
        int32_t index, count;
        bool preview;
        int32_t previous, next;
    };
    const Case cases[] = {
        {0, 2, false, 1, 1},
        {0, 3, true, 2, 1},
        {1, 3, true, 0, 2},
        {2, 3, true, 1, 0},
        // A position far beyond the list restarts at 0, as a step does.
        {10, 5, true, 0, 0},
        {-4, 5, true, 4, 4},
        {0, 0, false, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewPageShown(c.count), c.preview) << "count " << c.count;
        const Neighbours n = NeighbourPositions(c.index, c.count);
        EXPECT_EQ(n.previous, c.previous) << "index " << c.index << " count " << c.count;
        EXPECT_EQ(n.next, c.next) << "index " << c.index << " count " << c.count;
    }
}

TEST(InfoPreview, PlacementAndInside) {
    const ScreenPoint p = InfoWindowPosition({0, 0, 1024, 740}, 447, 350);
    EXPECT_EQ(p.x, 1024 - 447 - 10);
    EXPECT_EQ(p.y, 740 - 350 - 10);
    const ScreenPoint q = InfoWindowPosition({1920, 30, 1280, 1000}, 445, 325);
    EXPECT_EQ(q.x, 1920 + 1280 - 445 - 10);
    EXPECT_EQ(q.y, 30 + 1000 - 325 - 10);

    const ScreenRect r{100, 50, 445, 325};
    struct Case {
        ScreenPoint p;
        bool inside;
    };
    for (const Case c : {Case{{100, 50}, true}, Case{{545, 375}, true}, Case{{99, 60}, false},
                         Case{{546, 60}, false}, Case{{300, 376}, false}, Case{{300, 49}, false}})
        EXPECT_EQ(PointInside(r, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(InfoPreview, OnTheMonitorOfTheTrayIcon) {
    const platform::MonitorLayout layout{
        3200,
        1124,
        {{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
         {"B", {1920, 100, 3200, 1124}, {1920, 130, 3200, 1124}, false}},
        std::nullopt};
    struct Case {
        std::optional<ScreenPoint> icon;
        ScreenRect want;
    };
    const ScreenRect a{0, 0, 1920, 1040}, b{1920, 130, 1280, 994};
    const Case cases[] = {
        {ScreenPoint{3180, 110}, b}, {ScreenPoint{1919, 5}, a}, {ScreenPoint{1920, 100}, b},
        {ScreenPoint{2500, 50}, a},  // above the lower monitor: on none
        {std::nullopt, a},
    };
    for (const Case& c : cases) {
        const ScreenRect r = InfoWindowArea(layout, c.icon);
        EXPECT_EQ((std::array{r.x, r.y, r.width, r.height}),
                  (std::array{c.want.x, c.want.y, c.want.width, c.want.height}))
            << (c.icon ? std::to_string(c.icon->x) + "," + std::to_string(c.icon->y) : "no icon");
    }
}

TEST(InfoPreview, PathTextLines) {
    test::TableTexts texts;
    texts.table["CurrentWall"] = "Current";
    texts.table["NextWall"] = "Next";
    texts.table["PrevWall"] = "Previous";
    EXPECT_EQ(PreviewPathText(texts, "", "/p/b.jpg", "/p/c.jpg"),
              "Current: \r\nNext: /p/b.jpg\r\nPrevious: /p/c.jpg");
    // The other monitors named when they show pictures of their own.
    texts.table["MonitorWallpaper"] = "  %s: %s";
    EXPECT_EQ(PreviewPathText(texts, "/p/a.jpg", "/p/e.jpg", "/p/b.jpg",
                              "L\t/p/a.jpg\r\nR\t/p/c.jpg\r\nT\t/p/d.jpg\r\n"),
              "Current: /p/a.jpg\r\n  R: /p/c.jpg\r\n  T: /p/d.jpg\r\nNext: /p/e.jpg\r\n"
              "Previous: /p/b.jpg");
    EXPECT_EQ(PreviewPathText(texts, "/p/a.jpg", "/p/e.jpg", "/p/b.jpg",
                              "L\t/p/a.jpg\r\nR\t/p/a.jpg\r\n"),
              "Current: /p/a.jpg\r\nNext: /p/e.jpg\r\nPrevious: /p/b.jpg");
    EXPECT_EQ(PreviewPathText(texts, "/p/f.jpg", "/p/e.jpg", "/p/b.jpg",
                              "L\t/p/a.jpg\r\nR\t/p/c.jpg\r\n"),
              "Current: /p/f.jpg\r\nNext: /p/e.jpg\r\nPrevious: /p/b.jpg")
        << "a list from before another program changed the picture";
}

}  // namespace
}  // namespace kestrine::engine
