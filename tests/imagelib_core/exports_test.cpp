// The library as its callers see it: loaded with dlopen, bound by name.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "netpbm.h"
#include "rastrel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Library {
    void* handle = nullptr;
    decltype(&::GetFormatCount) getFormatCount = nullptr;
    decltype(&::GetFormatInfo) getFormatInfo = nullptr;
    decltype(&::LoadImage) loadImage = nullptr;
    decltype(&::FreeBitmap) freeBitmap = nullptr;
    decltype(&::GetBitmapInfo) getBitmapInfo = nullptr;
    decltype(&::CopyBitmapPixels) copyBitmapPixels = nullptr;
    decltype(&::CopyBitmapRows) copyBitmapRows = nullptr;
    decltype(&::GetLastErrorClass) lastErrorClass = nullptr;
    decltype(&::GetLastErrorMessage) lastErrorMessage = nullptr;

    Library() {
        handle = dlopen(RASTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        bind(getFormatCount, "GetFormatCount");
        bind(getFormatInfo, "GetFormatInfo");
        bind(loadImage, "LoadImage");
        bind(freeBitmap, "FreeBitmap");
        bind(getBitmapInfo, "GetBitmapInfo");
        bind(copyBitmapPixels, "CopyBitmapPixels");
        bind(copyBitmapRows, "CopyBitmapRows");
        bind(lastErrorClass, "GetLastErrorClass");
        bind(lastErrorMessage, "GetLastErrorMessage");
    }
    ~Library() {
        if (handle) dlclose(handle);
    }
    template <class F>
    void bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
    std::string errorClass() const { return lastErrorClass(); }
    std::string errorMessage() const { return lastErrorMessage(); }
};

