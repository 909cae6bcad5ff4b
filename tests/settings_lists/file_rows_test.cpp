/*
 * Checks the rows behind the file lists, from a bare name to the text and icon shown. Full names
 * become unexamined rows, an examination asks a DiskProbe for existence, size and icon and keeps
 * the answers in the row, and the text and icon functions read them from there. Sorting, moving
 * and deleting change the vector in place, and moving or deleting a single row returns the one to
 * select next. Tests about the disk use a temporary folder; the others make up rows with given
 * sizes.
 */
#include "settings/services/file_rows.h"

#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "settings/services/format_exts.h"
#include "tests/common_store/test_support.h"

namespace kestrine::settings {
namespace {

using kestrine::testing::TempFolder;

// Real files on the disk; icons handed out in order, so a test sees which file asked.
class CountingProbe : public DiskProbe {
  public:
    // Replaces only the icon lookup; existence and size still come from the real disk. The numbers
    // 10, 11 and so on tell which lookup a row's icon came from.
    int SystemIconIndex(const std::string& fullName) override {
        iconAsked.push_back(fullName);
        return nextIcon++;
    }
    std::vector<std::string> iconAsked;
    int nextIcon = 10;
};

// Extensions are given in lower case with their dot. The object is passed by value, so each test
// starts without icons found by another.
TFormatExts PictureExts() {
    return TFormatExts({".jpg", ".png", ".bmp"});
}

std::vector<std::string> Names(const std::vector<TFileInfo>& rows) {
    return FullNames(rows);
}

// The path keeps its trailing separator, so joining path and file name gives back the full name,
// also for a bare name with an empty path. A new row has size -1, meaning not measured.
TEST(FileRows, SplitsFullNamesAtTheLastSeparator) {
    const TFileInfo row = TFileInfo::FromFullName("/home/u/pics/a.b.jpg");
    EXPECT_EQ(row.Path, "/home/u/pics/");
    EXPECT_EQ(row.FileName, "a.b.jpg");
    EXPECT_FALSE(row.Examined);
    EXPECT_EQ(row.Size, -1);
    EXPECT_EQ(TFileInfo::FromFullName("bare.jpg").FullName(), "bare.jpg");
    EXPECT_EQ(TFileInfo::FromFullName("/x.jpg").Path, "/");
}

// Numbers are padded with zeros to the width of count + 1, not of count: 8 rows need the one digit
// of 9, but 9 rows already take the two digits of 10, and 99 rows the three of 100.
TEST(FileRows, NumbersHaveTheDigitsOfCountPlusOne) {
    struct Case {
        std::size_t count;
        std::size_t index;
        std::string text;
    } cases[] = {
        {8, 0, "1"},    {8, 7, "8"},     {9, 0, "01"},     {9, 8, "09"},    {98, 0, "01"},
        {99, 0, "001"}, {99, 98, "099"}, {100, 99, "100"}, {100, 0, "001"},
    };
    for (const auto& c : cases) {
        // Identical rows will do, as the number depends only on the position and the row count.
        const std::vector<TFileInfo> rows(c.count, TFileInfo::FromFullName("/a/b.jpg"));
        EXPECT_EQ(FileRowText(rows, c.index, kColumnNumber), c.text)
            << c.count << " rows, row " << c.index;
    }
}

TEST(FileRows, NameFolderAndSizeTexts) {
    std::vector<TFileInfo> rows = {TFileInfo::FromFullName("/pics/sea.jpg"),
                                   TFileInfo::FromFullName("/root.jpg")};
    EXPECT_EQ(FileRowText(rows, 0, kColumnName), "sea.jpg");
    // The separator at the end is dropped for display, except for the root, where nothing would be
    // left.
    EXPECT_EQ(FileRowText(rows, 0, kColumnPath), "/pics");
    EXPECT_EQ(FileRowText(rows, 1, kColumnPath), "/");
    EXPECT_EQ(FileRowText(rows, 0, kColumnSize), "");  // not measured yet

    // Sizes are rounded up to whole KB, so 1 byte shows as 1 KB and 1025 bytes as 2 KB, while 0
    // stays 0. Thousands are separated by commas.
    struct Case {
        std::int64_t size;
        std::string text;
    } sizes[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {1'048'576, "1,024 KB"},
        // 2 GiB and more: the real size, not what 32 bits make of it.
        {3'221'225'472, "3,145,728 KB"},
    };
    for (const auto& c : sizes) {
        // Only the size is set and the row stays unexamined, so the text goes by the size alone:
        // any value from 0 up is shown.
        rows[0].Size = c.size;
        EXPECT_EQ(FileRowText(rows, 0, kColumnSize), c.text) << c.size;
    }
}

TEST(FileRows, ExaminationMeasuresAndCachesTheIconPerExtension) {
    TempFolder folder;
    // 1500 bytes lie between 1 and 2 KB, so the size column must round up to 2.
    folder.Write("a.jpg", std::string(1500, 'x'));
    folder.Write("b.JPG", "y");
    folder.Write("notes.txt", "z");
    folder.Write("noext", "z");
    const std::string dir = folder.path().string() + "/";
    std::vector<TFileInfo> rows = RowsOfFullNames(
        {dir + "a.jpg", dir + "b.JPG", dir + "notes.txt", dir + "noext", dir + "gone.png"});
    // One object serves all five rows, so the icon found for .jpg through the first file is there
    // for the second.
    TFormatExts exts = PictureExts();
    CountingProbe probe;
    for (auto& row : rows) ExamineWallpaper(row, exts, probe);

    // One icon lookup for the extension, by the first file examined; upper case matches.
    EXPECT_EQ(probe.iconAsked, std::vector<std::string>{dir + "a.jpg"});
    EXPECT_EQ(rows[0].ImageIndex, 10);
    EXPECT_EQ(rows[1].ImageIndex, 10);
    EXPECT_EQ(rows[0].Size, 1500);
    EXPECT_EQ(FileRowText(rows, 0, kColumnSize), "2 KB");
    // The extension decides: a file that exists but has an unlisted extension, or none, gets the
    // unknown picture without an icon lookup.
    EXPECT_EQ(rows[2].ImageIndex, kUnknownTypeImage);
    EXPECT_EQ(rows[3].ImageIndex, kUnknownTypeImage);
    EXPECT_TRUE(rows[2].Exists);
    // A listed extension does not help a file that is missing: it gets the missing picture, and no
    // icon is asked for.
    EXPECT_EQ(rows[4].ImageIndex, kMissingFileImage);
    EXPECT_FALSE(rows[4].Exists);
    EXPECT_EQ(rows[4].Size, -1);

    // The flag tells which icon set the index belongs to. System icons keep the number from the
    // probe, while the list's own pictures are 0 for unknown and 1 for missing.
    EXPECT_EQ(ShownIcon(rows[0]).system, true);
    EXPECT_EQ(ShownIcon(rows[0]).index, 10);
    EXPECT_EQ(ShownIcon(rows[2]).system, false);
    EXPECT_EQ(ShownIcon(rows[2]).index, 0);
    EXPECT_EQ(ShownIcon(rows[4]).index, 1);

    // A row is examined once: a file that appears later is still shown as missing.
    folder.Write("gone.png", "now here");
    ExamineWallpaper(rows[4], exts, probe);
    EXPECT_EQ(rows[4].ImageIndex, kMissingFileImage);
}

// Programs have no icon in common, so nothing is shared by extension: the two existing files cause
// two lookups, answered 10 and 11. The missing one and the empty name cause none.
TEST(FileRows, ApplicationsAskForEveryProgramsOwnIcon) {
    TempFolder folder;
    folder.Write("one", "1");
    folder.Write("two", "22");
    const std::string dir = folder.path().string() + "/";
    std::vector<TFileInfo> rows = RowsOfFullNames({dir + "one", dir + "two", dir + "three", ""});
    CountingProbe probe;
    for (auto& row : rows) ExamineApplication(row, probe);
    EXPECT_EQ(probe.iconAsked.size(), 2u);
    EXPECT_EQ(rows[1].ImageIndex, 11);
    EXPECT_EQ(rows[1].Size, 2);
    EXPECT_EQ(rows[2].ImageIndex, kMissingFileImage);
    // An empty stored line is a row with an empty name, shown as missing.
    EXPECT_EQ(rows[3].ImageIndex, kMissingFileImage);
}

TEST(FileRows, AFolderOrAnUnreadableFileIsNoWallpaper) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.jpg");
    const std::string dir = folder.path().string() + "/";
    DiskProbe probe;
    // A directory does not count as existing, even with a picture's extension.
    EXPECT_FALSE(probe.Exists(dir + "dir.jpg"));
    EXPECT_EQ(probe.SizeOf(dir + "none.jpg"), -1);
    // A FIFO is opened without waiting for a writer.
    ASSERT_EQ(::mkfifo((dir + "pipe.jpg").c_str(), 0600), 0);
    EXPECT_TRUE(probe.Exists(dir + "pipe.jpg"));
    // The pipe exists and has size 0, which is different from the -1 given for a name with nothing
    // behind it.
    EXPECT_EQ(probe.SizeOf(dir + "pipe.jpg"), 0);
}

// Makes rows without touching the disk. A size from 0 up marks the row as examined and existing; a
// negative one leaves it as new, which stands for a row never shown.
std::vector<TFileInfo> Sized(const std::vector<std::pair<std::string, std::int64_t>>& items) {
    std::vector<TFileInfo> rows;
    for (const auto& [name, size] : items) {
        TFileInfo row = TFileInfo::FromFullName(name);
        if (size >= 0) {
            row.Examined = true;
            row.Exists = true;
            row.Size = size;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(FileRows, SortsByTheClickedColumnWithTies) {
    const auto rows = Sized({{"/b/x.jpg", 300},
                             {"/a/y.jpg", 100},
                             {"/a/x.jpg", 3'000'000'000},
                             {"/c/Y.jpg", 100},
                             {"/b/z.jpg", -1}});
    // Equal keys are ordered by full name, and descending order turns those ties round as well.
    // Names ignore case, so y.jpg and Y.jpg tie and /a comes before /c.
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> order;
    } cases[] = {
        {kColumnName, true, {"/a/x.jpg", "/b/x.jpg", "/a/y.jpg", "/c/Y.jpg", "/b/z.jpg"}},
        {kColumnName, false, {"/b/z.jpg", "/c/Y.jpg", "/a/y.jpg", "/b/x.jpg", "/a/x.jpg"}},
        {kColumnPath, true, {"/a/x.jpg", "/a/y.jpg", "/b/x.jpg", "/b/z.jpg", "/c/Y.jpg"}},
        // Unmeasured first; equal sizes by full name; 3 GB past every 32-bit size.
        {kColumnSize, true, {"/b/z.jpg", "/a/y.jpg", "/c/Y.jpg", "/b/x.jpg", "/a/x.jpg"}},
        {kColumnSize, false, {"/a/x.jpg", "/b/x.jpg", "/c/Y.jpg", "/a/y.jpg", "/b/z.jpg"}},
    };
    for (const auto& c : cases) {
        // A copy for each case, so no case starts from the order the one before it left.
        auto sorted = rows;
        SortFileRows(sorted, {c.column, c.ascending});
        EXPECT_EQ(Names(sorted), c.order) << "column " << c.column << " asc " << c.ascending;
    }
}

// All sizes are -1 and therefore equal, so the full name alone decides and the order is still well
// defined.
TEST(FileRows, SortingBySizeBeforeAnyRowWasShownOrdersByFullName) {
    auto rows = Sized({{"/b/b.jpg", -1}, {"/a/c.jpg", -1}, {"/a/b.jpg", -1}});
    SortFileRows(rows, {kColumnSize, true});
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/a/b.jpg", "/a/c.jpg", "/b/b.jpg"}));
}

TEST(FileRows, NamesCompareByWindows1251Folding) {
    // Cyrillic in Windows-1251 bytes: "б" (0xE1) folds to "Б" (0xC1), which sorts after "А".
    auto rows = Sized({{"/\xE1.jpg", -1}, {"/\xC0.jpg", -1}, {"/a.jpg", -1}});
    SortFileRows(rows, {kColumnName, true});
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/a.jpg", "/\xC0.jpg", "/\xE1.jpg"}));
}

// The result tells the caller whether to sort. A click on the current column flips its direction,
// and another column starts ascending again, even after a descending one. The number column is
// refused and leaves the state alone, with -1 for no column yet.
TEST(FileRows, HeaderClicksFlipOrStartAscending) {
    SortState state;
    EXPECT_FALSE(ClickSortHeader(state, kColumnNumber));
    EXPECT_EQ(state.column, -1);
    EXPECT_TRUE(ClickSortHeader(state, kColumnName));
    EXPECT_EQ(state.column, kColumnName);
    EXPECT_TRUE(state.ascending);
    EXPECT_TRUE(ClickSortHeader(state, kColumnName));
    EXPECT_FALSE(state.ascending);
    EXPECT_TRUE(ClickSortHeader(state, kColumnSize));
    EXPECT_EQ(state.column, kColumnSize);
    EXPECT_TRUE(state.ascending);
    EXPECT_FALSE(ClickSortHeader(state, 4));
}

// Both moves return the row's new index, so the selection can follow it. At either end nothing
// moves and the same index comes back. Size and examined state travel with the name.
TEST(FileRows, MovesCarryTheWholeRecord) {
    auto rows = Sized({{"/a", 1}, {"/b", 2}, {"/c", -1}});
    EXPECT_EQ(MoveRowUp(rows, 1), 0u);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/b", "/a", "/c"}));
    EXPECT_TRUE(rows[0].Examined);
    EXPECT_EQ(rows[0].Size, 2);
    EXPECT_EQ(MoveRowUp(rows, 0), 0u);
    EXPECT_EQ(MoveRowDown(rows, 1), 2u);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/b", "/c", "/a"}));
    EXPECT_EQ(MoveRowDown(rows, 2), 2u);
    EXPECT_EQ(rows[2].Size, 1);
}

// The returned index is the row to select. Deleting row 0 of three gives 0, now /b; deleting the
// last of two gives the one before it; deleting the only row gives nothing.
TEST(FileRows, DeleteSelectsTheNextRowOrTheOneBeforeTheLast) {
    auto rows = Sized({{"/a", -1}, {"/b", -1}, {"/c", -1}});
    EXPECT_EQ(DeleteRow(rows, 0), std::optional<std::size_t>(0));
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/b", "/c"}));
    EXPECT_EQ(DeleteRow(rows, 1), std::optional<std::size_t>(0));
    EXPECT_EQ(DeleteRow(rows, 0), std::nullopt);
    EXPECT_TRUE(rows.empty());
}

TEST(FileRows, DeleteMissingLooksAtTheDiskNow) {
    TempFolder folder;
    folder.Write("here.jpg", "1");
    folder.Write("later.jpg", "1");
    const std::string dir = folder.path().string() + "/";
    auto rows = RowsOfFullNames({dir + "gone1.jpg", dir + "gone2.jpg", dir + "here.jpg",
                                 dir + "later.jpg", dir + "gone3.jpg"});
    // Examined while present, removed since: examination plays no part.
    rows[3].Examined = true;
    rows[3].Exists = true;
    std::filesystem::remove(folder / "later.jpg");
    DiskProbe probe;
    // The result is the number of rows removed: the three names that never existed and the one
    // deleted above.
    EXPECT_EQ(DeleteMissingRows(rows, probe), 4u);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{dir + "here.jpg"}));
}

TEST(FileRows, DuplicatesDifferingInCaseLeaveOneSortedUnexaminedRow) {
    auto rows = Sized({{"/p/Zeta.jpg", 5},
                       {"/P/SEA.jpg", 7},
                       {"/p/alpha.jpg", 1},
                       {"/p/sea.jpg", 9},
                       {"/p/Alpha.jpg", -1},
                       {"/\xD0\xBF/\xD1\x84.jpg", -1},
                       {"/\xD0\x9F/\xD0\xA4.jpg", -1}});
    // The predicate tells for a name whether its file system ignores case; here it says yes to all
    // of them. The first row of each group stays as spelled, so /P/SEA.jpg wins over /p/sea.jpg,
    // and the result is sorted.
    DeleteDuplicateRows(rows, [](const std::string&) { return true; });
    // Cyrillic UTF-8 names ("п/ф" and "П/Ф") fold too; the first of each stays.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/p/alpha.jpg", "/P/SEA.jpg", "/p/Zeta.jpg",
                                                     "/\xD0\xBF/\xD1\x84.jpg"}));
    // Sizes known before, such as 5 and 7, are gone: the remaining rows count as new and have to
    // be examined again.
    for (const auto& row : rows) {
        EXPECT_FALSE(row.Examined);
        EXPECT_EQ(row.Size, -1);
    }
}

