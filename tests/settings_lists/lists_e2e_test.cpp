// The list pages as a user meets them: the real kestrine-ui on a private X server with
// its own home, keys and clicks from xdotool, pictures made by ImageMagick, and what the
// program leaves in the list file and the store, or shows in its window's pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/list_files.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kCaption = "^Kestrine UI v2.0$";

std::string Output(const std::vector<std::string>& argv) {
    std::string out;
    runToEnd(argv, &out);
    return out;
}

void Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    runToEnd(argv);
}

std::vector<std::string> Windows(const std::string& name) {
    std::istringstream ids(Output({"xdotool", "search", "--onlyvisible", "--name", name}));
    std::vector<std::string> found;
    for (std::string id; std::getline(ids, id);) {
        if (!id.empty()) found.push_back(id);
    }
    return found;
}

// A window's pixels as `import` takes them, 0xRRGGBB.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

Shot Capture(const std::string& window, const std::string& file) {
    Shot shot;
    if (runToEnd({"import", "-window", window, "-depth", "8", "ppm:" + file}) != 0) return shot;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return {};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(shot.width) *
                                   static_cast<std::size_t>(shot.height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    shot.pixels.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        shot.pixels[i] = (std::uint32_t{rgb[i * 3]} << 16) | (std::uint32_t{rgb[i * 3 + 1]} << 8) |
                         rgb[i * 3 + 2];
    }
    return shot;
}

struct ListsDesktop : ::testing::Test {
    kestrine::testing::XvfbSession xvfb{"1024x768x24"};
    Sandbox box;
    std::unique_ptr<Process> ui;

    void SetUp() override {
        fs::copy_file(fs::path(KESTRINE_PROGRAM_DIR) / "kestrine-ui",
                      box.programFolder + "kestrine-ui");
    }

    std::string StartUi(const std::string& name = "ui") {
        ui = std::make_unique<Process>(std::vector<std::string>{box.programFolder + "kestrine-ui"},
                                       box.root + "/" + name);
        std::string id;
        EXPECT_TRUE(eventually([&] {
            const auto found = Windows(kCaption);
            if (found.empty()) return false;
            id = found.front();
            return true;
        })) << ui->errors();
        // Painted: the window has shown its rows (and started the preview).
        usleep(700000);
        return id;
    }

    void Keys(const std::string& window, const std::vector<std::string>& keys) {
        Xdo({"windowfocus", "--sync", window});
        for (const std::string& key : keys) Xdo({"key", "--delay", "40", key});
    }

    void CloseUi(const std::string& window) {
        Keys(window, {"alt+x"});
        ASSERT_EQ(ui->wait(30s), 0) << ui->errors();
    }

    std::string List() const {
        return box.readFile(ListFilePath(box.dataFolder, LogonName(), false).string());
    }

    // The top-left corner of the window on the screen.
    std::pair<int, int> Origin(const std::string& window) const {
        std::istringstream out(Output({"xdotool", "getwindowgeometry", "--shell", window}));
        int x = 0;
        int y = 0;
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
        }
        return {x, y};
    }

    // Saved under docs/screenshots when KESTRINE_SCREENSHOTS names that folder.
    void Screenshot(const std::string& window, const std::string& name) {
        const std::string dir = screenshotFolder();
        if (dir.empty()) return;
        fs::create_directories(dir);
        runToEnd({"import", "-window", window, dir + "/" + name + ".png"});
    }
};

TEST_F(ListsDesktop, ShownMissingAndUnknownRowsLeaveTheListRowsNeverShownStay) {
    const auto pictures = box.makePictures(
        {"320x200:gradient:navy-orange:jpg", "200x200:plasma:fractal:png", "160x90:xc:teal:bmp"});
    const std::string dir = box.root + "/pictures/";
    std::ofstream(dir + "notes.txt") << "not a picture";
    std::vector<std::string> rows = {pictures[0], dir + "gone.jpg", pictures[1], dir + "notes.txt",
                                     pictures[2]};
    // Far more rows than the page shows: the last two are never painted.
    for (int i = 0; i < 200; ++i) rows.push_back(pictures[i % 3]);
    rows.push_back(dir + "gone too.png");
    rows.push_back(dir + "notes.txt");
    box.writeList(rows);
    box.setInteger("ActivePage", 1);

    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Screenshot(window, "settings-page1-en");
    CloseUi(window);

    std::vector<std::string> kept = rows;
    kept.erase(kept.begin() + 3);  // the unknown type, shown
    kept.erase(kept.begin() + 1);  // the missing file, shown
    EXPECT_EQ(List(), ListFileBytes(kept));
    EXPECT_EQ(box.integer("Count"), static_cast<int32_t>(kept.size()));
}

