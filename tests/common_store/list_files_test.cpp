/*
 * Checks how wallpaper lists are cut into entries, stepped through, resolved to a picture,
 * shuffled and saved. Fixture tests work in a temporary folder with a store, a list folder and a
 * picture folder; SettingAccess writes numbers that EngineSettings reads back, so the two sides
 * meet in the store file. Messages for the user go to a recording notifier and are compared as
 * text. Saving is judged by the list files and the stored Count together, because stepping relies
 * on Count while resolving relies on the lines of the file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/list_files.h"
#include "common/settings_schema.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using testing::ReadBytes;
using testing::StoreHolder;
using testing::TempFolder;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

// A CR ends a line and takes a directly following LF with it, while an LF alone is ordinary
// content. Thus "a\r\r\n" gives "a" and an empty entry, and "a\r\n\n" leaves "\n" as a last entry
// without a line end. A line end at the very end adds no empty entry.
TEST(ListLines, EngineRule) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a\nb\n"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\r\n", {"a", ""}},
        {"a\n\r\n", {"a\n"}},
        {"a\r\n\n", {"a", "\n"}},
        {" /x y.jpg \r\n", {" /x y.jpg "}},
    };
    for (const auto& [content, want] : cases) EXPECT_EQ(SplitListLines(content), want) << content;
}

// Here a lone LF ends a line as well, so LF, CR and CR LF each count once. The pair is recognised
// in that order only: in "a\n\r" the LF ends "a" and the CR then ends an empty line.
TEST(ListLines, SettingsProgramRule) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
    };
    for (const auto& [content, want] : cases) {
        EXPECT_EQ(SplitEditorLines(content), want) << content;
    }
}

// One step: `index` is the position before it, which may lie outside the list, and `want` the
// position after it.
struct StepCase {
    std::int32_t count, index, changeType;
    ChangeDirection direction;
    std::int32_t want;
};

// The rows follow the C++ remainder of the change type by 3: 0 and 2 step forward, 1 steps back, a
// negative remainder stays put, and Previous reverses the step. Type 4 leaves 1, so Next goes from
// 2 to 1; type -1 leaves -1, so 2 stays 2; type -3 leaves 0 and goes to 3.
TEST(ListSteps, PositionArithmetic) {
    using D = ChangeDirection;
    // Leaving the range jumps to an end instead of taking a modulo: 10 + 1 = 11 in a list of 3
    // gives 0, not 2, and -7 + 1 = -6 in a list of 5 gives 4. The INT32_MAX and INT32_MIN rows
    // require the addition to survive the edge of 32 bits.
    const StepCase cases[] = {
        {5, 4, 0, D::Next, 0},
        {5, 0, 0, D::Previous, 4},
        {5, 2, 0, D::Scheduled, 3},
        {5, 0, 1, D::Scheduled, 4},
        {5, 0, 1, D::Previous, 1},
        {5, 3, 1, D::Next, 2},
        {5, 2, 2, D::Scheduled, 3},
        {5, 2, 2, D::Previous, 1},
        {5, 4, 2, D::Next, 0},
        {3, 10, 0, D::Next, 0},
        {3, 10, 0, D::Previous, 0},
        {3, 10, 1, D::Scheduled, 0},
        {5, 2, 5, D::Next, 3},
        {5, 2, 4, D::Next, 1},
        {5, 2, 3, D::Previous, 1},
        {5, 2, -1, D::Next, 2},
        {5, 2, -2, D::Previous, 2},
        {5, 2, -3, D::Next, 3},
        {3, 10, -1, D::Next, 0},
        {5, -7, 0, D::Next, 4},
        {5, -7, -1, D::Next, 4},
        {5, INT32_MAX, 0, D::Next, 0},
        {5, INT32_MIN, 0, D::Previous, 4},
        {1, 0, 0, D::Next, 0},
        {1, 0, 0, D::Previous, 0},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(NextListPosition(c.index, c.count, c.changeType, c.direction), c.want)
            << "count " << c.count << " index " << c.index << " type " << c.changeType
            << " direction " << static_cast<int>(c.direction);
    }
    // The two nearest positions outside a list of five: one below goes to the last row, the count
    // itself to the first.
    EXPECT_EQ(WrapListPosition(-1, 5), 4);
    EXPECT_EQ(WrapListPosition(5, 5), 0);
}

// Collects messages in call order, so a test can compare their number as well as their text.
class RecordingNotifier : public ListNotifier {
  public:
    void ListError(std::string_view titleKey, std::string_view textKey,
                   const std::optional<std::string>& argument) override {
        // The brackets appear whenever an argument was passed, even an empty one;
        // "FileNotExists()" therefore differs from a message without an argument.
        messages.push_back(std::string(titleKey) + "/" + std::string(textKey) +
                           (argument ? "(" + *argument + ")" : ""));
    }
    std::vector<std::string> messages;
};

class ListTest : public ::testing::Test {
  protected:
    // "folder.jpg" is a directory under a picture's name, so that a mere existence check is not
    // enough to accept an entry.
    ListTest() {
        std::filesystem::create_directories(lists());
        std::filesystem::create_directories(pictures());
        WriteBytes(pictures() / "a.jpg", "a");
        WriteBytes(pictures() / "b c.jpg", "b");
        std::filesystem::create_directories(pictures() / "folder.jpg");
    }
    std::filesystem::path store() const { return folder_ / "registry.sqlite3"; }
    std::filesystem::path lists() const { return folder_ / "share"; }
    std::filesystem::path pictures() const { return folder_ / "pics"; }
    std::string picture(const std::string& name) const { return (pictures() / name).string(); }
    // This and access() build a new object for each call, so a read after a write does not lean on
    // state held by the object that wrote.
    EngineSettings engine() const { return EngineSettings(store()); }
    SettingAccess access() const { return SettingAccess(store()); }

    TempFolder folder_;
    RecordingNotifier notifier_;
};

// With five entries and type 0, Next wraps from 4 to 0 and Previous goes from 0 back to 4. The
// result is checked both as returned and as stored, with -1 as a default no step here could
// produce.
TEST_F(ListTest, StepStoresTheNewIndex) {
    access().WriteSettingInteger("", "Count", 5);
    access().WriteSettingInteger("", "Index", 4);
    access().WriteSettingInteger("", "ChangeType", 0);
    ListStep step = StepIndex(engine(), ChangeDirection::Next, notifier_);
    EXPECT_TRUE(step.ok);
    EXPECT_EQ(step.index, 0);
    EXPECT_EQ(engine().ReadInteger("Index", -1), 0);
    step = StepIndex(engine(), ChangeDirection::Previous, notifier_);
    EXPECT_EQ(step.index, 4);
    EXPECT_EQ(engine().ReadInteger("Index", -1), 4);
    EXPECT_TRUE(notifier_.messages.empty());
}

// A negative Count is treated like zero: the step fails, and the stored Index of 7 is put back to
// 0 instead of being left beyond the list.
TEST_F(ListTest, StepOnAnEmptyListResetsIndexAndTellsTheUser) {
    for (std::int32_t count : {0, -3}) {
        access().WriteSettingInteger("", "Count", count);
        access().WriteSettingInteger("", "Index", 7);
        ListStep step = StepIndex(engine(), ChangeDirection::Next, notifier_);
        EXPECT_FALSE(step.ok) << count;
        EXPECT_EQ(engine().ReadInteger("Index", -1), 0) << count;
    }
    // One message for each of the two counts, without an argument.
    EXPECT_EQ(notifier_.messages, Lines(2, "ChangeWallError/EmptyFileList"));
}

// Neither Index nor ChangeType is stored, so the step starts at 0 and the default type moves it
// forward to 1.
TEST_F(ListTest, StepWithoutKeyStartsFromZeroEveryTime) {
    access().WriteSettingInteger("", "Count", 3);
    EXPECT_EQ(StepIndex(engine(), ChangeDirection::Next, notifier_).index, 1);
    access().store().DeleteKey(schema::kRootKey);
    // Count is gone with the key: the list reads as empty.
    EXPECT_FALSE(StepIndex(engine(), ChangeDirection::Next, notifier_).ok);
    // The step on the empty list must not bring the deleted key back through a write of Index.
    EXPECT_FALSE(access().store().KeyExists(schema::kRootKey));
}

// One list lookup. `index` is passed in directly, and a null path with an empty message means a
// silent failure.
struct ResolveCase {
    const char* what;
    std::int32_t changeType;
    const char* plain;     // nullptr: no plain file; "{p}" stands for the pictures folder
    const char* shuffled;  // nullptr: no shuffled file
    std::int32_t index;
    const char* wantPath;  // nullptr: not ok
    const char* wantMessage;
};

// Each search starts again at the front of the text, so `folder` must not contain "{p}" itself or
// the loop would never end.
std::string Expand(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{p}")) != std::string::npos;) {
        text.replace(at, 3, folder);
    }
    return text;
}

// Failures come in two kinds. Without a list file or a line at the index the lookup fails
// silently; a line that names no usable file fails with a message quoting that line unchanged,
// trailing blank and embedded LF included. Count is not written here, so the index is judged by
// the lines alone.
TEST_F(ListTest, ResolveEntries) {
    // Type 2 takes the shuffled file and does not fall back to the plain one when it is absent.
    // Type 5 steps like type 2 but reads the plain list.
    const ResolveCase cases[] = {
        {"plain list, forward", 0, "{p}/a.jpg\r\n{p}/b c.jpg\r\n", nullptr, 1, "{p}/b c.jpg", ""},
        {"plain list, backward", 1, "{p}/a.jpg\r\n", "{p}/b c.jpg\r\n", 0, "{p}/a.jpg", ""},
        {"random reads the shuffled list", 2, "{p}/a.jpg\r\n", "{p}/b c.jpg\r\n", 0, "{p}/b c.jpg",
         ""},
        {"type 5 reads the plain list", 5, "{p}/a.jpg\r\n", "{p}/b c.jpg\r\n", 0, "{p}/a.jpg", ""},
        {"no shuffled file", 2, "{p}/a.jpg\r\n", nullptr, 0, nullptr, ""},
        {"no list file", 0, nullptr, nullptr, 0, nullptr, ""},
        {"fewer lines than Count", 0, "{p}/a.jpg\r\n", nullptr, 1, nullptr, ""},
        {"negative index", 0, "{p}/a.jpg\r\n", nullptr, -1, nullptr, ""},
        {"missing file", 0, "{p}/gone.jpg\r\n", nullptr, 0, nullptr,
         "ChangeWallError/FileNotExists({p}/gone.jpg)"},
        {"entry is a folder", 0, "{p}/folder.jpg\r\n", nullptr, 0, nullptr,
         "ChangeWallError/FileNotExists({p}/folder.jpg)"},
        {"empty line", 0, "{p}/a.jpg\r\n\r\n{p}/a.jpg\r\n", nullptr, 1, nullptr,
         "ChangeWallError/FileNotExists()"},
        {"LF line ends make one entry", 0, "{p}/a.jpg\n{p}/b c.jpg\n", nullptr, 0, nullptr,
         "ChangeWallError/FileNotExists({p}/a.jpg\n{p}/b c.jpg\n)"},
        {"CR line ends", 0, "{p}/a.jpg\r{p}/b c.jpg\r", nullptr, 1, "{p}/b c.jpg", ""},
        {"entry kept untrimmed", 0, "{p}/a.jpg \r\n", nullptr, 0, nullptr,
         "ChangeWallError/FileNotExists({p}/a.jpg )"},
    };
    std::string folder = pictures().string();
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.what);
        access().WriteSettingInteger("", "ChangeType", c.changeType);
        // Both files go before each row; otherwise a list left by the row before could answer for
        // one this row declares absent.
        std::filesystem::remove(ListFilePath(lists(), "u", false));
        std::filesystem::remove(ListFilePath(lists(), "u", true));
        // A null entry skips the write, so the file is absent, which is a different case from an
        // empty file.
        if (c.plain) WriteBytes(ListFilePath(lists(), "u", false), Expand(c.plain, folder));
        if (c.shuffled) WriteBytes(ListFilePath(lists(), "u", true), Expand(c.shuffled, folder));
        notifier_.messages.clear();
        ListEntry entry = ResolveListEntry(engine(), lists(), "u", c.index, notifier_);
        EXPECT_EQ(entry.ok, c.wantPath != nullptr);
        if (c.wantPath) {
            EXPECT_EQ(entry.path, Expand(c.wantPath, folder));
        }
        // front() is undefined on an empty vector, hence the check; no message is compared as
        // empty text.
        std::string message = notifier_.messages.empty() ? "" : notifier_.messages.front();
        EXPECT_EQ(message, Expand(c.wantMessage, folder));
        // The comparison above sees the first message only, so this rules out a second one for the
        // same failure.
        EXPECT_LE(notifier_.messages.size(), 1u);
    }
}

TEST_F(ListTest, UnreadableListFiles) {
    access().WriteSettingInteger("", "ChangeType", 0);
    std::filesystem::path plain = ListFilePath(lists(), "u", false);
    // A folder where the list belongs cannot be opened as a list: no message.
    std::filesystem::create_directories(plain);
    EXPECT_FALSE(ResolveListEntry(engine(), lists(), "u", 0, notifier_).ok);
    EXPECT_TRUE(notifier_.messages.empty());
    std::filesystem::remove(plain);

    // Too big to read into memory: the user hears of it.
    WriteBytes(plain, "");
    // Resizing gives 300 << 20 = 314,572,800 bytes without the test having to write that much.
    std::filesystem::resize_file(plain, std::uintmax_t{300} << 20);
    EXPECT_FALSE(ResolveListEntry(engine(), lists(), "u", 0, notifier_).ok);
    EXPECT_EQ(notifier_.messages, Lines{"ChangeWallError/UnableToLoadFileList"});
    std::filesystem::remove(plain);

    // No read permission is the same as absent.
    WriteBytes(plain, picture("a.jpg") + "\r\n");
    ::chmod(plain.c_str(), 0);
    // The child run below has no root rights. The folders are opened to it, and the store is made
    // readable, so that the list's own mode is the one obstacle left.
    testing::OpenToEveryone(folder_.path());
    testing::OpenToEveryone(lists());
    testing::OpenToEveryone(pictures());
    ::chmod(store().c_str(), 0644);
    // The lambda reports through its returned text: empty means the entry was refused without a
    // message, anything else tells what went wrong.
    std::string failure = testing::RunUnprivileged([this]() -> std::string {
        RecordingNotifier notifier;
        if (ResolveListEntry(engine(), lists(), "u", 0, notifier).ok) return "read it anyway";
        return notifier.messages.empty() ? "" : notifier.messages.front();
    });
    EXPECT_EQ(failure, "");
}

// For the settings program a missing file and a missing folder both mean an empty list. In the
// mixed text the LF ends "/b.jpg", the CR LF after it ends an empty line that is kept, and the
// last line needs no line end.
TEST_F(ListTest, SettingsProgramLoadsThePlainList) {
    std::filesystem::path plain = ListFilePath(lists(), "u", false);
    EXPECT_TRUE(ReadEditorList(plain).empty());
    EXPECT_TRUE(ReadEditorList(lists() / "no folder" / "u.lst").empty());
    WriteBytes(plain, "/a.jpg\r\n/b.jpg\n\r\n/c.jpg");
    EXPECT_EQ(ReadEditorList(plain), (Lines{"/a.jpg", "/b.jpg", "", "/c.jpg"}));
    std::filesystem::resize_file(plain, std::uintmax_t{300} << 20);
    // The size that gives the engine a message gives the settings program an exception.
    EXPECT_THROW(ReadEditorList(plain), std::system_error);
}

// Something at the list's name that cannot be read is not an empty list: the
// settings program would replace it with an empty one at its save.
TEST_F(ListTest, SettingsProgramTellsAnUnreadableListFromAnAbsentOne) {
    std::filesystem::path plain = ListFilePath(lists(), "u", false);
    // The pipe has no writer, so an ordinary blocking open would hang the test; an exception is
    // expected instead. The link must raise too, although a check that follows it finds nothing
    // there.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(plain); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(plain.c_str(), 0600), 0); }},
        {"a link to a drive not mounted",
         [&] { std::filesystem::create_symlink("/media/not-mounted/u.lst", plain); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        // remove_all is needed since one of the cases leaves a folder; when nothing is there it
        // does nothing.
        std::filesystem::remove_all(plain);
        make();
        EXPECT_THROW(ReadEditorList(plain), std::system_error);
    }
    std::filesystem::remove_all(plain);

    WriteBytes(plain, "/a.jpg\r\n");
    ::chmod(plain.c_str(), 0);
    testing::OpenToEveryone(lists());
    std::string failure = testing::RunUnprivileged([&]() -> std::string {
        try {
            return "read as " + std::to_string(ReadEditorList(plain).size()) + " lines";
        } catch (const std::system_error& e) {
            // Only "permission denied" passes; any other system error comes back as its text and
            // fails the comparison below.
            return e.code().value() == EACCES ? "" : e.what();
        }
    });
    EXPECT_EQ(failure, "");
}

// The first 20000 lines, indices 0 to 19999, name pictures that do not exist. Index 20000
// therefore succeeds only if exactly the last line is reached.
TEST_F(ListTest, ThousandsOfLinesAreQuick) {
    std::string content;
    for (int i = 0; i < 20000; ++i) content += picture("x" + std::to_string(i) + ".jpg") + "\r\n";
    content += picture("a.jpg") + "\r\n";
    WriteBytes(ListFilePath(lists(), "u", false), content);
    access().WriteSettingInteger("", "ChangeType", 0);
    ListEntry entry = ResolveListEntry(engine(), lists(), "u", 20000, notifier_);
    EXPECT_TRUE(entry.ok);
    EXPECT_EQ(entry.path, picture("a.jpg"));
}

// An empty user name still gives a file name, consisting of the suffix alone. The logon name is
// compared with the output of `id -un`, which ends in a line feed.
TEST(ListNames, PathsAndLogonName) {
    EXPECT_EQ(ListFilePath("/d", "ann", false).string(), "/d/ann.lst");
    EXPECT_EQ(ListFilePath("/d", "ann", true).string(), "/d/ann.Random.lst");
    EXPECT_EQ(ListFilePath("/d", "", false).string(), "/d/.lst");
    EXPECT_EQ(ListFilePath("/d", "", true).string(), "/d/.Random.lst");
    testing::ToolResult id = testing::RunTool({"id", "-un"});
    ASSERT_EQ(id.exitCode, 0);
    EXPECT_EQ(LogonName() + "\n", id.output);
}

// For n entries the shuffle makes 2n + 1 swaps with two draws each, so 7 entries take 15 swaps and
// 30 draws. An empty list must draw nothing, since no index lies below a bound of 0.
TEST(Shuffle, SwapsTwoNPlusOneTimesWithinBounds) {
    std::mt19937_64 generator(12345);
    for (std::size_t n : {0u, 1u, 2u, 7u, 100u}) {
        Lines entries;
        // The remainder by 5 repeats names once n exceeds 5, so duplicates have to survive the
        // shuffle too.
        for (std::size_t i = 0; i < n; ++i) entries.push_back("e" + std::to_string(i % 5));
        std::size_t draws = 0;
        DrawIndex uniform = UniformDraws(generator);
        // Wraps the real source of draws to count the calls and to check that the bound is always
        // the number of entries.
        Lines shuffled = ShuffleEntries(entries, [&](std::size_t bound) {
            ++draws;
            EXPECT_EQ(bound, n);
            std::size_t value = uniform(bound);
            EXPECT_LT(value, bound);
            return value;
        });
        EXPECT_EQ(draws, n == 0 ? 0 : 2 * (2 * n + 1)) << n;
        // Sorting both sides compares the contents regardless of order, with duplicates counted.
        Lines sortedIn = entries, sortedOut = shuffled;
        std::sort(sortedIn.begin(), sortedIn.end());
        std::sort(sortedOut.begin(), sortedOut.end());
        EXPECT_EQ(sortedOut, sortedIn) << "not a permutation, n = " << n;
    }
}

// Draws are used in pairs, in the order they are asked for. Swapping 0 and 1 turns a b c into b a
// c, and swapping 1 and 2 gives b c a; pairs of equal indices change nothing.
TEST(Shuffle, DrawsDecideTheSwaps) {
    // n = 3: seven swaps; (0,1) (1,2) then five no-op swaps.
    std::vector<std::size_t> script = {0, 1, 1, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1};
    std::size_t next = 0;
    Lines shuffled =
        ShuffleEntries({"a", "b", "c"}, [&](std::size_t) { return script.at(next++); });
    // at() would throw on a draw too many, and this check catches one too few.
    EXPECT_EQ(next, script.size());
    EXPECT_EQ(shuffled, (Lines{"b", "c", "a"}));
}

TEST(Shuffle, EveryOrderOccurs) {
    std::mt19937_64 generator(7);
    std::map<Lines, int> seen;
    for (int trial = 0; trial < 3000; ++trial) {
        ++seen[ShuffleEntries({"a", "b", "c"}, UniformDraws(generator))];
    }
    // Three entries have six orders. An even spread of 3000 trials gives 500 each, so the bound of
    // 300 leaves room for chance while still catching a strong bias.
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [order, times] : seen) {
        EXPECT_GT(times, 300) << order[0] << order[1] << order[2];
    }
}

// The plain list keeps the given order and the duplicate, with CR LF after every entry, the last
// included. "/x/y.png" does not exist and is saved all the same.
TEST_F(ListTest, SaveWritesListsAndCount) {
    std::mt19937_64 generator(1);
    Lines entries = {picture("a.jpg"), picture("b c.jpg"), picture("a.jpg"), "/x/y.png"};
    EXPECT_EQ(SaveWallpaperLists(access(), lists(), "u", entries, true, UniformDraws(generator)),
              4);
    std::string plain = ReadBytes(ListFilePath(lists(), "u", false));
    EXPECT_EQ(plain, picture("a.jpg") + "\r\n" + picture("b c.jpg") + "\r\n" + picture("a.jpg") +
                         "\r\n/x/y.png\r\n");
    EXPECT_EQ(engine().Read(schema::kCount), 4);
    Lines shuffled = SplitListLines(ReadBytes(ListFilePath(lists(), "u", true)));
    // A multiset ignores the order but still demands the doubled picture twice.
    std::multiset<std::string> in(entries.begin(), entries.end());
    EXPECT_EQ(std::multiset<std::string>(shuffled.begin(), shuffled.end()), in);
    EXPECT_EQ(SplitListLines(plain), entries);

    // Not random: the shuffled file stays as it was.
    std::string before = ReadBytes(ListFilePath(lists(), "u", true));
    SaveWallpaperLists(access(), lists(), "u", {"/one.jpg"}, false, UniformDraws(generator));
    EXPECT_EQ(ReadBytes(ListFilePath(lists(), "u", true)), before);
    EXPECT_EQ(ReadBytes(ListFilePath(lists(), "u", false)), "/one.jpg\r\n");
    EXPECT_EQ(engine().Read(schema::kCount), 1);

    // An empty random list writes an empty shuffled file and Count 0.
    SaveWallpaperLists(access(), lists(), "u", {}, true, UniformDraws(generator));
    EXPECT_EQ(ReadBytes(ListFilePath(lists(), "u", true)), "");
    EXPECT_EQ(ReadBytes(ListFilePath(lists(), "u", false)), "");
    EXPECT_EQ(engine().Read(schema::kCount), 0);
}

// An entry containing CR or LF would come back as several: "/b\r.jpg" would read as "/b" and
// ".jpg". Such entries are dropped before writing, and the returned number, Count and both files
// agree on the remaining two.
TEST_F(ListTest, SaveLeavesOutEntriesThatWouldSplit) {
    std::mt19937_64 generator(1);
    Lines entries = {"/a.jpg", "/b\r.jpg", "/c\n.jpg", "/d.jpg"};
    EXPECT_EQ(SaveWallpaperLists(access(), lists(), "u", entries, true, UniformDraws(generator)),
              2);
    EXPECT_EQ(SplitListLines(ReadBytes(ListFilePath(lists(), "u", false))),
              (Lines{"/a.jpg", "/d.jpg"}));
    EXPECT_EQ(engine().Read(schema::kCount), 2);
    EXPECT_EQ(SplitListLines(ReadBytes(ListFilePath(lists(), "u", true))).size(), 2u);
}

// However a save ends, Count must not exceed the lines in either file, or stepping could reach an
// index without an entry. Growing from two to four, Count has to stay at 2 until both lists are
// written. Shrinking from four to two with Count locked at 4, neither file may have been shortened
// yet.
TEST_F(ListTest, SaveCutShortLeavesNoCountBeyondTheLists) {
    const Lines two = {"/a.jpg", "/b.jpg"};
    const Lines four = {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"};
    struct Case {
        const char* what;
        Lines before, after;
        bool holdStore;  // else the shuffle fails, after the plain list was written
    };
    const Case cases[] = {
        {"longer list, cut before the shuffled list", two, four, false},
        {"shorter list, cut before Count", four, two, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 generator(1);
        SaveWallpaperLists(access(), lists(), "u", c.before, true, UniformDraws(generator));
        const SettingAccess held = access();
        // A short wait makes the locked save fail quickly; it is set on the very object that is
        // passed to the save.
        held.SetBusyTimeout(std::chrono::milliseconds(50));
        {
            // Lives in this block only, so the store is free again before Count is read back.
            std::optional<StoreHolder> holder;
            if (c.holdStore) {
                // Locks the store against other writers. Setting type to itself changes no value.
                holder.emplace(store(), "BEGIN EXCLUSIVE; UPDATE vals SET type = type");
                ASSERT_EQ(holder->Error(), "");
            }
            // Throws at the first draw, which stops the save in the middle of its work.
            const DrawIndex cut = [&](std::size_t) -> std::size_t {
                throw std::runtime_error("killed");
            };
            EXPECT_ANY_THROW(SaveWallpaperLists(held, lists(), "u", c.after, true,
                                                c.holdStore ? UniformDraws(generator) : cut));
        }
        // The cast turns a negative Count into a huge number, so that would fail the comparisons
        // as well.
        const auto count = static_cast<std::size_t>(engine().Read(schema::kCount));
        EXPECT_LE(count, SplitListLines(ReadBytes(ListFilePath(lists(), "u", false))).size());
        EXPECT_LE(count, SplitListLines(ReadBytes(ListFilePath(lists(), "u", true))).size());
    }
}

TEST_F(ListTest, FailedSaveRaisesAndKeepsCount) {
    std::mt19937_64 generator(1);
    SaveWallpaperLists(access(), lists(), "u", {"/a.jpg"}, false, UniformDraws(generator));
    std::filesystem::remove(ListFilePath(lists(), "u", false));
    // A folder with something in it cannot be replaced by a file, so writing the plain list fails
    // and Count keeps the 1 of the earlier save.
    std::filesystem::create_directories(ListFilePath(lists(), "u", false) / "sub");
    EXPECT_ANY_THROW(
        SaveWallpaperLists(access(), lists(), "u", {"/a", "/b"}, false, UniformDraws(generator)));
    EXPECT_EQ(engine().Read(schema::kCount), 1);
    // An ordinary file stands where a parent folder is needed, so the list folder cannot be
    // created.
    WriteBytes(folder_ / "file", "x");
    EXPECT_ANY_THROW(SaveWallpaperLists(access(), folder_ / "file" / "share", "u", {"/a"}, false,
                                        UniformDraws(generator)));
}

}  // namespace
}  // namespace kestrine
