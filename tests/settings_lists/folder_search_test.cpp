/*
 * Checks SearchFolder on temporary trees holding hidden, linked, special, unreadable and oddly
 * named entries. The SearchTree fixture works out the expected result on its own, from find's
 * listing plus a second statement of the attribute rules, so the order is compared as well as the
 * contents. SearchProgress is followed through counting and cancelling, in direct calls and while
 * a FolderSearchJob runs. The last two tests cover the stored flags of checked image types and the
 * extensions such checks select.
 */
#include "settings/services/folder_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/text1251.h"
#include "tests/common_store/test_support.h"

namespace kestrine::settings {
namespace {

namespace fs = std::filesystem;
using kestrine::testing::RunTool;
using kestrine::testing::TempFolder;

WantedExtensions Pictures() {
    WantedExtensions wanted;
    for (const char* e : {".jpg", ".png", ".bmp", ".JPG"}) wanted.Add(e);
    return wanted;
}

// A tree with every kind of entry the walk tells apart.
class SearchTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root = folder.path().string() + "/";
        for (const char* name :
             {"a.jpg", "B.PNG", "c.txt", "noext", "jpg", ".hidden.jpg", "sub/x.jpg", "sub/.h.png",
              "sub/deeper/y.bmp", "sub/z.Bmp", ".hsub/z.jpg", ".hsub/.zh.jpg", "empty/none.gif"}) {
            fs::create_directories((folder / name).parent_path());
            folder.Write(name, "x");
        }
        ::mkfifo((root + "fifo.jpg").c_str(), 0600);
        // The target is resolved from sub, so loop leads back to the top of the tree: a walk that
        // followed it without noticing would go round again and find the same pictures under
        // sub/loop/.
        fs::create_directory_symlink("..", folder / "sub" / "loop");
        fs::create_symlink("a.jpg", folder / "alias.jpg");
        fs::create_symlink("nowhere.jpg", folder / "dangling.jpg");
    }

    // What the walk must return, from find's own depth-first listing of the same tree
    // (which never follows links) and the attribute rules applied to each entry.
    std::vector<std::string> Expected(const TSearchOptions& o) {
        // The slash is cut off the starting point, and -mindepth 1 leaves that folder itself out
        // of the listing. Each line is a type letter, a space and the path below the start, as in
        // "f sub/x.jpg", which the fixed offsets 0 and 2 below rely on.
        const auto listing = RunTool(
            {"find", root.substr(0, root.size() - 1), "-mindepth", "1", "-printf", "%y %P\\n"});
        std::vector<std::string> files;
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);) {
            const char type = line[0];
            const std::string relative = line.substr(2);
            const std::string name = fs::path(relative).filename().string();
            if (!o.includeSubDirs && relative.find('/') != std::string::npos) continue;
            bool regular = type == 'f';
            // find reports the link itself, so stat is needed to learn about its target: alias.jpg
            // counts as a regular file, while dangling.jpg, where stat fails, and loop, a
            // directory, are dropped.
            if (type == 'l') {
                struct stat info {};
                if (::stat((root + relative).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
                    continue;
                }
                regular = S_ISREG(info.st_mode);
            } else if (type == 'd') {
                continue;
            }
            const auto dot = name.rfind('.');
            if (dot == std::string::npos || !Pictures().Contains(name.substr(dot))) continue;
            if (!o.includeHiddenFiles && name[0] == '.') continue;
            // A regular file is governed by includeArchiveFiles and anything else, here the FIFO,
            // by includeSystemFiles; exactly one of these two lines applies to an entry.
            if (!o.includeArchiveFiles && regular) continue;
            if (!o.includeSystemFiles && !regular) continue;
            files.push_back(root + relative);
        }
        return files;
    }

    TempFolder folder;
    std::string root;
};

