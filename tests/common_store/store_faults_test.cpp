// The store when another process holds it, when SQLite finds it damaged, and
// when a text is not UTF-8: what the engine's accessors and the settings
// program's read, write and keep.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/engine_settings.h"
#include "common/list_files.h"
#include "common/registry_store.h"
#include "common/setting_access.h"
#include "common/settings_schema.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using namespace std::chrono_literals;
using testing::ReadBytes;
using testing::Sqlite;
using testing::StoreHolder;
using testing::TempFolder;
using testing::WriteBytes;
using Clock = std::chrono::steady_clock;

// Owned as a std::string because the SQL below is built by concatenation. It is spliced between
// single quotes without escaping, so it must not contain a quote itself.
const std::string kRoot(schema::kRootKey);

// A store as the README's recipe makes it with the sqlite3 tool: rollback journal.
std::filesystem::path StoreMadeByHand(const TempFolder& folder, const std::string& values) {
    // The file name is fixed, so a folder holds one such store; a test that needs two uses two
    // folders. The values text runs after the key rows exist and must be complete SQL statements,
    // or empty.
    std::filesystem::path file = folder / "registry.sqlite3";
    Sqlite(file,
           "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
           "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE "
           "NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));"
           "INSERT INTO keys VALUES('Software'),('Software\\Tolvik soft'),('" +
               kRoot + "');" + values);
    return file;
}