// On a file system that tells case apart, CaseTest.png and casetest.png are two files;
// relative names are compared as the absolute names they stand for.
TEST(FileRows, DuplicatesAreTheFileSystemsOwn) {
    // The absolute form of rel.jpg starts with the current folder, so rows five and six name the
    // same file and the first spelling stays.
    const std::string here = std::filesystem::current_path().string() + "/";
    auto rows = Sized({{"/p/CaseTest.png", 1},
                       {"/vfat/CaseTest.png", 2},
                       {"/p/casetest.png", 3},
                       {"/vfat/CASETEST.png", 4},
                       {"rel.jpg", 5},
                       {here + "rel.jpg", 6},
                       {"/p/CaseTest.png", 7}});
    // Only names beginning with /vfat/ ignore case. Under /p/ the two spellings both stay and only
    // the exact repeat goes, while under /vfat/ the second spelling goes too.
    DeleteDuplicateRows(rows, [](const std::string& name) { return name.rfind("/vfat/", 0) == 0; });
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/p/CaseTest.png", "/p/casetest.png",
                                                     "/vfat/CaseTest.png", "rel.jpg"}));
}

// The file system a name lies on is the deepest mount holding it.
TEST(FileRows, FileSystemOfANameAndWhetherItFoldsCase) {
    const std::vector<platform::MountEntry> mounts = {{0, 1, "/", "/", "ext4", "a"},
                                                      {0, 2, "/", "/media/stick", "vfat", "b"},
                                                      {0, 3, "/", "/media/stick2", "ext4", "c"},
                                                      {0, 4, "/", "/media/stick", "exfat", "d"}};
    EXPECT_EQ(platform::FileSystemTypeOf(mounts, "/home/a.jpg"), "ext4");
    // Two entries share this mount point, and the later one covers the earlier, so the answer is
    // exfat and not vfat.
    EXPECT_EQ(platform::FileSystemTypeOf(mounts, "/media/stick/a.jpg"), "exfat");
    // The mount point must match up to a separator: stick2 begins with the same letters as stick
    // but does not lie inside it.
    EXPECT_EQ(platform::FileSystemTypeOf(mounts, "/media/stick2/a.jpg"), "ext4");
    // Without a mount that holds the name, the type is empty.
    EXPECT_EQ(platform::FileSystemTypeOf({}, "/a.jpg"), "");
    EXPECT_TRUE(platform::FoldsCase("vfat"));
    EXPECT_TRUE(platform::FoldsCase("ntfs3"));
    EXPECT_FALSE(platform::FoldsCase("ext4"));
    EXPECT_FALSE(platform::FoldsCase("btrfs"));
}

// Names are read as UTF-8 first and as Windows-1251 only if they are not valid UTF-8. Byte by byte
// in 1251, 0xB8 and 0xA8 are the small and capital forms of one letter, so и and Ш would wrongly
// come out equal.
TEST(FileRows, CaseFoldingOfNames) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  // été / ÉTÉ
        {"\xD1\x91", "\xD0\x81", 0},                    // ё / Ё
        {"\xCE\xB1", "\xCE\x91", 0},                    // α / Α
        {"\xD0\xB8", "\xD0\xA8", -1},                   // и is not Ш, whatever 1251 says
        {"a", "ab", -1},
        {"\xE0", "\xC0", 0},  // Windows-1251 bytes that are not UTF-8 fold as 1251
        {"b", "A", 1},
    };
    for (const auto& c : cases) {
        const int r = CompareNamesNoCase(c.a, c.b);
        // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace kestrine::settings
