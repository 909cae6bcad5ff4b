// The size read from a header is the size the picture decodes to, for every
// sample file; a header cut short gives no size rather than a wrong one.
#include "api/picture_size.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "api/load.h"
#include "core/errors.h"
#include "netpbm.h"
#include "rastrel.h"

namespace rastrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const RegistryEntry* readerOf(const fs::path& file) {
    const std::string extension = FileExtension(file.string());
    if (IsPlainBmpExtension(extension)) {
        static const RegistryEntry bmp{"bmp", ReaderKind::Bmp};
        return &bmp;
    }
    return FindReader(extension);
}

TEST(PictureSize, HeaderSizeIsTheDecodedSizeOfEverySample) {
    int fromHeader = 0, decoded = 0;
    for (const auto& item : fs::recursive_directory_iterator(testpics::FixturePath(""))) {
        if (!item.is_regular_file()) continue;
        const RegistryEntry* reader = readerOf(item.path());
        if (reader == nullptr) continue;
        std::optional<Bitmap> picture;
        try {
            picture = LoadPicture(item.path().string());
        } catch (const Error&) {
            continue;  // damaged on purpose
        }
        if (!picture || picture->empty()) continue;
        const PictureSize want{picture->width(), picture->height()};
        const std::vector<std::uint8_t> bytes = bytesOf(item.path());
        const std::optional<PictureSize> header = HeaderPictureSize(reader->reader, bytes);
        if (header) {
            ++fromHeader;
            EXPECT_EQ(header->width, want.width) << item.path();
            EXPECT_EQ(header->height, want.height) << item.path();
        }
        ++decoded;
        EXPECT_EQ(FilePictureSize(item.path().string()), want) << item.path();
        const bool headerFormat =
            reader->reader == ReaderKind::Jpeg || reader->reader == ReaderKind::Png ||
            reader->reader == ReaderKind::Gif || reader->reader == ReaderKind::Bmp ||
            reader->reader == ReaderKind::Webp || reader->reader == ReaderKind::Tiff ||
            reader->reader == ReaderKind::Pcx || reader->reader == ReaderKind::Psd ||
            reader->reader == ReaderKind::Sgi || reader->reader == ReaderKind::Jxl ||
            ((reader->reader == ReaderKind::Avif || reader->reader == ReaderKind::Heif) &&
             item.path().filename().string().find("crop") == std::string::npos &&
             item.path().filename().string().find("sequence") == std::string::npos);
        EXPECT_TRUE(header || !headerFormat) << "no header size for " << item.path();

        // Every cut of the first bytes: the right size or none.
        for (std::size_t n = 0; n < std::min<std::size_t>(bytes.size(), 600); ++n) {
            const std::optional<PictureSize> cut =
                HeaderPictureSize(reader->reader, std::span<const std::uint8_t>(bytes.data(), n));
            if (cut) {
                EXPECT_EQ(*cut, want) << item.path() << " cut at " << n;
            }
        }
    }
    EXPECT_GT(fromHeader, 40);
    EXPECT_GT(decoded, fromHeader);
}

TEST(PictureSize, TheExportAnswersAndFailsAsTheOthers) {
    void* library = dlopen(RASTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto size = reinterpret_cast<decltype(&::GetImageFileSize)>(dlsym(library, "GetImageFileSize"));
    auto errorClass =
        reinterpret_cast<decltype(&::GetLastErrorClass)>(dlsym(library, "GetLastErrorClass"));
    ASSERT_NE(size, nullptr);
    int32_t width = -1, height = -1;
    // Turned by its orientation: stored wide, seen tall.
    const std::string turned = testpics::FixturePath("exif/orientation_6.jpg");
    ASSERT_TRUE(size(turned.c_str(), &width, &height));
    const std::optional<Bitmap> seen = LoadPicture(turned);
    ASSERT_TRUE(seen);
    EXPECT_EQ(width, int32_t(seen->width()));
    EXPECT_EQ(height, int32_t(seen->height()));
    EXPECT_LT(width, height);

    width = height = -1;
    EXPECT_FALSE(size("/nonexistent/picture.jpg", &width, &height));
    EXPECT_EQ(std::string(errorClass()), "EFOpenError");
    EXPECT_EQ(width, -1);
    EXPECT_FALSE(size(turned.c_str(), nullptr, &height));
    EXPECT_FALSE(size(nullptr, &width, &height));
    EXPECT_FALSE(size("picture.unknown-kind", &width, &height));
    dlclose(library);
}

}  // namespace
}  // namespace rastrel