// Returns an unfinished statement: the caller appends the type, the data and the closing bracket.
// Value("Index") + "4, 3);" stores 3 under type 4, and "1, '500');" stores a text under type 1.
std::string Value(const std::string& name) {
    return "INSERT INTO vals VALUES('" + kRoot + "', '" + name + "', ";
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Records the text key of each reported error instead of showing it, so a test can assert that
// nothing was said. The other arguments are ignored.
class NoNotifier final : public ListNotifier {
  public:
    void ListError(std::string_view, std::string_view textKey,
                   const std::optional<std::string>&) override {
        said.emplace_back(textKey);
    }
    std::vector<std::string> said;
};

TEST(StoreFaults, StoreMadeByHandIsSwitchedToWalByTheFirstWrite) {
    TempFolder folder;
    std::filesystem::path file = StoreMadeByHand(folder, Value("Index") + "4, 1);");
    // The sqlite3 output ends with a newline, hence the "\n" in the expected texts. "delete" is
    // the rollback journal; without that starting point the switch checked below would prove
    // nothing.
    ASSERT_EQ(Sqlite(file, "PRAGMA journal_mode"), "delete\n");
    EngineSettings engine(file);
    EXPECT_EQ(engine.Read(schema::kIndex), 1);
    EXPECT_EQ(Sqlite(file, "PRAGMA journal_mode"), "delete\n") << "a read changes nothing";
    engine.WriteInteger("Index", 2);
    // WAL mode is recorded in the database file itself, so a separate sqlite3 connection sees the
    // mode the engine set.
    EXPECT_EQ(Sqlite(file, "PRAGMA journal_mode"), "wal\n");

    TempFolder other;
    std::filesystem::path second = StoreMadeByHand(other, "");
    // The temporary is destroyed at the end of this statement, so its access to the store is over
    // before the mode is queried.
    SettingAccess(second).WriteSettingInteger("", "Filter", 3);
    EXPECT_EQ(Sqlite(second, "PRAGMA journal_mode"), "wal\n");
}

// The settings program creates the keys it reads, and that is a write; reading what is
// there changes nothing, and a store file it may not write still answers.
TEST(StoreFaults, SettingsProgramReadsLeaveAStoreMadeByHandAsItIs) {
    TempFolder folder;
    std::filesystem::path file = StoreMadeByHand(folder, Value("Filter") + "4, 3);");
    const std::string bytes = ReadBytes(file);
    {
        // The inner scope destroys the accessor before the file is compared, so a change made on
        // closing would show up too.
        SettingAccess settings(file);
        EXPECT_EQ(settings.ReadSettingInteger("", "Filter", 5), 3);
        // "ChangeType" is not stored, so the caller's default 2 comes back. The root key it
        // belongs to exists, which leaves nothing to create.
        EXPECT_EQ(settings.ReadSettingInteger("", "ChangeType", 2), 2);  // its key is there
    }
    EXPECT_EQ(Sqlite(file, "PRAGMA journal_mode"), "delete\n") << "a read changes nothing";
    EXPECT_TRUE(ReadBytes(file) == bytes) << "the file was changed";

    testing::OpenToEveryone(folder.path());
    ::chmod(file.c_str(), 0444);
    // Permission bits do not bind root, so the read-only file is tested under an unprivileged
    // user, who must first be able to reach the folder. The lambda reports by its return value:
    // empty means success.
    EXPECT_EQ(testing::RunUnprivileged([&]() -> std::string {
                  SettingAccess settings(file);
                  if (settings.ReadSettingInteger("", "Filter", 5) != 3) return "Filter misread";
                  if (settings.ReadSettingInteger("", "ChangeType", 2) != 2) return "no default";
                  return "";
              }),
              "");
    EXPECT_TRUE(ReadBytes(file) == bytes);
    ::chmod(file.c_str(), 0644);

    // The default 7 is returned although the call also writes the missing key; that write is what
    // turns the journal mode to WAL. The file had to be made writable again first.
    EXPECT_EQ(SettingAccess(file).ReadSettingInteger("View", "Flat", 7), 7);  // creates "View"
    EXPECT_EQ(Sqlite(file, "PRAGMA journal_mode"), "wal\n");
}

// A WAL store whose writer another process holds: reads go on, writes are kept
// and written once it lets go, on top of what it wrote meanwhile.
// Each call on a connection of its own, or all of them as one operation.
void HeldWriterLosesNoCountAndNoPosition(bool oneOperation) {
    SCOPED_TRACE(oneOperation ? "one operation" : "call by call");
    TempFolder folder;
    std::filesystem::path file =
        StoreMadeByHand(folder, Value("Index") + "4, 3);" + Value("ChangesCount") + "4, 10);" +
                                    Value("WorkTime") + "1, '500');");
    EngineSettings engine(file);
    engine.SetWaitBound(250ms);
    // The optional lets the hold span the rest of the function in one mode and not exist in the
    // other. It is declared after the engine and so is released before the engine is destroyed.
    std::optional<RegistryStore::ConnectionHold> operation;
    if (oneOperation) operation.emplace(engine.HoldConnection());
    // Index already holds 3, so this changes no value. It has to come before the holder starts: in
    // WAL mode an exclusive transaction blocks writers but lets readers continue.
    engine.WriteInteger("Index", 3);  // switches the store to WAL
    ASSERT_EQ(Sqlite(file, "PRAGMA journal_mode"), "wal\n");

    // The transaction stays open, so ChangesCount is 110 inside it while others still see the
    // committed 10.
    StoreHolder holder(file,
                       "BEGIN EXCLUSIVE; UPDATE vals SET data = data + 100 WHERE name = "
                       "'ChangesCount'");
    ASSERT_EQ(holder.Error(), "");
    auto start = Clock::now();
    engine.WriteInteger("Index", 4);
    engine.AddToInteger("ChangesCount", 1);
    engine.WriteString("Current", "/pictures/b.jpg");
    engine.AddToInteger("ChangesCount", 1);
    engine.AddToNumberText("WorkTime", 2000);
    double took = MsSince(start);
    // With a bound of 250 ms, five writes that each waited in full would take 1250 ms. Staying
    // under 600 shows that the later ones do not wait out the bound again.
    EXPECT_LT(took, 600.0) << "five writes to a held store, in ms";
    EXPECT_TRUE(engine.HasKeptValues());
    // This program reads what it wrote; the store does not have it yet.
    EXPECT_EQ(engine.Read(schema::kIndex), 4);
    // The committed 10 plus the two kept additions; the holder's uncommitted 100 is not visible
    // yet.
    EXPECT_EQ(engine.Read(schema::kChangesCount), 12);
    EXPECT_EQ(engine.Read(schema::kCurrent), "/pictures/b.jpg");
    // WorkTime is a number stored as text: "500" plus 2000 reads back as "2500".
    EXPECT_EQ(engine.Read(schema::kWorkTime), "2500");
    EXPECT_EQ(Sqlite(file, "SELECT data FROM vals WHERE name = 'Index'"), "3\n");
    // A failed attempt must leave the kept values in place, as the successful one after the
    // release depends on them.
    EXPECT_FALSE(engine.WriteKeptValues(0ms)) << "still held";

    ASSERT_TRUE(holder.Release());
    EXPECT_TRUE(engine.WriteKeptValues(0ms));
    EXPECT_FALSE(engine.HasKeptValues());
    // ChangesCount proves that additions are kept as additions: 10 + 100 from the holder + 2 =
    // 112. Keeping the computed 12 would have wiped out the other process's 100. Index and Current
    // are plain values, so the last one written wins.
    EXPECT_EQ(Sqlite(file, "SELECT name, data FROM vals ORDER BY name"),
              "ChangesCount|112\nCurrent|/pictures/b.jpg\nIndex|4\nWorkTime|2500\n");
}

// An ASSERT that fails in the helper returns from the helper alone, so the second mode still runs;
// the trace text tells which one failed.
TEST(StoreFaults, HeldWriterLosesNoCountAndNoPosition) {
    HeldWriterLosesNoCountAndNoPosition(false);
    HeldWriterLosesNoCountAndNoPosition(true);
}

// A rollback-journal store under an exclusive transaction cannot even be read:
// reads give the values last read, never the defaults, and stay within the bound.
TEST(StoreFaults, HeldStoreIsReadAsItWasNeverAsDefaults) {
    TempFolder folder;
    std::filesystem::path file =
        StoreMadeByHand(folder, Value("Index") + "4, 3);" + Value("Count") + "4, 5);" +
                                    Value("Language") + "1, 'English.lng');");
    EngineSettings engine(file);
    engine.SetWaitBound(250ms);
    EngineSettings stranger(file);  // has read nothing yet
    stranger.SetWaitBound(250ms);
    // This one read must be enough to remember the other values too: Count, Index and the absence
    // of Filter are answered from it below, though they were not asked for here.
    ASSERT_EQ(engine.Read(schema::kLanguage), "English.lng");

    // Nothing has written through the engine, so the store still has its rollback journal, and
    // there an exclusive transaction shuts out readers as well.
    StoreHolder holder(file, "BEGIN EXCLUSIVE; UPDATE vals SET data = 9 WHERE name = 'Count'");
    ASSERT_EQ(holder.Error(), "");
    auto start = Clock::now();
    EXPECT_EQ(engine.Read(schema::kCount), 5);
    EXPECT_EQ(engine.Read(schema::kIndex), 3);
    EXPECT_EQ(engine.Read(schema::kLanguage), "English.lng");
    EXPECT_EQ(engine.Read(schema::kFilter), 5) << "absent before, so the default";
    // Remembered values, and a remembered absence, count as answers.
    EXPECT_EQ(engine.UnansweredReads(), 0u);
    double took = MsSince(start);
    // Four reads that each waited the full 250 ms would need 1000 ms.
    EXPECT_LT(took, 600.0) << "four reads of a held store, in ms";

    // Nothing read before: the step is not taken, nothing is said or written.
    NoNotifier notifier;
    // The stranger has no remembered values to step from. A step worked out from defaults could
    // later overwrite the real position, so it must fail as busy and leave nothing kept.
    ListStep step = StepIndex(stranger, ChangeDirection::Next, notifier);
    EXPECT_FALSE(step.ok);
    EXPECT_TRUE(step.storeBusy);
    EXPECT_TRUE(notifier.said.empty()) << "no \"empty list\" for a busy store";
    EXPECT_FALSE(stranger.HasKeptValues());

    ASSERT_TRUE(holder.Release());
    // The release commits the holder's 9, which now replaces the remembered 5.
    EXPECT_EQ(engine.Read(schema::kCount), 9);
    step = StepIndex(stranger, ChangeDirection::Next, notifier);
    EXPECT_TRUE(step.ok);
    // One step on from the stored Index 3, within the Count of 9.
    EXPECT_EQ(step.index, 4);
}

// A store of several pages whose page holding "Damaged" is broken, while "Index"
// and the last page, where new rows go, are sound: SQLite would still write it.
std::filesystem::path DamagedStore(const TempFolder& folder) {
    // Some 300 bytes per row make each batch of 60 rows fill several pages. The batches before and
    // after "Damaged" keep its page away from the one with "Index" and from the end of the table.
    std::filesystem::path file = StoreMadeByHand(
        folder, Value("Index") + "4, 3);" +
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                    "INSERT INTO vals SELECT '" +
                    kRoot + "', 'Filler' || i, 1, printf('%.300c', 'f') FROM n;" +
                    Value("Damaged") + "1, 'MARKER' || printf('%.300c', 'd'));" +
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                    "INSERT INTO vals SELECT '" +
                    kRoot + "', 'More' || i, 1, printf('%.300c', 'm') FROM n;");
    std::string bytes = ReadBytes(file);
    std::size_t page = std::stoul(Sqlite(file, "PRAGMA page_size"));
    std::size_t at = bytes.find("MARKER");
    EXPECT_NE(at, std::string::npos);
    // Integer division rounds down to the start of the page: with 4096-byte pages, offset 10000
    // gives 8192. The first byte there is the b-tree page type.
    std::size_t start = at / page * page;
    // Page 1 begins with the database header; breaking that would make the whole file unreadable
    // rather than one page.
    EXPECT_GT(start, 0u);
    bytes[start] = '\x42';  // no b-tree page type
    WriteBytes(file, bytes);
    return file;
}

void DamagedStoreIsNoLongerWrittenAndSaysSoOnce(bool oneOperation) {
    SCOPED_TRACE(oneOperation ? "one operation" : "call by call");
    TempFolder folder;
    std::filesystem::path file = DamagedStore(folder);
    EngineSettings engine(file);
    std::optional<RegistryStore::ConnectionHold> operation;
    if (oneOperation) operation.emplace(engine.HoldConnection());
    std::vector<std::string> told;
    // The callback reads through the engine that is calling it, so reporting damage must tolerate
    // re-entry without a second report.
    engine.OnDamage([&](const std::string& reason) {
        told.push_back(reason);
        engine.Read(schema::kShowBaloons);  // the report may read the store itself
    });
    std::string before = ReadBytes(file);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.ReadString("Damaged", "none"), "none");
    // The second read meets the same broken page and must return the default again without telling
    // anyone.
    EXPECT_EQ(engine.ReadString("Damaged", "none"), "none");
    std::string said = ::testing::internal::GetCapturedStderr();
    // Fatal on failure because told[0] is indexed next.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("malformed"), std::string::npos) << told[0];
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    // The first newline being the last character means exactly one line. Empty output would pass
    // this comparison too, as both sides would be npos, so the check for the file name before it
    // is needed.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_TRUE(engine.WritesStopped());

    // Three ways to write are tried: setting a value, adding to one, and writing under another key
    // that would have to be created.
    engine.WriteInteger("Index", 9);
    engine.AddToInteger("ChangesCount", 1);
    engine.AtKey(std::string(schema::kDesktopKey), EngineSettings::KeyCreation::OnWrite)
        .WriteString("Wallpaper", "/k.bmp");
    EXPECT_EQ(Sqlite(file, "SELECT data FROM vals WHERE path = '" + kRoot + "' AND name = 'Index'"),
              "3\n");
    EXPECT_TRUE(ReadBytes(file) == before) << "the damaged file was written";
    // A -wal file would show that a write had got as far as switching the journal mode.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    // 3 rather than 9: the refused write is not kept in memory and served to readers either.
    EXPECT_EQ(engine.ReadInteger("Index", 0), 3) << "reads that still work go on";
    EXPECT_EQ(told.size(), 1u);
}