TEST_F(SearchTree, DepthFirstInListingOrderByTheAttributeRules) {
    TSearchOptions everything;
    everything.includeHiddenFiles = true;
    everything.includeSystemFiles = true;
    TSearchOptions noSubDirs;
    noSubDirs.includeSubDirs = false;
    // With regular files off and system files on, fifo.jpg alone is left: alias.jpg leads to a
    // regular file and goes with the others.
    TSearchOptions systemOnly;
    systemOnly.includeArchiveFiles = false;
    systemOnly.includeSystemFiles = true;
    TSearchOptions nothing;
    nothing.includeArchiveFiles = false;
    for (const TSearchOptions& o : {TSearchOptions{}, everything, noSubDirs, systemOnly, nothing}) {
        EXPECT_EQ(SearchFolder(root, Pictures(), o), Expected(o))
            << o.includeSubDirs << o.includeHiddenFiles << o.includeArchiveFiles
            << o.includeSystemFiles;
    }
}

TEST_F(SearchTree, WhatTheDefaultTakes) {
    // The folder is passed without its trailing slash here, so cutting root.size() characters
    // gives the right names only if the search adds the slash itself.
    auto found = SearchFolder(folder.path().string(), Pictures(), TSearchOptions{});
    for (auto& f : found) f = f.substr(root.size());
    std::sort(found.begin(), found.end());
    // Upper-case extensions match, names without a dot never do, a hidden folder is still
    // searched (its hidden file is not taken), the FIFO is a system file, and the folder
    // reached again through "sub/loop" is not searched twice.
    EXPECT_EQ(found, (std::vector<std::string>{".hsub/z.jpg", "B.PNG", "a.jpg", "alias.jpg",
                                               "sub/deeper/y.bmp", "sub/x.jpg", "sub/z.Bmp"}));
}

TEST_F(SearchTree, AMissingFolderGivesNothing) {
    EXPECT_TRUE(SearchFolder(root + "nope", Pictures(), {}).empty());
    EXPECT_TRUE(SearchFolder("", Pictures(), {}).empty());
    EXPECT_TRUE(SearchFolder(root + "a.jpg", Pictures(), {}).empty());
    EXPECT_TRUE(SearchFolder(root, WantedExtensions(), {}).empty());
}

TEST_F(SearchTree, ProgressCountsAndACancelKeepsWhatWasFound) {
    SearchProgress progress;
    const auto all = SearchFolder(root, Pictures(), {}, &progress);
    EXPECT_EQ(progress.Found(), all.size());
    EXPECT_FALSE(progress.Folder().empty());

    SearchProgress cancelled;
    cancelled.Cancel();
    EXPECT_TRUE(SearchFolder(root, Pictures(), {}, &cancelled).empty());

    // Many folders, cancelled while the walk runs: what comes back is a prefix of the
    // whole result, in the same order.
    for (int d = 0; d < 300; ++d) {
        for (int f = 0; f < 5; ++f) {
            fs::create_directories(folder / "many" / std::to_string(d));
            folder.Write("many/" + std::to_string(d) + "/" + std::to_string(f) + ".jpg", "");
        }
    }
    // Taken after the new folders are in place and before the job starts, so both walks meet the
    // same unchanged tree and their orders can be compared.
    const auto whole = SearchFolder(root, Pictures(), {});
    FolderSearchJob job(root, Pictures(), TSearchOptions{});
    while (job.Progress().Found() < 20 && !job.Finished()) std::this_thread::yield();
    // The wait ends at 20 files or at the end of the job. Should the job finish before the cancel,
    // part equals whole, which is still a prefix, so either outcome passes.
    job.Progress().Cancel();
    const auto part = job.TakeResult();
    ASSERT_GE(part.size(), 1u);
    // This has to stop the test, because std::equal reads as many elements of whole as part has.
    ASSERT_LE(part.size(), whole.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
}

// The list holds one name a line: a name with CR or LF in it (or in its folder's name)
// is left out of the result and counted, never handed over to be dropped at the save.
TEST(FolderSearch, NamesWithLineBreaksAreLeftOutAndCounted) {
    TempFolder folder;
    const std::string root = folder.path().string() + "/";
    for (const char* name : {"a.jpg", "b\nc.jpg", "d\r.png", "line\nfolder/e.jpg", "f.jpg"}) {
        fs::create_directories((folder / name).parent_path());
        folder.Write(name, "x");
    }
    SearchProgress progress;
    auto found = SearchFolder(root, Pictures(), {}, &progress);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{root + "a.jpg", root + "f.jpg"}));
    EXPECT_EQ(progress.Found(), 2u);
    // These are b\nc.jpg, d\r.png and e.jpg, whose own name is fine but whose folder's is not.
    EXPECT_EQ(progress.LeftOut(), 3u);
}

