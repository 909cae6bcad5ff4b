// The rastrel tool as scripts use it: real processes, real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netpbm.h"
#include "readers/readers.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the tool runs
// with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The code stays -1 when the process could not be started.
struct Result {
    int code = -1;
    std::string out, err;
};

// Gives an empty string for a file that cannot be opened, where testpics::ReadFile would throw.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own and a way to run the tool in a child process. Captured
// output, made-up inputs and results go into that folder, which is removed afterwards.
class Tool : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep apart tests that run at the same time in
        // separate processes.
        dir = fs::temp_directory_path() /
              ("rastrel-tool-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool to its end and collects its exit code and both streams. The streams go to
    // files, so a child that writes a lot cannot block on a full pipe while the test waits for it.
    Result Run(const std::vector<std::string>& args) {
        std::vector<std::string> all(1, RASTREL_TOOL_PATH);
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        // argv borrows the strings' own buffers, so the list must be complete before this loop and
        // stay alive until the spawn. The null pointer marks its end.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path out = dir / "stdout", err = dir / "stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // O_TRUNC matters when a test calls Run more than once: a shorter output must not keep the
        // tail of the one before.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Result r;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // Death by a signal becomes 128 plus its number, as in a shell. Signal 11 gives 139,
            // so a crash cannot be taken for the tool's own codes 1 or 2.
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&fa);
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    std::string Out(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

std::string F(const std::string& rel) {
    return testpics::FixturePath(rel);
}

// Fixes the meaning of the exit codes: 0 for success, 1 for a picture that cannot be handled, 2
// for a wrong command line. An empty expected text checks nothing, since find("") matches at
// position 0.
TEST_F(Tool, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;  // text stdout must contain
        const char* err;  // text stderr must contain
    };
    // The rows with a.jpg name a picture this test does not create. Their code 2 instead of 1
    // shows that the command line is judged before the picture is opened.
    const std::string o = Out("o.bmp");
    const Case cases[] = {
        {{}, 2, "", "no command"},
        {{"--help"}, 0, "usage: rastrel formats", ""},
        {{"info", "x", "-h"}, 0, "rastrel decode", ""},
        {{"bogus"}, 2, "", "unknown command"},
        {{"formats", "extra"}, 2, "", "file name"},
        {{"info", F("bmp/rgb24.bmp")},
         0,
         "width: 13\nheight: 7\nbits per pixel: 24\nreader: BMP\n",
         ""},
        {{"info", F("jpeg/grey.jpg")}, 0, "bits per pixel: 8\nreader: JPEG\n", ""},
        {{"info", Out("missing.jpg")}, 1, "", "EFOpenError"},
        {{"info", Out("missing.xyz")}, 1, "", "no reader"},
        {{"info", F("jpeg/cmyk.jpg")}, 0, "bits per pixel: 24\nreader: JPEG\n", ""},
        {{"decode", F("bmp/rgb24.bmp"), Out("o.png")}, 2, "", ".ppm or .pam"},
        {{"decode", F("bmp/rgb24.bmp")}, 2, "", "file name"},
        {{"convert", "a.jpg", o, "--large", "x"}, 2, "", "bad mode"},
        {{"convert", "a.jpg", o, "--filter"}, 2, "", "needs a value"},
        {{"convert", "a.jpg", o, "--filter", "-1"}, 2, "", "bad filter"},
        {{"convert", "a.jpg", o, "--screen", "0x5"}, 2, "", "screen size"},
        {{"convert", "a.jpg", o, "--screen", "64"}, 2, "", "WxH"},
        {{"convert", "a.jpg", o, "--workarea", "1,2,3"}, 2, "", "L,T,R,B"},
        {{"convert", "a.jpg", o, "--workarea", "5,0,5,10"}, 2, "", "empty"},
        {{"convert", "a.jpg", o, "--back", "0x1FFFFFFFF"}, 2, "", "colour"},
        {{"convert", "a.jpg", o, "--size", "10x10"}, 2, "", "unknown option"},
        {{"thumb", "a.jpg", o}, 2, "", "--size"},
        {{"thumb", "a.jpg", o, "--size", "10x10", "--use-workarea"}, 2, "", "unknown option"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += " " + a;
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << "rastrel" << line << "\nstderr: " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos)
            << "rastrel" << line << "\nstdout: " << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos)
            << "rastrel" << line << "\nstderr: " << r.err;
    }
}