TEST_F(ListsDesktop, PreviewBackgroundsInTheirModes) {
    // A picture far smaller than the panel, at its actual size in the top left corner:
    // everything else of the panel is background.
    const auto pictures = box.makePictures({"24x16:xc:red:png"});
    box.setInteger("ActivePage", 1);
    box.setInteger("ScaleMode", 0);
    box.setInteger("BitmapAlign", 0);
    box.setInteger("BackColor", 0x00336699);  // 0x00BBGGRR: red 0x99, green 0x66, blue 0x33
    struct Mode {
        int stored;
        const char* name;
    } modes[] = {{0, "normal"}, {1, "colour"}, {2, "checker"}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        box.setInteger("PreviewBackColor", mode.stored);
        const std::string window = StartUi(mode.name);
        ASSERT_FALSE(window.empty());
        Screenshot(window, std::string("settings-page1-preview-") + mode.name + "-en");
        const Shot shot = Capture(window, box.root + "/" + mode.name + ".ppm");
        ASSERT_GT(shot.width, 0);
        // The red picture's top-left pixel marks the preview's origin.
        int px = -1;
        int py = -1;
        for (int y = 0; y < shot.height && px < 0; ++y) {
            for (int x = shot.width / 2; x < shot.width; ++x) {
                if (shot.at(x, y) == 0xFF0000u) {
                    px = x;
                    py = y;
                    break;
                }
            }
        }
        ASSERT_GE(px, 0) << "no picture in the preview";
        EXPECT_EQ(shot.at(px + 23, py + 15), 0xFF0000u);
        switch (mode.stored) {
            case 1:
                EXPECT_EQ(shot.at(px + 30, py + 30), 0x996633u);
                break;
            case 2:
                // Squares of eight from the view's corner, grey where the eights of x and
                // y agree: the picture covers the first 24 x 16.
                EXPECT_EQ(shot.at(px + 24, py + 16), 0xFFFFFFu);
                EXPECT_EQ(shot.at(px + 32, py + 16), 0xB0B0B0u);
                EXPECT_EQ(shot.at(px + 39, py + 31), 0xFFFFFFu);
                EXPECT_EQ(shot.at(px + 40, py + 40), 0xB0B0B0u);
                break;
            default:
                EXPECT_EQ(shot.at(px + 30, py + 30), shot.at(px + 60, py + 60));
                EXPECT_NE(shot.at(px + 30, py + 30), 0x996633u);
                EXPECT_NE(shot.at(px + 30, py + 30), 0xFFFFFFu);
        }
        CloseUi(window);
    }
    EXPECT_EQ(box.integer("PreviewBackColor"), 2);
}

TEST_F(ListsDesktop, AFolderOfTenThousandPicturesThroughTheDialog) {
    const std::string tree = box.root + "/tree";
    fs::create_directories(tree);
    ASSERT_EQ(runToEnd({"convert", "-size", "8x8", "xc:teal", tree + "/seed.png"}), 0);
    // Hidden and text files the default options leave out.
    std::ofstream(tree + "/readme.txt") << "text";
    for (int d = 0; d < 20; ++d) {
        const std::string sub = tree + "/folder " + std::to_string(d);
        fs::create_directories(sub);
        for (int f = 0; f < (d == 0 ? 499 : 500); ++f) {
            fs::create_hard_link(tree + "/seed.png",
                                 sub + "/picture " + std::to_string(f) + ".png");
        }
    }
    fs::create_hard_link(tree + "/seed.png", tree + "/folder 3/.hidden.png");
    // The walk's oracle: find's own depth-first listing of the same tree.
    std::vector<std::string> expected;
    {
        std::istringstream found(Output({"find", tree, "-mindepth", "1", "-type", "f"}));
        for (std::string line; std::getline(found, line);) {
            const std::string name = fs::path(line).filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".png" && name[0] != '.') {
                expected.push_back(line);
            }
        }
    }
    ASSERT_EQ(expected.size(), 10000u);
    box.setInteger("ActivePage", 1);

    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Keys(window, {"alt+o"});
    // The folder chooser: the folder typed into its name box.
    ASSERT_TRUE(eventually([&] { return !Windows("^Choose a folder with wallpapers$").empty(); }));
    usleep(300000);
    Xdo({"type", "--delay", "5", tree});
    Xdo({"key", "Return"});
    // The search dialog, whose OK is the default button.
    ASSERT_TRUE(eventually([&] { return !Windows("^Add a folder$").empty(); }));
    usleep(300000);
    Screenshot("root", "settings-dlg-search-walls-en");
    Xdo({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return Windows("^Add a folder$").empty(); }));
    usleep(500000);
    CloseUi(window);

    EXPECT_EQ(List(), ListFileBytes(expected));
    const std::string options = Output(
        {"sqlite3", box.storeFile,
         "SELECT group_concat(name || '=' || data, ' ') FROM (SELECT name, data FROM vals WHERE "
         "path LIKE '%\\SearchOptions' ORDER BY name)"});
    EXPECT_NE(options.find("IncludeHiddenFiles=0"), std::string::npos) << options;
    EXPECT_NE(options.find("IncludeSubDirs=1"), std::string::npos) << options;
}

