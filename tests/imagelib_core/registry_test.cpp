/*
 * Checks how file names lead to readers, without opening a picture. Tables of cases drive
 * FileExtension and FindReader, and a last test holds the exported format table and the extension
 * registry to the same set of names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/registry.h"

namespace {

using rastrel::ReaderKind;

// The extension runs from the last dot, dot included and case kept. A slash, backslash or colon
// after that dot means it belongs to a folder, so the result is empty.
TEST(Registry, ExtensionOfFileName) {
    struct Case {
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"PHOTO.JPG", ".JPG"},
        {"/home/u/photo.Jpeg", ".Jpeg"},
        {"a.b.TIF", ".TIF"},
        {"/home/u/old.dir/file", ""},
        {"C:\\old.dir\\file", ""},
        {"C:old.dir:file", ""},
        {"file.", "."},
        {"noext", ""},
        {".bmp", ".bmp"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rastrel::FileExtension(c.name), c.want) << c.name;
}

TEST(Registry, ReaderOfExtension) {
    struct Case {
        const char* extension;
        bool found;
        ReaderKind reader;
    };
    const Case cases[] = {
        {".JPG", true, ReaderKind::Jpeg},
        {".Jpeg", true, ReaderKind::Jpeg},
        {".jfif", true, ReaderKind::Jpeg},
        {".TIF", true, ReaderKind::Tiff},
        {".fax", true, ReaderKind::Tiff},
        {".dib", true, ReaderKind::Bmp},
        {".RLE", true, ReaderKind::Bmp},
        {".ico", true, ReaderKind::Icon},
        {".wmf", true, ReaderKind::Metafile},
        {".EMF", true, ReaderKind::Metafile},
        {".bw", true, ReaderKind::Sgi},
        {".png", true, ReaderKind::Png},
        {".WEBP", true, ReaderKind::Webp},
        {".avif", true, ReaderKind::Avif},
        {".HEIC", true, ReaderKind::Heif},
        {".heif", true, ReaderKind::Heif},
        {".jxl", true, ReaderKind::Jxl},
        {".", false, {}},
        {"", false, {}},
        {".jpgx", false, {}},
        {".jp", false, {}},
    };
    for (const Case& c : cases) {
        const rastrel::RegistryEntry* e = rastrel::FindReader(c.extension);
        // Rows with found false expect a null entry, and their reader value is not compared.
        ASSERT_EQ(e != nullptr, c.found) << c.extension;
        if (e) {
            EXPECT_EQ(int(e->reader), int(c.reader)) << c.extension;
        }
    }
    EXPECT_TRUE(rastrel::IsPlainBmpExtension(".BmP"));
    EXPECT_FALSE(rastrel::IsPlainBmpExtension(".dib"));
}

// Every row of the exported table has a reader, and every registered extension
// but the icon is in the table, once.
TEST(Registry, TableAndRegistryAgree) {
    std::set<std::string> table, registry;
    for (const auto& row : rastrel::FormatTable()) {
        // Table rows carry a leading dot and registry entries do not, so + 1 skips it. insert
        // reports false for a name already in the set, which catches duplicates.
        EXPECT_TRUE(table.insert(row.extension + 1).second) << row.extension;
        EXPECT_NE(rastrel::FindReader(row.extension), nullptr) << row.extension;
    }
    for (const auto& e : rastrel::ExtensionRegistry()) {
        EXPECT_TRUE(registry.insert(e.extension).second) << e.extension;
    }
    // The icon has a reader but no table row, so 44 rows go with 45 registered extensions.
    registry.erase("ico");
    EXPECT_EQ(table, registry);
    EXPECT_EQ(rastrel::FormatTable().size(), 44u);
}

}  // namespace