TEST_F(Tool, FormatsListsTheTable) {
    const Result r = Run({"formats"});
    ASSERT_EQ(r.code, 0);
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines[0], ".bmp\tWindows bitmaps");
    EXPECT_EQ(lines[12], ".jpeg\tJPG images");
    EXPECT_EQ(lines[38], ".wmf\tWindows metafiles");
    // The newer formats follow the original rows, which keep their indexes.
    const char* newer[] = {".webp\tWebP images", ".avif\tAVIF images", ".heic\tHEIF images",
                           ".heif\tHEIF images", ".jxl\tJPEG XL images"};
    for (std::size_t i = 0; i < std::size(newer); ++i) EXPECT_EQ(lines[39 + i], newer[i]);
}

// Compares the tool's output with stored pictures, alpha included, both read by the same parser.
// The name o.PPM shows that the case of the output's extension does not matter.
TEST_F(Tool, DecodeWritesPpmAndPam) {
    struct Case {
        const char* fixture;
        const char* expected;
        const char* out;
    };
    const Case cases[] = {
        {"bmp/pal4.bmp", "bmp/pal4.ppm", "o.ppm"},
        {"jpeg/colour.jpg", "jpeg/colour.ppm", "o.PPM"},
        {"bmp/rgba32.bmp", "bmp/rgba32.pam", "o.pam"},
    };
    for (const Case& c : cases) {
        const Result r = Run({"decode", F(c.fixture), Out(c.out)});
        // Must stop here on failure, since ReadFile below throws when there is no output.
        ASSERT_EQ(r.code, 0) << c.fixture << ": " << r.err;
        const auto have = testpics::ParseNetpbm(testpics::ReadFile(Out(c.out)));
        const auto want = testpics::ParseNetpbm(testpics::ReadFile(F(c.expected)));
        EXPECT_EQ(have.width, want.width) << c.fixture;
        EXPECT_EQ(have.height, want.height) << c.fixture;
        EXPECT_TRUE(have.pixels == want.pixels) << c.fixture;
    }
}

