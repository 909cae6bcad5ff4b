// Every registered extension, end to end through the real tool: a file of that
// extension is inspected and made into a wallpaper without a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "built.h"

// Declared by hand as POSIX asks, and passed on so that the tool inherits the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One extension, written without its dot, and where to get a picture for it.
struct Source {
    const char* extension;
    // A fixture below tests/fixtures, or empty when the bytes are built here.
    const char* fixture;
    // Left empty for rows with a fixture. The test chooses between the two by whether this can be
    // called.
    std::function<std::vector<std::uint8_t>()> build;
    bool loads = true;  // icons and metafiles are registered but never load
};

// A plane of n equal bytes, for building the Photo CD picture.
std::vector<std::uint8_t> Grey(std::size_t n, std::uint8_t v) {
    return std::vector<std::uint8_t>(n, v);
}

// Built once on first use and shared by both tests. Extensions of one format may share a fixture,
// since the file is copied under the extension being tested. The wmf, emf and ico rows carry a BMP
// and must still fail, so the extension decides, not the content.
const std::vector<Source>& Sources() {
    static const std::vector<Source> sources = {
        {"bmp", "bmp/core24.bmp", {}},
        {"dib", "bmp/core24.bmp", {}},
        {"rle", "bmp/core24.bmp", {}},
        {"jpg", "jpeg/colour.jpg", {}},
        {"jpeg", "jpeg/colour.jpg", {}},
        {"jpe", "jpeg/colour.jpg", {}},
        {"jfif", "jpeg/colour.jpg", {}},
        {"png", "png/grey16.png", {}},
        {"gif", "gif/five_colours.gif", {}},
        {"tif", "tiff/grey8_lzw.tif", {}},
        {"tiff", "tiff/rgb8_bigendian.tif", {}},
        {"fax", "tiff/bilevel_g3.tif", {}},
        {"eps", "eps/preview.eps", {}},
        {"tga", "targa/cmap.tga", {}},
        {"icb", "targa/cmap.tga", {}},
        {"vda", "targa/cmap.tga", {}},
        {"vst", "targa/cmap.tga", {}},
        {"win", "targa/cmap.tga", {}},
        {"pcx", "pcx/pal8.pcx", {}},
        {"pcc", "pcx/rgb24_planes3.pcx", {}},
        {"scr", "pcx/mono.pcx", {}},
        {"pbm", "ppm/p4.pbm", {}},
        {"pgm", "ppm/p2.pgm", {}},
        {"ppm", "ppm/p3.ppm", {}},
        {"sgi", "sgi/im_rgb.sgi", {}},
        {"rgb", "sgi/rgb_rle.rgb", {}},
        {"rgba", "sgi/rgba_rle.rgba", {}},
        {"bw", "sgi/grey_rle.bw", {}},
        {"psd", "psd/bitmap.psd", {}},
        {"pdd", "psd/cmyk_rle.psd", {}},
        {"cel", "", [] { return kestrine_test::AutodeskCel(40, 30); }},
        {"pic", "", [] { return kestrine_test::AutodeskCel(17, 9); }},
        {"cut", "", [] { return kestrine_test::HaloCut(33, 21); }},
        {"rla", "", [] { return kestrine_test::Rla(20, 10, false, false, true); }},
        {"rpf", "", [] { return kestrine_test::Rla(20, 10, true, true, false); }},
        {"psp", "", [] { return kestrine_test::Psp(24, 16, 24, 2, false); }},
        {"pcd", "",
         [] {
             // The second and third planes have half the width and height of the first: 384 x 256
             // against 768 x 512.
             return kestrine_test::PhotoCd(0, Grey(768 * 512, 128), Grey(384 * 256, 156),
                                           Grey(384 * 256, 137));
         }},
        {"webp", "webp/lossy_alpha.webp", {}},
        {"avif", "avif/lossy420.avif", {}},
        {"heic", "heif/lossy.heic", {}},
        {"heif", "heif/rotated_mirrored.heif", {}},
        {"jxl", "jxl/lossy.jxl", {}},
        {"wmf", "bmp/core24.bmp", {}, false},
        {"emf", "bmp/core24.bmp", {}, false},
        {"ico", "bmp/core24.bmp", {}, false},
    };
    return sources;
}