TEST(StoreFaults, DamagedStoreIsNoLongerWrittenAndSaysSoOnce) {
    DamagedStoreIsNoLongerWrittenAndSaysSoOnce(false);
    DamagedStoreIsNoLongerWrittenAndSaysSoOnce(true);
}

TEST(StoreFaults, UnreadableStoreGivesDefaultsWithOneLineWhy) {
    TempFolder folder;
    // Two pages' worth of 'x' lack the SQLite header, so the file is rejected as a whole, unlike
    // the store with one broken page.
    std::filesystem::path file = folder.Write("registry.sqlite3", std::string(8192, 'x'));
    EngineSettings engine(file);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.Read(schema::kFilter), 5);
    EXPECT_EQ(engine.Read(schema::kLanguage), "Russian.lng");
    // The write must neither replace the foreign file with a fresh store nor add a second line to
    // the output captured since the first read.
    engine.WriteInteger("Index", 1);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not a database"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(ReadBytes(file), std::string(8192, 'x'));
}

// The calls of one operation (the engine's change makes a dozen) share one
// connection: what other programs write meanwhile is read at the next call, and
// once the operation ends no connection is left open.
TEST(StoreFaults, OneConnectionForAnOperationSeesOtherWritersAndEndsWithIt) {
    TempFolder folder;
    std::filesystem::path file =
        StoreMadeByHand(folder, Value("Index") + "4, 3);" + Value("Count") + "4, 5);");
    // SQLite deletes the -wal file when the last connection closes, so its existence serves here
    // as the sign that a connection is open.
    const std::string wal = file.string() + "-wal";
    EngineSettings engine(file);
    {
        RegistryStore::ConnectionHold operation = engine.HoldConnection();
        engine.WriteInteger("Index", 4);  // switches the store to WAL
        ASSERT_EQ(Sqlite(file, "PRAGMA journal_mode"), "wal\n");

        // Written on a separate connection while the hold is active; a long-lived read transaction
        // or a cached value in the engine would still give 5.
        Sqlite(file, "UPDATE vals SET data = 7 WHERE name = 'Count'");  // another process
        EXPECT_EQ(engine.Read(schema::kCount), 7);
        EXPECT_TRUE(std::filesystem::exists(wal)) << "the operation's connection is open";
        {
            SettingAccess settingsProgram(file);
            settingsProgram.WriteSettingInteger("", "Filter", 2);
            settingsProgram.WriteSettingString("", "Language", "English.lng");
        }
        EXPECT_EQ(engine.Read(schema::kFilter), 2);
        EXPECT_EQ(engine.Read(schema::kLanguage), "English.lng");
        {
            // Ending an inner hold must not close the connection that the outer one still relies
            // on.
            RegistryStore::ConnectionHold nested = engine.HoldConnection();
            engine.AddToInteger("ChangesCount", 1);
        }
        EXPECT_TRUE(std::filesystem::exists(wal)) << "closed by the end of a nested hold";
        engine.AtKey(std::string(schema::kDesktopKey), EngineSettings::KeyCreation::OnWrite)
            .WriteString("Wallpaper", "/k.bmp");
    }
    EXPECT_FALSE(std::filesystem::exists(wal)) << "still open after the operation";
    // The path condition leaves out Wallpaper, which is stored under another key. ChangesCount had
    // no row, so adding 1 started from 0.
    EXPECT_EQ(
        Sqlite(file, "SELECT name, data FROM vals WHERE path = '" + kRoot + "' ORDER BY name"),
        "ChangesCount|1\nCount|7\nFilter|2\nIndex|4\nLanguage|English.lng\n");
    EXPECT_EQ(Sqlite(file, "SELECT data FROM vals WHERE name = 'Wallpaper'"), "/k.bmp\n");
}