// Pictures larger than one band of the output (a few megabytes) are written a
// band at a time; every row still arrives in its place.
TEST_F(Tool, DecodeWritesLargePicturesInBands) {
    const std::int32_t w = 1500, h = 1000;
    // BMP rows are padded to a multiple of four bytes. Here 1500 * 3 is 4500, already a multiple,
    // so the rows have no padding.
    const std::int32_t stride = (w * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields not set below
    // stay zero, which for the compression field means uncompressed.
    std::vector<std::uint8_t> file(54 + std::size_t(stride) * h, 0);
    // Writes the low n bytes of v, lowest first, as BMP stores its numbers.
    auto le = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    // In order: file size, offset of the pixels, info header size, width, height, planes and bits
    // per pixel.
    le(2, std::uint32_t(file.size()), 4), le(10, 54, 4), le(14, 40, 4), le(18, w, 4);
    le(22, h, 4), le(26, 1, 2), le(28, 24, 2);
    // The colour follows from the position, so a misplaced row shows up. Values wrap at 256: pixel
    // (300, 2) has red 44, green 2 and blue 46.
    auto colour = [](int x, int y) {
        return testpics::Rgba{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255};
    };
    for (int y = 0; y < h; ++y) {
        // A positive height means the rows are stored bottom up, so picture row 0 goes into the
        // last stored row, 999.
        std::uint8_t* row = &file[54 + std::size_t(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const auto c = colour(x, y);
            row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
        }
    }
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the tool reads it.
    std::ofstream(Out("big.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const Result r = Run({"decode", Out("big.bmp"), Out("big.ppm")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto have = testpics::ParseNetpbm(testpics::ReadFile(Out("big.ppm")));
    ASSERT_EQ(have.width, w);
    ASSERT_EQ(have.height, h);
    // Steps of 7 and 13 sample 143 rows by 116 columns. The assertion ends the test at the first
    // wrong pixel instead of reporting thousands.
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 13) ASSERT_EQ(have.at(x, y), colour(x, y)) << x << "," << y;
    }
}

// A picture over the library's limits is refused with its size, by every verb.
TEST_F(Tool, PictureTooLargeSaysItsSize) {
    auto bytes = testpics::ReadFile(F("jpeg/colour.jpg"));
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        // FF C0 marks the baseline frame header. After the marker come two length bytes and one
        // precision byte, so the height starts at i + 5 and the width at i + 7, high byte first.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0x9C, bytes[i + 6] = 0x40;  // height 40000
            bytes[i + 7] = 0x75, bytes[i + 8] = 0x30;  // width 30000
            break;
        }
    }
    std::ofstream(Out("huge.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Each verb gets a complete command line, so code 1 comes from the picture and not from wrong
    // usage, which would give 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode", Out("huge.jpg"), Out("o.ppm")},
          {"convert", Out("huge.jpg"), Out("o.bmp"), "--screen", "64x48"},
          {"thumb", Out("huge.jpg"), Out("t.bmp"), "--size", "20x20"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find(
                      "EInvalidGraphic: Invalid JPEG image: picture too large: 30000 \u00d7 40000"),
                  std::string::npos)
            << args[0] << ": " << r.err;
    }
}

// Conversion and thumbnails run without a display when the geometry is given.
// Whether `pid` has a file open in `folder`: the bitmap it writes there.
bool WritesInto(pid_t pid, const fs::path& folder) {
    std::error_code ec;
    // Linux lists a process's open descriptors here as symbolic links. Passing ec makes a folder
    // that cannot be opened yield no entries, as when the child has already gone.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = fs::read_symlink(fd.path(), ec).string();
        // The added slash keeps a sibling such as "out2" from matching "out". Only the folder is
        // compared, so the name under which the tool writes does not matter.
        if (!ec && target.rfind(folder.string() + "/", 0) == 0) return true;
    }
    return false;
}

// A conversion killed while it writes (a session killed mid-change) leaves the
// target's folder as it was, old bitmap and nothing else.
TEST_F(Tool, KilledWhileWritingLeavesNothingBehind) {
    // A subfolder of its own, so that the listing below sees only what the conversion puts there.
    const fs::path target = dir / "out";
    fs::create_directories(target);
    std::ofstream(target / "Kestrine.bmp") << "the previous wallpaper";
    int killedWhileWriting = 0;
    for (int round = 0; round < 3; ++round) {
        // A 7680 x 4320 bitmap at 32 bits holds about 133 MB of pixels, which keeps the tool
        // writing long enough to be caught.
        std::vector<std::string> all = {
            RASTREL_TOOL_PATH, "convert",   F("bmp/rgb24.bmp"), (target / "Kestrine.bmp").string(),
            "--screen",        "7680x4320", "--large",          "1",
            "--small",         "1"};
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        bool seen = false;
        int status = 0;
        // Polls up to 20000 times with 100 microseconds between looks, so at least two seconds for
        // a child that stays out of sight.
        for (int i = 0; i < 20000 && !seen; ++i) {
            seen = WritesInto(pid, target);
            // WNOHANG returns 0 while the child runs. Once it returns pid the child has been
            // reaped, so the loop must end and pid must not be waited for or signalled again.
            if (!seen && waitpid(pid, &status, WNOHANG) == pid) break;
            if (!seen) usleep(100);
        }
        if (seen) {
            // SIGKILL cannot be caught, so the tool gets no chance to tidy up. The wait makes sure
            // that it is dead before the folder is listed.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // The child may end by itself just before the signal arrives. Its status then shows a
            // normal exit, and the round does not count.
            if (WIFSIGNALED(status)) ++killedWhileWriting;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(target)) {
            left.push_back(entry.path().filename().string());
        }
        // Holds whether or not the tool was killed: a finished conversion writes under this same
        // name.
        EXPECT_EQ(left, std::vector<std::string>{"Kestrine.bmp"}) << "round " << round;
        // A status still at 0 or from a normal exit skips this check, as a finished conversion has
        // replaced the old text.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(Slurp(target / "Kestrine.bmp"), "the previous wallpaper");
        }
    }
    // Without this the test could pass with every conversion finishing undisturbed.
    EXPECT_GT(killedWhileWriting, 0) << "no round was caught writing";
}