// The first category band of the shortcuts tree, found by its colour at the left edge.
std::pair<int, int> FirstBand(const Shot& shot) {
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width / 2; ++x) {
            if (shot.at(x, y) == 0xA0A0A4u) return {x, y};
        }
    }
    return {-1, -1};
}

TEST_F(ListsDesktop, AShortCutChangedOnPage3WorksAfterARestart) {
    box.setInteger("ActivePage", 3);
    std::string window = StartUi("first");
    ASSERT_FALSE(window.empty());
    Screenshot(window, "settings-page3-en");
    const Shot shot = Capture(window, box.root + "/shortcuts.ppm");
    const auto [bandX, bandY] = FirstBand(shot);
    ASSERT_GE(bandX, 0) << "no category band";
    // Rows are 20 pixels: the band, then the page actions; the third is ActSettingsApps.
    // The key columns are the last 2 x 150 pixels of the tree, which fills the page
    // less 5 pixels a side (and its scroll bar).
    const int treeRight = bandX + shot.width - 10;
    const int primaryX = treeRight - 20 - 150 - 75;
    const int rowY = bandY + 20 * 3 + 10;
    const auto [left, top] = Origin(window);
    Xdo({"mousemove", std::to_string(left + primaryX), std::to_string(top + rowY)});
    Xdo({"click", "1"});
    usleep(300000);
    Keys(window, {"ctrl+F9"});
    usleep(200000);
    Screenshot(window, "settings-page3-edited-en");
    // The editor takes every key while it has the focus; a click on a caption hides it.
    Xdo({"mousemove", std::to_string(left + bandX + 60), std::to_string(top + rowY)});
    Xdo({"click", "1"});
    usleep(200000);
    CloseUi(window);
    // Ctrl+F9 is 0x4078.
    EXPECT_EQ(Output({"sqlite3", box.storeFile,
                      "SELECT data FROM vals WHERE name = 'Action \u2116"
                      "2 - PrimaryShortCut'"}),
              "16504\n");

    // After a restart the old key does nothing and the new one shows page 2.
    window = StartUi("second");
    ASSERT_FALSE(window.empty());
    Keys(window, {"alt+3"});
    CloseUi(window);
    EXPECT_EQ(box.integer("ActivePage"), 3);
    box.setString("Applications", "/usr/bin/Xvfb\r\n/usr/bin/sqlite3\r\n/opt/removed/program\r\n");
    window = StartUi("third");
    ASSERT_FALSE(window.empty());
    Keys(window, {"ctrl+F9"});
    usleep(300000);
    Screenshot(window, "settings-page2-en");
    CloseUi(window);
    EXPECT_EQ(box.integer("ActivePage"), 2);
}

TEST_F(ListsDesktop, ThePagesInRussian) {
    box.setString("Language", "Russian.lng");
    const auto pictures = box.makePictures(
        {"320x200:gradient:navy-orange:jpg", "200x200:plasma:fractal:png", "160x90:xc:teal:bmp"});
    box.writeList({pictures[0], pictures[1], box.root + "/pictures/gone.jpg", pictures[2]});
    box.setString("Applications", "/usr/bin/Xvfb\r\n/opt/removed/program\r\n");
    box.setInteger("ActivePage", 1);
    box.setInteger("PreviewBackColor", 2);
    const std::string window = StartUi();
    ASSERT_FALSE(window.empty());
    Screenshot(window, "settings-page1-ru");
    Keys(window, {"alt+3"});
    usleep(300000);
    Screenshot(window, "settings-page2-ru");
    Keys(window, {"alt+4"});
    usleep(300000);
    Screenshot(window, "settings-page3-ru");
    CloseUi(window);
    EXPECT_EQ(box.integer("ActivePage"), 3);
    // The shown missing row went; the programs all stay.
    EXPECT_EQ(List(), ListFileBytes({pictures[0], pictures[1], pictures[2]}));
    EXPECT_EQ(box.string("Applications"), "/usr/bin/Xvfb\r\n/opt/removed/program\r\n");
}

}  // namespace
}  // namespace kestrine::e2e