TEST(StoreFaults, TextsThatAreNotUtf8AreBlobsOfTheSameBytes) {
    struct Case {
        const char* what;
        std::string text;
        const char* storedAs;
    };
    // The blob cases need a strict check, not just a look at the lead bytes: C0 AF spells '/' in
    // two bytes, ED A0 80 would be U+D800, E2 82 lacks its third byte, and F4 90 80 80 would be
    // U+110000.
    const Case cases[] = {
        {"ASCII", "/home/u/a.jpg", "text"},
        {"UTF-8", "/home/u/\xD0\x9A\xD0\xB0\xD1\x80\xF0\x9F\x98\x80.jpg", "text"},
        {"Windows-1251", "/home/u/\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE8.jpg", "blob"},
        {"Latin-1", "/home/u/caf\xE9.jpg", "blob"},
        {"overlong slash", "/home/u/\xC0\xAF.jpg", "blob"},
        {"surrogate", "/home/u/\xED\xA0\x80.jpg", "blob"},
        {"cut short", "/home/u/\xE2\x82", "blob"},
        {"beyond U+10FFFF", "/home/u/\xF4\x90\x80\x80.jpg", "blob"},
    };
    TempFolder folder;
    std::filesystem::path file = folder / "registry.sqlite3";
    SettingAccess access(file);
    // The folder is empty, so this write creates the store and the row that the loop then
    // overwrites.
    access.WriteSettingString("", "Current", "");
    EngineSettings engine(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int writer = 0; writer < 2; ++writer) {
            if (writer == 0) {
                engine.WriteString("Current", c.text);
            } else {
                access.WriteSettingString("", "Current", c.text);
            }
            // The type column stays 1 in both cases; only SQLite's own storage class differs
            // between text and blob.
            EXPECT_EQ(Sqlite(file, "SELECT type, typeof(data) FROM vals WHERE name = 'Current'"),
                      std::string("1|") + c.storedAs + "\n");
            std::string hex;
            // The bytes are taken as unsigned because a negative char would give a negative index
            // into kHex. 0xCA becomes "CA", in the upper case that SQLite's hex() prints.
            for (unsigned char b : c.text) {
                static const char kHex[] = "0123456789ABCDEF";
                hex += kHex[b >> 4];
                hex += kHex[b & 15];
            }
            EXPECT_EQ(Sqlite(file, "SELECT hex(data) FROM vals WHERE name = 'Current'"),
                      hex + "\n");
            EXPECT_EQ(engine.ReadString("Current", "?"), c.text);
            EXPECT_EQ(access.ReadSettingString("", "Current", "?"), c.text);
            // Looks below both accessors, at the stored value itself, to see that a blob still
            // comes back as a string type with the same bytes.
            std::optional<StoredValue> raw = access.store().QueryValue(kRoot, "Current");
            ASSERT_TRUE(raw);
            EXPECT_EQ(raw->type, kRegSz);
            EXPECT_EQ(raw->text, c.text);
        }
    }
}