// Reads the written bitmaps back and checks their size, then the placing and background colour,
// then that a failed conversion creates no output. The second row's 80 x 50 work area still gives
// an 80 x 60 bitmap, as the wallpaper covers the whole screen.
TEST_F(Tool, ConvertAndThumbWriteBitmaps) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {{"convert", F("bmp/rgb24.bmp"), Out("w.bmp"), "--screen", "64x48"}, 64, 48},
        {{"convert", F("jpeg/colour.jpg"), Out("w.bmp"), "--screen", "80x60", "--use-workarea",
          "--workarea", "0,0,80,50", "--large", "1", "--small", "1", "--filter", "0", "--back",
          "0x0000FF"},
         80,
         60},
        {{"thumb", F("jpeg/colour.jpg"), Out("t.bmp"), "--size", "20x12"}, 20, 12},
        {{"thumb", F("bmp/pal1.bmp"), Out("t.bmp"), "--size", "30x30", "--back", "0xFF00FF"},
         30,
         30},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        ASSERT_EQ(r.code, 0) << c.args[0] << " " << c.args[1] << ": " << r.err;
        const auto bytes = testpics::ReadFile(c.args[2]);
        const rastrel::Bitmap b = rastrel::ReadBmp({bytes, c.args[2]});
        EXPECT_EQ(b.width(), c.width) << c.args[1];
        EXPECT_EQ(b.height(), c.height) << c.args[1];
    }
    // The options reach the library: centred at its own size on the colour,
    // inside the given work area.
    const auto want = testpics::ParseNetpbm(testpics::ReadFile(F("bmp/rgb24.ppm")));
    struct Placed {
        std::vector<std::string> extra;
        std::uint32_t x, y;
    };
    // The picture is 13 x 7 and halves round down: (64 - 13) / 2 is 25 and (48 - 7) / 2 is 20. In
    // a work area 40 high, (40 - 7) / 2 is 16.
    const Placed placed[] = {
        {{}, 25, 20},
        {{"--use-workarea", "--workarea", "0,0,64,40"}, 25, 16},
    };
    for (const Placed& p : placed) {
        std::vector<std::string> args = {"convert", F("bmp/rgb24.bmp"), Out("c.bmp"), "--screen",
                                         "64x48",   "--small",          "0",          "--back",
                                         "0x0000FF"};
        args.insert(args.end(), p.extra.begin(), p.extra.end());
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto bytes = testpics::ReadFile(Out("c.bmp"));
        const rastrel::Bitmap b = rastrel::ReadBmp({bytes, "c.bmp"});
        const rastrel::PaletteEntry corner = rastrel::PixelAt(b, 0, 0);
        // The option 0x0000FF comes out as pure red, so the lowest byte of the colour given to
        // --back is red.
        EXPECT_EQ(corner.red * 65536 + corner.green * 256 + corner.blue, 255 * 65536);
        const rastrel::PaletteEntry first = rastrel::PixelAt(b, p.x, p.y);
        // The extra parentheses are needed because the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ((testpics::Rgba{first.red, first.green, first.blue, 255}), want.at(0, 0))
            << "picture not at " << p.x << "," << p.y;
    }

    const Result missing = Run({"convert", Out("missing.jpg"), Out("w2.bmp"), "--screen", "64x48"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("EFOpenError"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(Out("w2.bmp")));
}

}  // namespace
