/*
 * Checks how picture formats become the filter text of a file dialog. A small fake source gives
 * exact expected strings, including a format that cannot be described; the real library is then
 * compared with text rebuilt from its own calls. In both, the combined mask follows the sorted
 * extensions while the single entries keep table order.
 */
#include "settings/services/format_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/text1251.h"
#include "rastrel.h"

namespace kestrine::settings {
namespace {

// A table of three formats whose middle one the "library" fails to describe.
std::int32_t SmallCount() {
    return 3;
}
bool SmallInfo(std::int32_t index, char* extension, char* description) {
    static const char* const rows[][2] = {{".tga", "Truevision"}, {".bad", "-"}, {".BMP", "Bits"}};
    // Fails without touching the buffers, so the caller may not read them after a false.
    if (index == 1) return false;
    std::strcpy(extension, rows[index][0]);
    if (description != nullptr) std::strcpy(description, rows[index][1]);
    return true;
}
const FormatSource kSmall{&SmallCount, &SmallInfo};

TEST(FormatTable, FormatsFailingToDescribeThemselvesAreLeftOut) {
    const auto formats = ImageFormats(kSmall);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].extension, ".tga");
    EXPECT_EQ(formats[1].description, "Bits");
    // Given as .tga, .BMP but expected as *.BMP;*.tga: sorting ignores case, since by bytes alone
    // the input order would prove nothing about it.
    const TFormatExts exts({".tga", ".BMP"});
    EXPECT_EQ(WallpapersFilterText("All|%s", exts, formats),
              "All|*.BMP;*.tga|TGA - Truevision|*.tga|BMP - Bits|*.BMP");
}

TEST(FormatTable, FilterTextOfTheLibrary) {
    const TFormatExts exts = TFormatExts::FromLibrary();
    const auto formats = ImageFormats(LibraryFormatSource());
    ASSERT_EQ(formats.size(), static_cast<std::size_t>(GetFormatCount()));
    std::string expected = "All supported pictures|";
    for (std::size_t i = 0; i < exts.Entries().size(); ++i) {
        expected += (i == 0 ? "*" : ";*") + exts.Entries()[i].extension;
    }
    for (std::int32_t i = 0; i < GetFormatCount(); ++i) {
        // ext + 1 below skips the dot, so ".bmp" yields the label "BMP" and the mask "*.bmp".
        char ext[16] = {};
        char desc[128] = {};
        ASSERT_TRUE(GetFormatInfo(i, ext, desc));
        expected += "|" + UpperCase1251(ext + 1) + " - " + desc + "|*" + ext;
    }
    const std::string text = WallpapersFilterText("All supported pictures|%s", exts, formats);
    EXPECT_EQ(text, expected);
    // Sorted: the newer formats' rows come last in the table but take their place here.
    EXPECT_EQ(text.substr(0, 46), "All supported pictures|*.avif;*.bmp;*.bw;*.cel");
}

}  // namespace
}  // namespace kestrine::settings