struct Result {
    int code = -1;
    std::string err;
};

// Holds a temporary folder and runs the tool in it. The folder's name has only the process id, so
// both tests use the same path in turn, each creating and removing it.
class EveryExtension : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rastrel-ext-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Waits for the tool and keeps its exit code and error text; standard output is thrown away.
    Result Run(const std::vector<std::string>& args) {
        std::string tool = RASTREL_TOOL_PATH;
        std::vector<std::string> all = args;
        std::vector<char*> argv;
        // Two more places than arguments: one for the tool's path in front, one for the closing
        // null pointer.
        argv.reserve(all.size() + 2);
        argv.push_back(tool.data());
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path err = dir / "stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Result r;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // Death by a signal gives -1, like a failed start, so neither can match the 0 or 1
            // that the test expects.
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        r.err = s.str();
        return r;
    }

    fs::path dir;
};

// Takes each source through info and convert. Those that load must give a bitmap of the exact
// size, and the others must fail in both commands, with EConvertError named by info.
TEST_F(EveryExtension, InfoAndConvertWork) {
    for (const Source& source : Sources()) {
        // Adds the extension to each failure message inside the loop, as the checks themselves do
        // not name it.
        SCOPED_TRACE(source.extension);
        // The name must end in the extension under test, because the tool picks its reader by it.
        // The rle row, for instance, copies core24.bmp to picture.rle.
        const fs::path picture = dir / (std::string("picture.") + source.extension);
        if (source.build) {
            const std::vector<std::uint8_t> bytes = source.build();
            std::ofstream(picture, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        } else {
            fs::copy_file(fs::path(FIXTURES_DIR) / source.fixture, picture,
                          fs::copy_options::overwrite_existing);
        }
        const Result info = Run({"info", picture.string()});
        const Result convert = Run({"convert", picture.string(), (dir / "out.bmp").string(),
                                    "--screen", "320x240", "--large", "6", "--small", "1"});
        if (source.loads) {
            EXPECT_EQ(info.code, 0) << info.err;
            EXPECT_EQ(convert.code, 0) << convert.err;
            // A 32-bit wallpaper of the screen's size: 54-byte headers and 320 x 240 pixels.
            EXPECT_EQ(fs::file_size(dir / "out.bmp"), 54u + 320u * 240u * 4u);
        } else {
            EXPECT_EQ(info.code, 1);
            EXPECT_NE(info.err.find("EConvertError"), std::string::npos) << info.err;
            EXPECT_EQ(convert.code, 1);
        }
        // The output name is the same for each extension, so a bitmap left here could satisfy the
        // next size check. Removing a file that does not exist is no error, which suits the rows
        // that fail.
        fs::remove(dir / "out.bmp");
    }
}

TEST_F(EveryExtension, TheTableIsCovered) {
    // Every extension the tool lists has a source above, so a new format cannot slip by.
    const fs::path listing = dir / "formats";
    // Goes through the shell for its redirection, so the listing lands in a file instead of the
    // test's own output.
    std::string command = std::string(RASTREL_TOOL_PATH) + " formats > " + listing.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(listing);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
        // Takes the text between the dot and the tab: in ".bmp" followed by a tab, the tab is at
        // 4, so three characters from position 1 give "bmp".
        const std::string ext = line.substr(1, line.find('\t') - 1);
        bool found = false;
        // Checks one direction only, from the listing to the sources. The ico source has no row in
        // the listing, hence 45 sources against 44 rows.
        for (const Source& s : Sources()) found = found || ext == s.extension;
        EXPECT_TRUE(found) << ext;
    }
    // Also catches an empty listing, for which the loop would check nothing.
    EXPECT_EQ(rows, 44);
}

}  // namespace