TEST(FolderSearch, UnreadableFoldersAndReadOnlyFilesForAnOrdinaryUser) {
    TempFolder folder;
    kestrine::testing::OpenToEveryone(folder.path());
    const std::string root = folder.path().string() + "/";
    for (const char* name : {"locked/in.jpg", "open/ro.jpg", "open/rw.jpg", "z.jpg"}) {
        fs::create_directories((folder / name).parent_path());
        folder.Write(name, "x");
    }
    ::chmod((root + "open").c_str(), 0777);
    ::chmod((root + "open/rw.jpg").c_str(), 0666);
    ::chmod((root + "open/ro.jpg").c_str(), 0444);
    ::chmod((root + "z.jpg").c_str(), 0666);
    ::chmod((root + "locked").c_str(), 0);
    // Permission bits do not hold root back, so the searches run as an ordinary user. The lambda
    // returns a description of the first mismatch, and the check after it reports that text.
    const std::string failure = kestrine::testing::RunUnprivileged([&]() -> std::string {
        TSearchOptions noReadOnly;
        noReadOnly.includeReadOnlyFiles = false;
        auto withReadOnly = SearchFolder(root, Pictures(), {});
        auto without = SearchFolder(root, Pictures(), noReadOnly);
        std::sort(withReadOnly.begin(), withReadOnly.end());
        std::sort(without.begin(), without.end());
        // locked/in.jpg is in neither list: mode 0 bars this user from its folder, and the search
        // carries on with the rest.
        const std::vector<std::string> all = {root + "open/ro.jpg", root + "open/rw.jpg",
                                              root + "z.jpg"};
        if (withReadOnly != all) return "read-only files included: wrong result";
        if (without != std::vector<std::string>{root + "open/rw.jpg", root + "z.jpg"}) {
            return "read-only files excluded: wrong result";
        }
        return "";
    });
    ::chmod((root + "locked").c_str(), 0755);
    EXPECT_EQ(failure, "");
}

TEST(FolderSearch, ImageTypesFromTheStoredFlags) {
    kestrine::testing::TempFolder folder;
    SettingAccess access(folder / "registry.sqlite3");
    // First use: every type checked.
    EXPECT_EQ(CheckedImageTypes(ReadSearchOptions(access, 4).searchExts, 4),
              (std::vector<bool>{true, true, true, true}));
    // One character per type, in list order: only '0' means unchecked, so "0x1011" gives false,
    // true, true, false from its first four characters and the rest is ignored. Types beyond the
    // end of the string are unchecked.
    struct Case {
        std::string flags;
        std::vector<bool> checked;
    } cases[] = {
        {"1111", {true, true, true, true}},
        // Shorter than the list: the library now reports more types than were stored.
        {"10", {true, false, false, false}},
        {"", {false, false, false, false}},
        {"0x1011", {false, true, true, false}},
    };
    for (const auto& c : cases) {
        TSearchOptions stored;
        stored.searchExts = c.flags;
        WriteSearchOptions(access, stored);
        EXPECT_EQ(CheckedImageTypes(ReadSearchOptions(access, 4).searchExts, 4), c.checked)
            << c.flags;
    }
    EXPECT_EQ(ImageTypeFlags({true, false, true}), "101");
}

TEST(FolderSearch, WantedExtensionsOfTheCheckedTypes) {
    const std::vector<ImageFormat> formats = {
        {".jpg", "JPG"}, {".JPG", "again"}, {".png", "PNG"}, {".gif", "GIF"}};
    // .jpg and .JPG fall together into one entry and .png is unchecked, so two extensions remain;
    // they come back sorted, as .gif was given last.
    const WantedExtensions wanted(formats, {true, true, false, true});
    EXPECT_EQ(wanted.Extensions(), (std::vector<std::string>{".gif", ".jpg"}));
    EXPECT_TRUE(wanted.Contains(".JpG"));
    EXPECT_FALSE(wanted.Contains(".png"));
    EXPECT_FALSE(wanted.Contains(""));
}

}  // namespace
}  // namespace kestrine::settings