// The README's recipe for a store made by hand, run as a user would run it: the
// scheduler and the information window read "IntervalType" with different
// defaults, so the recipe must store it.
TEST(StoreRecipe, ReadmeStoresEveryValueItsReadersNeed) {
    // The path is relative, so the test has to run in the directory that holds README.md.
    std::string readme = ReadBytes("README.md");
    std::size_t start = readme.find("<<'SQL'\n");
    ASSERT_NE(start, std::string::npos);
    // Skips the 8 characters of the marker, its newline included, to reach the first SQL line.
    start += 8;
    // The match starts at the newline ending the last SQL line, so the loop takes that line whole
    // and then steps past end.
    std::size_t end = readme.find("\n       SQL\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string sql;
    for (std::size_t at = start; at < end;) {
        std::size_t eol = readme.find('\n', at);
        std::string line = readme.substr(at, eol - at);
        // Removes the README's indentation of 7 characters. The min keeps substr from throwing on
        // a shorter line, such as a blank one.
        sql += line.substr(std::min<std::size_t>(7, line.size())) + "\n";
        at = eol + 1;
    }
    TempFolder folder;
    std::filesystem::path file = folder / "registry.sqlite3";
    Sqlite(file, sql);
    EngineSettings engine(file);
    EXPECT_EQ(engine.Read(schema::kCount), 3);
    // The same value is read with two different defaults, so the results agree only if it is
    // really stored.
    EXPECT_EQ(
        engine.ReadInteger(schema::kIntervalType.name, schema::kIntervalType.engineDefault),
        engine.ReadInteger(schema::kIntervalType.name, schema::kIntervalTypeInfoWindowDefault))
        << "\"IntervalType\" is not in the recipe";
    EXPECT_EQ(engine.Read(schema::kLanguage), "English.lng");
}

}  // namespace
}  // namespace kestrine