class Exports : public testing::Test {
  protected:
    static void SetUpTestSuite() { lib = new Library; }
    static void TearDownTestSuite() {
        delete lib;
        lib = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(lib->handle, nullptr) << dlerror();
        ASSERT_NE(lib->loadImage, nullptr);
        ASSERT_NE(lib->lastErrorMessage, nullptr);
        dir = fs::temp_directory_path() /
              ("rastrel-exports-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A copy of a fixture under another name in the test's folder.
    std::string Place(const std::string& fixture, const std::string& name) {
        const fs::path to = dir / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(testpics::FixturePath(fixture), to, fs::copy_options::overwrite_existing);
        return to.string();
    }

    static Library* lib;
    fs::path dir;
};
Library* Exports::lib = nullptr;

BitmapHandle Sentinel() {
    // Never dereferenced: only checked to come back untouched.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<BitmapHandle>(std::uintptr_t{0x5A5A});
}

TEST_F(Exports, FormatTableRowsAndBounds) {
    EXPECT_EQ(lib->getFormatCount(), 44);
    char ext[16], desc[128];
    struct Case {
        int32_t index;
        bool ok;
        const char* ext;
        const char* desc;
    };
    const Case cases[] = {
        {0, true, ".bmp", "Windows bitmaps"},
        {12, true, ".jpeg", "JPG images"},
        {21, true, ".png", "Portable network graphic images"},
        {38, true, ".wmf", "Windows metafiles"},
        {39, true, ".webp", "WebP images"},
        {43, true, ".jxl", "JPEG XL images"},
        {44, false, nullptr, nullptr},
        {-1, false, nullptr, nullptr},
        {INT32_MIN, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::memset(ext, 'X', sizeof ext);
        std::memset(desc, 'X', sizeof desc);
        EXPECT_EQ(lib->getFormatInfo(c.index, ext, desc), c.ok ? 1 : 0) << c.index;
        if (c.ok) {
            EXPECT_STREQ(ext, c.ext);
            EXPECT_STREQ(desc, c.desc);
        } else {
            EXPECT_EQ(ext[0], 'X') << "buffer written for index " << c.index;
            EXPECT_EQ(desc[0], 'X') << "buffer written for index " << c.index;
        }
    }
    // Index 12 with a null description writes the extension only.
    std::memset(ext, 'X', sizeof ext);
    EXPECT_EQ(lib->getFormatInfo(12, ext, nullptr), 1);
    EXPECT_STREQ(ext, ".jpeg");
    EXPECT_EQ(ext[6], 'X');
    EXPECT_EQ(lib->getFormatInfo(5, nullptr, nullptr), 1);
    // Every row fits the documented minimum buffers of 6 and 32 bytes.
    for (int32_t i = 0; i < lib->getFormatCount(); ++i) {
        ASSERT_EQ(lib->getFormatInfo(i, ext, desc), 1);
        EXPECT_LE(std::strlen(ext), 5u) << i;
        EXPECT_LE(std::strlen(desc), 31u) << i;
    }
}

// The reader is chosen by the name alone; "want" is the outcome:
// "ok WxHxBPP", "null" (an empty picture: true with the null handle), "false"
// (no reader, nothing written, no error) or an error class, optionally with a
// text the message must contain.
TEST_F(Exports, LoadImageChoosesReaderByExtension) {
    struct Case {
        const char* fixture;
        const char* name;
        const char* wantClass;  // "" with ok/false below
        const char* want;
    };
    const Case cases[] = {
        {"jpeg/colour.jpg", "PHOTO.JPG", "", "ok 40x24x24"},
        {"jpeg/colour.jpg", "photo.Jpeg", "", "ok 40x24x24"},
        {"jpeg/grey.jpg", "grey.jfif", "", "ok 40x24x8"},
        {"bmp/rgb24.bmp", "straight.BMP", "", "ok 13x7x24"},
        {"bmp/pal8.bmp", "old.dib", "", "ok 13x7x8"},
        {"bmp/rle8.bmp", "run.rle", "", "ok 13x7x8"},
        {"tiff/rgb8_lzw.tif", "a.b.TIF", "", "ok 37x23x24"},
        {"tiff/tiled.tif", "tiled.tiff", "", "null"},
        {"bmp/pal4.bmp", "old.dir/file", "", "false"},
        {"bmp/pal4.bmp", "file.", "", "false"},
        {"bmp/pal4.bmp", "file.xyz", "", "false"},
        {"bmp/rgb24.bmp", "icon.ico", "EConvertError", ""},
        {"bmp/rgb24.bmp", "drawing.wmf", "EConvertError", ""},
        {"bmp/rgb24.bmp", "drawing.EMF", "EConvertError", ""},
        // Content is never consulted: a JPEG named .png meets the PNG reader,
        // a JPEG named .bmp the BMP reader, a BMP named .TIF the TIFF reader.
        {"jpeg/colour.jpg", "photo.png", "EInvalidGraphic", "png"},
        {"jpeg/colour.jpg", "photo.bmp", "EInvalidGraphic", "bmp"},
        {"bmp/rgb24.bmp", "a.b.TIF", "EInvalidGraphic", "tif"},
        {"jpeg/cmyk.jpg", "print.jpg", "", "ok 40x24x24"},
    };
    for (const Case& c : cases) {
        const std::string path = Place(c.fixture, c.name);
        BitmapHandle bmp = Sentinel();
        const RastrelBool8 ok = lib->loadImage(path.c_str(), &bmp);
        const std::string want = c.want;
        if (want == "null") {
            EXPECT_EQ(ok, 1) << c.name << ": " << lib->errorMessage();
            EXPECT_EQ(bmp, nullptr) << c.name;
            continue;
        }
        if (want.rfind("ok ", 0) == 0) {
            ASSERT_EQ(ok, 1) << c.name << ": " << lib->errorClass() << " " << lib->errorMessage();
            int32_t w = 0, h = 0, bpp = 0;
            ASSERT_EQ(lib->getBitmapInfo(bmp, &w, &h, &bpp), 1);
            EXPECT_EQ(
                "ok " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp),
                want)
                << c.name;
            lib->freeBitmap(bmp);
            continue;
        }
        EXPECT_EQ(ok, 0) << c.name;
        EXPECT_EQ(bmp, Sentinel()) << c.name << ": handle written on failure";
        EXPECT_EQ(lib->errorClass(), c.wantClass) << c.name << ": " << lib->errorMessage();
        std::string message = lib->errorMessage();
        for (char& ch : message) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::string needle = want == "false" ? "" : want;
        for (char& ch : needle) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(message.find(needle), std::string::npos)
            << c.name << ": message \"" << lib->errorMessage() << "\" lacks \"" << want << "\"";
    }
}

TEST_F(Exports, FileLayerAndArgumentErrors) {
    BitmapHandle bmp = Sentinel();
    EXPECT_EQ(lib->loadImage((dir / "missing.jpg").c_str(), &bmp), 0);
    EXPECT_EQ(lib->errorClass(), "EFOpenError");
    EXPECT_NE(lib->errorMessage().find("missing.jpg"), std::string::npos) << lib->errorMessage();
    // An unregistered extension is not even opened.
    EXPECT_EQ(lib->loadImage((dir / "missing.xyz").c_str(), &bmp), 0);
    EXPECT_EQ(lib->errorClass(), "");
    // A folder named like a picture.
    fs::create_directories(dir / "folder.jpg");
    EXPECT_EQ(lib->loadImage((dir / "folder.jpg").c_str(), &bmp), 0);
    EXPECT_EQ(lib->errorClass(), "EFOpenError");
    // A named pipe in a wallpaper folder is refused at once, not waited on for
    // a writer. Should the load wait, a writer comes after a while to free it.
    const fs::path pipe = dir / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> loaded{false}, freed{false};
    std::thread rescue([&] {
        for (int i = 0; i < 50 && !loaded; ++i) std::this_thread::sleep_for(100ms);
        if (loaded) return;
        freed = true;
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    });
    EXPECT_EQ(lib->loadImage(pipe.c_str(), &bmp), 0);
    loaded = true;
    rescue.join();
    EXPECT_FALSE(freed) << "the load waited for a writer on the pipe";
    EXPECT_EQ(lib->errorClass(), "EFOpenError");
    EXPECT_EQ(lib->loadImage(nullptr, &bmp), 0);
    EXPECT_EQ(lib->errorClass(), "EInvalidArgument");
    EXPECT_EQ(lib->loadImage("x.jpg", nullptr), 0);
    EXPECT_EQ(bmp, Sentinel());
    EXPECT_EQ(lib->getBitmapInfo(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lib->errorClass(), "EInvalidArgument");
    // Every export clears the error when it starts.
    EXPECT_EQ(lib->getFormatInfo(0, nullptr, nullptr), 1);
    EXPECT_EQ(lib->errorClass(), "");
    EXPECT_EQ(lib->errorMessage(), "");
    lib->freeBitmap(nullptr);
}

// Pixels come out as 32-bit BGRA rows of the caller's stride, palettes
// expanded; bytes past each row are left alone.
TEST_F(Exports, CopyPixelsExpandsAndRespectsStride) {
    for (const char* stem : {"pal4", "rle8", "rgb24", "fields565"}) {
        const std::string path = Place(std::string("bmp/") + stem + ".bmp", "p.bmp");
        BitmapHandle bmp = nullptr;
        ASSERT_EQ(lib->loadImage(path.c_str(), &bmp), 1) << lib->errorMessage();
        const auto want = testpics::ParseNetpbm(
            testpics::ReadFile(testpics::FixturePath(std::string("bmp/") + stem + ".ppm")));
        const int32_t stride = want.width * 4 + 8;
        std::vector<std::uint8_t> px(std::size_t(stride) * want.height, 0xEE);
        ASSERT_EQ(lib->copyBitmapPixels(bmp, px.data(), stride), 1);
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                const std::uint8_t* p = &px[std::size_t(y) * stride + std::size_t(x) * 4];
                const testpics::Rgba have{p[2], p[1], p[0], p[3]};
                ASSERT_EQ(have, want.at(x, y)) << stem << " pixel " << x << "," << y;
            }
            EXPECT_EQ(px[std::size_t(y) * stride + std::size_t(want.width) * 4], 0xEE);
        }
        EXPECT_EQ(lib->copyBitmapPixels(bmp, px.data(), want.width * 4 - 1), 0);
        EXPECT_EQ(lib->errorClass(), "EInvalidArgument");
        EXPECT_EQ(lib->copyBitmapPixels(bmp, nullptr, stride), 0);
        // A band of rows gives the same bytes as those rows of the whole copy.
        std::vector<std::uint8_t> band(std::size_t(stride) * 3, 0xEE);
        ASSERT_EQ(lib->copyBitmapRows(bmp, 2, 3, band.data(), stride), 1) << lib->errorMessage();
        EXPECT_TRUE(std::equal(band.begin(), band.end(), px.begin() + 2 * stride)) << stem;
        for (const auto& [first, count] : {std::pair{-1, 1}, {0, -1}, {want.height - 2, 3}}) {
            EXPECT_EQ(lib->copyBitmapRows(bmp, first, count, band.data(), stride), 0)
                << stem << " rows " << first << " + " << count;
            EXPECT_EQ(lib->errorClass(), "EInvalidArgument");
        }
        lib->freeBitmap(bmp);
    }
}

// An empty picture (a GIF that ends before its first image) loads as true with
// the null handle; each load hands out a handle of its own.
TEST_F(Exports, EmptyPictureAndOwnership) {
    {
        std::ofstream gif(dir / "empty.gif", std::ios::binary);
        gif.write("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3b", 14);
    }
    BitmapHandle bmp = Sentinel();
    ASSERT_EQ(lib->loadImage((dir / "empty.gif").c_str(), &bmp), 1) << lib->errorMessage();
    EXPECT_EQ(bmp, nullptr);

    const std::string path = Place("bmp/pal1.bmp", "p.bmp");
    BitmapHandle a = nullptr, b = nullptr;
    ASSERT_EQ(lib->loadImage(path.c_str(), &a), 1);
    ASSERT_EQ(lib->loadImage(path.c_str(), &b), 1);
    EXPECT_NE(a, b);
    lib->freeBitmap(a);
    int32_t w = 0, h = 0, bpp = 0;
    ASSERT_EQ(lib->getBitmapInfo(b, &w, &h, &bpp), 1);
    EXPECT_EQ(w * 10000 + h * 100 + bpp, 13 * 10000 + 7 * 100 + 1);
    lib->freeBitmap(b);
}

// The last error belongs to the thread that made it.
TEST_F(Exports, LastErrorIsPerThread) {
    BitmapHandle bmp = nullptr;
    EXPECT_EQ(lib->loadImage((dir / "missing.jpg").c_str(), &bmp), 0);
    std::string otherThread = "unset";
    std::thread([&] { otherThread = lib->errorClass(); }).join();
    EXPECT_EQ(otherThread, "");
    EXPECT_EQ(lib->errorClass(), "EFOpenError");
}

// Only the interface is visible: its names, nothing of the internals.
TEST(ExportedSymbols, ExactlyTheInterface) {
    const std::string command = "nm -D --defined-only '" RASTREL_LIBRARY_PATH "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> have;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) have.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> want = {
        "GetFormatCount",     "GetFormatInfo",        "LoadImage",
        "ConvertToWallpaper", "ConvertToWallpaperEx", "ConvertToWallpaperForScreen",
        "GetThumbnail",       "GetThumbnailEx",       "LoadThumbnailEx",
        "FreeBitmap",         "GetBitmapInfo",        "CopyBitmapPixels",
        "CopyBitmapRows",     "GetLastErrorClass",    "GetLastErrorMessage",
        "GetImageFileSize"};
    EXPECT_EQ(have, want);
}

}  // namespace
