/*
 * Checks the registry-like store, an SQLite file, from the two sides that use it. EngineSettings
 * is lenient: missing keys, wrong types and damaged files give it some value, and a write that
 * cannot be done is lost quietly. SettingAccess is strict: it creates the keys it reads and raises
 * StoreError or WrongTypeError. The fixture points both at one file, so a test can write through
 * one side, or with raw SQL, and look through the other. Separate tests cover the store's path and
 * the number texts kept in it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/engine_settings.h"
#include "common/registry_store.h"
#include "common/setting_access.h"
#include "common/settings_schema.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using testing::ReadBytes;
using testing::RunUnprivileged;
using testing::Sqlite;
using testing::TempFolder;
using testing::WriteBytes;

const std::string kRoot(schema::kRootKey);

class StoreTest : public ::testing::Test {
  protected:
    // The "kestrine" folder is not created here, so a test starts with neither a store nor its
    // folder.
    std::filesystem::path file() const { return folder_ / "kestrine" / "registry.sqlite3"; }
    SettingAccess access() const { return SettingAccess(file()); }
    EngineSettings engine() const { return EngineSettings(file()); }
    // A value written the way a tool would write it: any type, any data.
    void PutRaw(const std::string& name, int type, const std::string& dataSql) const {
        // Creating the key first also brings the file and its tables into being, without which the
        // raw INSERT would fail. `dataSql` is spliced in as it stands and must be an SQL literal
        // with its own quotes.
        access().store().CreateKey(kRoot);
        Sqlite(file(), "INSERT OR REPLACE INTO vals VALUES('" + kRoot + "', '" + name + "', " +
                           std::to_string(type) + ", " + dataSql + ")");
    }

    // Run where the store cannot be written (Filter stored as 2, one subkey value):
    // every read still answers, while a write or a new key raises and changes nothing.
    std::string ReadsServedWritesRefused() const {
        // Findings come back as text because this runs through RunUnprivileged, whose result the
        // caller compares with an empty string.
        if (engine().Read(schema::kFilter) != 2) return "engine did not read the stored value";
        // Must return normally although nothing can be stored; the last line of this method checks
        // that the value is still 2.
        engine().WriteInteger("Filter", 4);
        if (access().ReadSettingInteger("", "Filter", 5) != 2) return "settings read failed";
        if (access().ReadSettingString("Positions", "TMain - Dock", "") != "None") {
            return "subkey read failed";
        }
        try {
            access().WriteSettingInteger("", "Filter", 3);
            return "a write raised nothing";
        } catch (const StoreError&) {
        }
        try {
            // The "History" key does not exist, and a read from the settings side creates missing
            // keys, so even this read has to fail here.
            access().ReadSettingInteger("History", "x", 0);
            return "creating a key raised nothing";
        } catch (const StoreError&) {
        }
        return engine().Read(schema::kFilter) == 2 ? "" : "a failed write changed the value";
    }

    TempFolder folder_;
};

// What the engine's three readers give for one stored value.
struct EngineReadCase {
    const char* stored;  // "" for no value; else type and SQL data
    // 0 stores nothing, which leaves the reader with the caller's default.
    int type;
    const char* dataSql;
    std::string wantString;    // default "dflt"
    std::int32_t wantInteger;  // default 77
    bool wantBool;             // default true
};

// The default is returned only when the value is absent. A value of the wrong type gives an empty
// string, 0 or false instead, even for text like '12' read as a number.
TEST_F(StoreTest, EngineReadRules) {
    // The boolean looks at the low byte alone: 256 is 0x100 and reads false, 257 is 0x101 and
    // reads true, and -256 and the 32-bit minimum also end in a zero byte. A dword whose data is
    // text or does not fit 32 bits counts as 0.
    const EngineReadCase cases[] = {
        {"absent", 0, "", "dflt", 77, true},
        {"text", kRegSz, "'abc'", "abc", 0, false},
        {"empty text", kRegSz, "''", "", 0, false},
        {"number text", kRegSz, "'12'", "12", 0, false},
        {"dword 42", kRegDword, "42", "", 42, true},
        {"dword -5", kRegDword, "-5", "", -5, true},
        {"dword 0", kRegDword, "0", "", 0, false},
        {"dword 256", kRegDword, "256", "", 256, false},
        {"dword 257", kRegDword, "257", "", 257, true},
        {"dword -256", kRegDword, "-256", "", -256, false},
        {"dword min", kRegDword, "-2147483648", "", INT32_MIN, false},
        {"dword holding text", kRegDword, "'x'", "", 0, false},
        {"dword beyond 32 bits", kRegDword, "4294967296", "", 0, false},
        {"binary", 3, "x'0102'", "", 0, false},
        {"64-bit number", 11, "5", "", 0, false},
    };
    for (const EngineReadCase& c : cases) {
        SCOPED_TRACE(c.stored);
        // The key has to exist so that the first row tests a missing value rather than a missing
        // key; deleting the value keeps one row's data out of the next.
        access().store().CreateKey(kRoot);
        access().store().DeleteValue(kRoot, "V");
        if (c.type != 0) PutRaw("V", c.type, c.dataSql);
        EXPECT_EQ(engine().ReadString("V", "dflt"), c.wantString);
        EXPECT_EQ(engine().ReadInteger("V", 77), c.wantInteger);
        EXPECT_EQ(engine().ReadBool("V", true), c.wantBool);
    }
}

// The engine creates neither the file nor its key. The steps go from no store, to a store without
// the key, to an existing key, and back to a deleted one; its writes last only while the key is
// there.
TEST_F(StoreTest, EngineDefaultsWithoutStoreOrKeyAndNeverCreates) {
    EXPECT_EQ(engine().Read(schema::kLanguage), "Russian.lng");
    EXPECT_EQ(engine().Read(schema::kChangeType), 2);
    EXPECT_TRUE(engine().Read(schema::kShowBaloons));
    engine().WriteInteger("Index", 3);
    engine().WriteString("Current", "/x.jpg");
    EXPECT_FALSE(std::filesystem::exists(file())) << "the engine created the store";

    // Another key exists, the engine's does not: its writes are lost.
    access().WriteRegInteger("Control Panel\\Desktop", "WallpaperStyle", 2);
    engine().WriteInteger("Index", 3);
    EXPECT_FALSE(access().store().KeyExists(kRoot));
    EXPECT_EQ(engine().ReadInteger("Index", -1), -1);

    // Once the key has been created from the other side, the same engine calls take effect.
    access().store().CreateKey(kRoot);
    engine().WriteInteger("Index", 3);
    engine().WriteString("Current", "/x.jpg");
    EXPECT_EQ(engine().ReadInteger("Index", -1), 3);
    EXPECT_EQ(access().ReadSettingString("", "Current", ""), "/x.jpg");

    // The key deleted while the engine runs: defaults again, writes lost.
    access().store().DeleteKey(kRoot);
    engine().WriteInteger("Index", 4);
    EXPECT_EQ(engine().ReadInteger("Index", 0), 0);
    EXPECT_EQ(engine().ReadString("Current", "none"), "none");
}

TEST_F(StoreTest, DesktopKeyIsCreatedByTheEngineWrite) {
    // With OnWrite the engine side may create the store and the key it writes to, unlike the
    // default mode tested above.
    EngineSettings desktop(file(), std::string(schema::kDesktopKey),
                           EngineSettings::KeyCreation::OnWrite);
    desktop.WriteInteger(schema::kTileWallpaper, 0);
    desktop.WriteString(schema::kWallpaper, "/home/u/.local/share/kestrine/Kestrine.bmp");
    EXPECT_EQ(access().ReadRegString("Control Panel\\Desktop", "Wallpaper", ""),
              "/home/u/.local/share/kestrine/Kestrine.bmp");
    // Creation stays limited to the key that was written; the program's own key does not appear as
    // a side effect.
    EXPECT_FALSE(access().store().KeyExists(kRoot));
    // Still never an error out of the engine.
    EngineSettings(folder_ / "missing" / "x", "A\\\\B", EngineSettings::KeyCreation::OnWrite)
        .WriteInteger("v", 1);
}

// A value of 9 is written under one spelling and read under another; `same` tells whether the
// reader should find it or get its default of -1.
struct CaseSpelling {
    const char* writeKey;
    const char* writeName;
    const char* readKey;
    const char* readName;
    bool same;
};

// Letter case is ignored for ASCII letters only, as SQLite's NOCASE collation does, so "Äpfel" and
// "äpfel" are two values. Trailing backslashes do not change a key. The last two rows show that a
// value is found in neither the parent nor the child of its key.
TEST_F(StoreTest, KeyPathsAndNamesIgnoreAsciiCaseOnly) {
    const CaseSpelling cases[] = {
        {"Software\\Tolvik soft\\Kestrine", "IntervalType", "SOFTWARE\\tolvik SOFT\\kestrine",
         "intervaltype", true},
        {"Software\\Tolvik soft\\Kestrine\\", "A", "Software\\Tolvik soft\\Kestrine", "a", true},
        {"Software\\Tolvik soft\\Kestrine", "A", "Software\\Tolvik soft\\Kestrine\\\\", "A", true},
        {"K\\Positions", "TMain - Left", "k\\POSITIONS", "tmain - left", true},
        {"K", "Значение", "K", "значение", false},
        {"K", "Äpfel", "K", "äpfel", false},
        {"K\\Sub", "A", "K", "A", false},
        {"K", "A", "K\\Sub", "A", false},
    };
    for (const CaseSpelling& c : cases) {
        SCOPED_TRACE(std::string(c.writeKey) + " / " + c.writeName);
        // Both trees are cleared for each row. Otherwise the last row would find the 9 that the
        // row before it left in K\Sub.
        access().store().DeleteKey("K");
        access().store().DeleteKey("Software");
        access().WriteRegInteger(c.writeKey, c.writeName, 9);
        EngineSettings reader(file(), c.readKey);
        EXPECT_EQ(reader.ReadInteger(c.readName, -1), c.same ? 9 : -1);
    }
}

// Three writes in different case leave one row with the data of the last and the spelling of the
// first. A plain INSERT OR REPLACE would take over the newest spelling. The key table also holds
// one row for each parent of the path.
TEST_F(StoreTest, RewriteInOtherCaseKeepsOneValueAndFirstSpelling) {
    access().WriteSettingInteger("", "IntervalType", 1);
    access().WriteSettingInteger("", "INTERVALTYPE", 2);
    access().WriteRegInteger("software\\tolvik soft\\kestrine", "intervaltype", 3);
    EXPECT_EQ(Sqlite(file(), "SELECT path, name, type, data FROM vals"),
              kRoot + "|IntervalType|4|3\n");
    EXPECT_EQ(Sqlite(file(), "SELECT path FROM keys ORDER BY path"),
              "Software\nSoftware\\Tolvik soft\n" + kRoot + "\n");
}

// Outside tools may work on the store, so its layout is fixed. SQLite keeps the text of a CREATE
// TABLE statement as it was written, so even a change of spacing in the program's statements shows
// up here.
TEST_F(StoreTest, SchemaIsTheDocumentedOne) {
    access().WriteSettingString("", "Language", "English.lng");
    EXPECT_EQ(Sqlite(file(), "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE)\n"
              "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE "
              "NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name))\n");
    // WAL mode is recorded in the database file, so a separate connection sees it too.
    EXPECT_EQ(Sqlite(file(), "PRAGMA journal_mode"), "wal\n");
    // The data column has no declared type, so a value keeps the storage class it was written
    // with; a string has to arrive as text, not as a blob.
    EXPECT_EQ(Sqlite(file(), "SELECT typeof(data) FROM vals"), "text\n");
    access().WriteSettingBool("", "StayOnTop", true);
    EXPECT_EQ(Sqlite(file(), "SELECT type, typeof(data), data FROM vals WHERE name = 'StayOnTop'"),
              "4|integer|1\n");
    // A database a tool made with the same schema is a valid store.
    std::filesystem::path other = folder_ / "tool.sqlite3";
    Sqlite(other,
           "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
           "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE "
           "NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));"
           "INSERT INTO keys VALUES('Software\\Tolvik soft\\Kestrine');"
           "INSERT INTO vals VALUES('Software\\Tolvik soft\\Kestrine', 'Filter', 4, 3);");
    // 3 differs from the default of 5, so it must have come from the tool's row.
    EXPECT_EQ(EngineSettings(other).Read(schema::kFilter), 3);
}

TEST_F(StoreTest, TextIsKeptByteForByte) {
    // The samples include an empty string, bytes that are not valid UTF-8, SQL quoting and a text
    // of 100,000 characters. Reading with "?" as default tells a stored empty string from a
    // missing value.
    const std::string texts[] = {"",
                                 "C:\\x\\y.jpg",
                                 "/home/u/Картинки/a b.jpg",
                                 "\xC0\xFF\x01 cp1251 bytes",
                                 "it's \"quoted\"; DROP TABLE vals;--",
                                 std::string(100000, 'x')};
    for (const std::string& text : texts) {
        access().WriteSettingString("", "SoundFile", text);
        EXPECT_EQ(engine().ReadString("SoundFile", "?"), text);
        EXPECT_EQ(access().ReadSettingString("", "SoundFile", "?"), text);
    }
    // Names with quotes are bound, never spliced into SQL.
    access().WriteSettingInteger("", "x'); DELETE FROM keys; --", 5);
    EXPECT_EQ(access().ReadSettingInteger("", "x'); DELETE FROM keys; --", 0), 5);
    EXPECT_TRUE(access().store().KeyExists(kRoot));
    // REG_SZ data ends at its first NUL.
    access().WriteSettingString("", "SoundFile", std::string("ab\0cd", 5));
    // The explicit length 5 puts the NUL and "cd" into the std::string, so the cut to "ab" comes
    // from the store code and not from the literal.
    EXPECT_EQ(engine().ReadString("SoundFile", "?"), "ab");
}

// A stored value and the strict reader applied to it; `readAs` uses 0 for the boolean reader,
// since a boolean shares the dword type.
struct WrongTypeCase {
    const char* what;
    int type;
    const char* dataSql;
    int readAs;                  // kRegSz, kRegDword, or 0 for the boolean reader
    const char* storedTypeName;  // the type the message names as found
};

// A wrong type raises instead of giving a default, and the message has to name the value, its key
// and what was found. For dwords with unfitting data storedType() still says dword, so only the
// text explains the mismatch.
TEST_F(StoreTest, SettingsProgramRaisesOnWrongType) {
    const WrongTypeCase cases[] = {
        {"text read as integer", kRegSz, "'3'", kRegDword, "REG_SZ"},
        {"text read as boolean", kRegSz, "'1'", 0, "REG_SZ"},
        {"dword read as text", kRegDword, "3", kRegSz, "REG_DWORD"},
        {"binary read as integer", 3, "x'00'", kRegDword, "type 3"},
        {"dword holding text read as integer", kRegDword, "'abc'", kRegDword,
         "REG_DWORD holding TEXT"},
        {"dword holding a real read as boolean", kRegDword, "1.5", 0, "REG_DWORD holding REAL"},
        {"dword beyond 32 bits read as integer", kRegDword, "4294967296", kRegDword,
         "REG_DWORD holding INTEGER beyond 32 bits"},
    };
    for (const WrongTypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutRaw("IntervalType", c.type, c.dataSql);
        try {
            if (c.readAs == kRegSz) {
                access().ReadSettingString("", "IntervalType", "");
            } else if (c.readAs == kRegDword) {
                access().ReadSettingInteger("", "IntervalType", 0);
            } else {
                access().ReadSettingBool("", "IntervalType", false);
            }
            // Reached only when the reader returned normally, which is itself the failure.
            ADD_FAILURE() << "no error raised";
        } catch (const WrongTypeError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("\"IntervalType\""), std::string::npos) << message;
            EXPECT_NE(message.find(kRoot), std::string::npos) << message;
            EXPECT_NE(message.find(c.storedTypeName), std::string::npos) << message;
            EXPECT_EQ(error.storedType(), c.type);
        }
        // The engine reads the same value without complaint.
        EXPECT_NO_THROW(engine().Read(schema::kIntervalType));
    }
}

// Reading a missing value returns the default but leaves the key and its parents behind, unlike a
// read by the engine.
TEST_F(StoreTest, SettingsProgramReadsAndCreatesKeys) {
    EXPECT_EQ(access().ReadSettingInteger("Positions", "TMain - Left", schema::kPositionCentred),
              schema::kPositionCentred);
    EXPECT_TRUE(access().store().KeyExists(kRoot + "\\Positions"));
    EXPECT_TRUE(access().store().KeyExists("Software\\Tolvik soft"));
    // For the same missing value the settings program assumes true and the engine false.
    EXPECT_EQ(access().Read(schema::kUseTimeOut), true);
    EXPECT_EQ(engine().Read(schema::kUseTimeOut), false);

    // Here any nonzero number is true, so 256 reads true, while the engine's reader, which looks
    // at the low byte, calls it false.
    const std::pair<std::int32_t, bool> bools[] = {{0, false}, {1, true}, {256, true}, {-1, true}};
    for (auto [stored, want] : bools) {
        access().WriteSettingInteger("", "StayOnTop", stored);
        // Passing the opposite of the wanted result as default makes sure the answer came from the
        // stored number.
        EXPECT_EQ(access().ReadSettingBool("", "StayOnTop", !want), want) << stored;
    }
    access().WriteSettingBool("View", "Flat", true);
    EXPECT_EQ(access().ReadSettingInteger("View", "Flat", 0), 1);
    access().WriteSettingBool("View", "Flat", false);
    EXPECT_EQ(access().ReadSettingInteger("View", "Flat", 7), 0);
}

// The neighbours share the prefix A\B or contain "_" and "%", which LIKE treats as wildcards.
// Deleting a\b must take that key in any letter case and whatever lies below its backslash, but
// none of these.
TEST_F(StoreTest, DeleteKeyRemovesTheTreeBelowOnly) {
    access().WriteRegInteger("A\\B", "v", 1);
    access().WriteRegInteger("A\\B\\C", "v", 2);
    access().WriteRegInteger("A\\B_", "v", 3);
    access().WriteRegInteger("A\\BC", "v", 4);
    access().WriteRegInteger("A\\b%", "v", 5);
    access().store().DeleteKey("a\\b");
    EXPECT_FALSE(access().store().KeyExists("A\\B"));
    EXPECT_FALSE(access().store().KeyExists("A\\B\\C"));
    // SQLite's LIKE has no escape character unless one is named, so the backslashes match
    // themselves and the final "%" covers everything below A\B.
    EXPECT_EQ(Sqlite(file(), "SELECT count(*) FROM vals WHERE path LIKE 'A\\B\\%'"), "0\n");
    for (const char* kept : {"A", "A\\B_", "A\\BC", "A\\b%"}) {
        EXPECT_TRUE(access().store().KeyExists(kept)) << kept;
    }
    // The values of A\B_, A\BC and A\b% remain; A itself exists only as a parent and holds none.
    EXPECT_EQ(Sqlite(file(), "SELECT count(*) FROM vals"), "3\n");
}

// A path that is empty, begins with a backslash or has an empty part in its middle raises on the
// settings side and gives the engine its default, whereas extra backslashes at the end are
// accepted.
TEST_F(StoreTest, InvalidKeyPathsAreRefused) {
    for (const char* path : {"", "\\", "\\Software", "A\\\\B"}) {
        EXPECT_THROW(access().WriteRegInteger(path, "v", 1), StoreError) << path;
        EXPECT_EQ(EngineSettings(file(), path).ReadInteger("v", 8), 8) << path;
    }
}

// A store file that is not a usable database.
struct BrokenStoreCase {
    // A label and a function that puts the damaged file at the given path.
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
};

// Whatever lies at the store's path, the engine answers with defaults and swallows its write,
// while the settings side raises on reads as well as writes. Neither may alter the file, which
// could belong to another program.
TEST_F(StoreTest, BrokenStoreGivesDefaultsToEngineAndErrorsToSettingsProgram) {
    // A good store of several pages, made once, of which each case keeps a prefix.
    std::filesystem::path whole = folder_ / "whole.sqlite3";
    SettingAccess(whole).WriteSettingString("", "Value", "v");
    // Adds 200 rows of 300 characters, about 60,000 bytes of text, so the database spans many
    // pages.
    Sqlite(whole,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
           "INSERT INTO vals SELECT '" +
               kRoot + "', 'Value' || i, 1, printf('%.300c', 'v') FROM n");
    std::string wholeBytes = ReadBytes(whole);
    // ReadBytes sees the main file only, so this makes sure the rows have reached it and a cut
    // really loses data.
    ASSERT_GT(wholeBytes.size(), 40000u);
    // The bytes are held by reference, as these functions are used only while this test runs;
    // `keep` is copied for each case.
    auto makeTruncated = [&wholeBytes](std::size_t keep) {
        return [&wholeBytes, keep](const std::filesystem::path& target) {
            WriteBytes(target, wholeBytes.substr(0, keep));
        };
    };
    // 100 bytes are just SQLite's file header, and 4096 a page of its default size. The last case
    // has tables with the right names but other columns, so a check by table name would accept it.
    const BrokenStoreCase cases[] = {
        {"text file", [](const auto& f) { WriteBytes(f, "Filter=3\nChangeType=0\n"); }},
        {"zero bytes of junk", [](const auto& f) { WriteBytes(f, std::string(8192, '\0')); }},
        {"header only", makeTruncated(100)},
        {"first page only", makeTruncated(4096)},
        {"half a page", makeTruncated(2000)},
        {"database of another program",
         [](const auto& f) { Sqlite(f, "CREATE TABLE keys(x); CREATE TABLE vals(y);"); }},
    };
    for (const BrokenStoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the whole folder also takes away any -wal and -shm files a former case left
        // beside the store.
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        std::filesystem::path target = file();
        c.make(target);
        std::string before = ReadBytes(file());

        EXPECT_EQ(engine().Read(schema::kFilter), 5);
        EXPECT_EQ(engine().Read(schema::kLanguage), "Russian.lng");
        EXPECT_TRUE(engine().Read(schema::kTaskBarSize));
        engine().WriteInteger("Index", 1);

        try {
            access().WriteSettingInteger("", "Filter", 1);
            ADD_FAILURE() << "write raised nothing";
        } catch (const StoreError& error) {
            // The message has to name the file, so that the user can tell which one is damaged.
            EXPECT_NE(std::string(error.what()).find(file().string()), std::string::npos)
                << error.what();
        }
        EXPECT_THROW(access().ReadSettingInteger("", "Filter", 5), StoreError);
        // Compared as a plain condition so that a failure does not print thousands of raw bytes.
        EXPECT_TRUE(ReadBytes(file()) == before) << "the broken file was changed";
    }
}

// Every prefix of a good store: the engine answers with the stored value or the
// default, the settings program with those or a StoreError, and nobody crashes.
TEST_F(StoreTest, TruncationSweep) {
    std::filesystem::path whole = folder_ / "whole.sqlite3";
    SettingAccess(whole).WriteSettingString("", "Language", "English.lng");
    Sqlite(whole,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
           "INSERT INTO vals SELECT '" +
               kRoot + "', 'Value' || i, 1, printf('%.300c', 'v') FROM n");
    std::string bytes = ReadBytes(whole);
    std::filesystem::create_directories(file().parent_path());
    // A step of 512 also cuts inside pages, not just between them. The first round keeps 0 bytes,
    // which is an empty store and not a broken one.
    for (std::size_t keep = 0; keep < bytes.size(); keep += 512) {
        SCOPED_TRACE(keep);
        WriteBytes(file(), bytes.substr(0, keep));
        std::string language = engine().Read(schema::kLanguage);
        EXPECT_TRUE(language == "English.lng" || language == "Russian.lng") << language;
        try {
            std::string read = SettingAccess(file()).ReadSettingString("", "Value50", "none");
            // A value is complete or missing; a shortened text would fail here. Any exception
            // other than StoreError fails the test too.
            EXPECT_TRUE(read == "none" || read == std::string(300, 'v'));
        } catch (const StoreError&) {
        }
        std::filesystem::remove(file());
    }
}

// SQLite takes a file of zero length for a new database, so the engine sees defaults and a
// settings write builds the tables in it.
TEST_F(StoreTest, EmptyFileIsAnEmptyStore) {
    std::filesystem::create_directories(file().parent_path());
    WriteBytes(file(), "");
    EXPECT_EQ(engine().Read(schema::kFilter), 5);
    access().WriteSettingInteger("", "Filter", 1);
    EXPECT_EQ(engine().Read(schema::kFilter), 1);
}

// First a folder lies at the store's own path, then an ordinary file takes the place of its parent
// folder. The engine falls back to its default in both, and the settings write raises.
TEST_F(StoreTest, StoreAtAFolderOrUnderAFile) {
    std::filesystem::create_directories(file());
    EXPECT_EQ(engine().Read(schema::kFilter), 5);
    EXPECT_THROW(access().WriteSettingInteger("", "Filter", 1), StoreError);
    std::filesystem::remove_all(folder_.path() / "kestrine");
    WriteBytes(folder_.path() / "kestrine", "a file where the folder belongs");
    EXPECT_EQ(engine().Read(schema::kFilter), 5);
    EXPECT_THROW(access().WriteSettingInteger("", "Filter", 1), StoreError);
}

// Permissions are checked in a child without root rights.
TEST_F(StoreTest, ReadOnlyStoreFileServesReadsAndRefusesWrites) {
    access().WriteSettingInteger("", "Filter", 2);
    access().WriteSettingString("Positions", "TMain - Dock", "None");
    // The folders are opened fully, so the mode of the store file is what refuses the writes.
    testing::OpenToEveryone(folder_.path());
    testing::OpenToEveryone(file().parent_path());
    ::chmod(file().c_str(), 0444);
    std::string failure = RunUnprivileged([this] { return ReadsServedWritesRefused(); });
    EXPECT_EQ(failure, "");
    ::chmod(file().c_str(), 0644);
    // Read again with the mode restored: the refused writes left the 2 in place.
    EXPECT_EQ(access().ReadSettingInteger("", "Filter", 5), 2);
}

// WAL readers need to write beside the file; a locked folder still serves reads.
TEST_F(StoreTest, ReadOnlyStoreFolderServesReads) {
    access().WriteSettingInteger("", "Filter", 2);
    access().WriteSettingString("Positions", "TMain - Dock", "None");
    // The reverse of the test above: the file is writable by all, but its own folder admits no new
    // files, so SQLite cannot create what it wants beside the database.
    testing::OpenToEveryone(folder_.path());
    ::chmod(file().c_str(), 0666);
    ::chmod(file().parent_path().c_str(), 0555);
    std::string failure = RunUnprivileged([this] { return ReadsServedWritesRefused(); });
    EXPECT_EQ(failure, "");
    ::chmod(file().parent_path().c_str(), 0700);
    EXPECT_EQ(access().ReadSettingInteger("", "Filter", 5), 2);
}

// The settings program keeps its connection open; the file may change under it.
TEST_F(StoreTest, KeptConnectionFollowsTheFile) {
    SettingAccess kept(file());
    kept.WriteSettingInteger("", "Filter", 1);

    // The log and shared-memory files go with the database, so that nothing of the old store is
    // left to be combined with a new file.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file().string() + suffix);
    }
    // On POSIX systems an open descriptor keeps a deleted file alive, so a connection that did not
    // check its path would still answer 1.
    EXPECT_EQ(kept.ReadSettingInteger("", "Filter", 5), 5) << "read from a deleted file";
    kept.WriteSettingInteger("", "Filter", 2);
    // The engine opens the path anew, so it sees 2 only if the kept connection created a new file
    // there.
    EXPECT_EQ(engine().Read(schema::kFilter), 2) << "wrote into a deleted file";

    // Replaced by a broken file, then by a good one: the failure does not stick.
    std::string good = ReadBytes(file());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file().string() + suffix);
    }
    WriteBytes(file(), std::string(4096, 'x'));
    EXPECT_THROW(kept.WriteSettingInteger("", "Filter", 4), StoreError);
    std::filesystem::remove(file());
    WriteBytes(file(), good);
    // The object whose write of 4 has just failed must succeed once a usable file is back.
    kept.WriteSettingInteger("", "Filter", 4);
    EXPECT_EQ(engine().Read(schema::kFilter), 4);
}

// XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative, it gives way
// to .config under HOME. If HOME is no absolute path either, the result is an empty path.
TEST(StorePath, FollowsTheConfigFolder) {
    struct Case {
        std::optional<std::string> config, home;
        std::string want;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/kestrine/registry.sqlite3"},
        {std::nullopt, "/home/u", "/home/u/.config/kestrine/registry.sqlite3"},
        {"", "/home/u", "/home/u/.config/kestrine/registry.sqlite3"},
        {"relative/cfg", "/home/u", "/home/u/.config/kestrine/registry.sqlite3"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "not/absolute", ""},
    };
    for (const Case& c : cases) {
        // Takes the place of the environment, so the cases need not change that of the test
        // process.
        auto lookup = [&c](const char* name) -> std::optional<std::string> {
            return std::string(name) == "XDG_CONFIG_HOME" ? c.config
                   : std::string(name) == "HOME"          ? c.home
                                                          : std::nullopt;
        };
        EXPECT_EQ(RegistryStorePath(lookup).string(), c.want);
    }
}

// The first write has to create two levels, and both must be closed to other users, not just the
// innermost.
TEST(StorePath, NewFoldersArePrivate) {
    TempFolder folder;
    std::filesystem::path store = folder / "a/b/registry.sqlite3";
    SettingAccess(store).WriteSettingInteger("", "Filter", 1);
    for (const char* made : {"a", "a/b"}) {
        struct stat info {};
        ASSERT_EQ(::stat((folder / made).c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

// The whole text must be decimal digits after at most one sign. Anything else gives 0: blanks,
// hex, exponents and two signs. Numbers out of range also become 0 instead of the nearest limit,
// so "2147483648" reads as 0 while "2147483647" is kept.
TEST(NumberTexts, ParseAsTheReaderDoes) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0", 0},
        {"123", 123},
        {"-17", -17},
        {"+8", 8},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"12a", 0},
        {" 5", 0},
        {"5 ", 0},
        {"0x10", 0},
        {"+-3", 0},
        {"1e3", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"16421", 16421},
    };
    for (auto [text, want] : cases) EXPECT_EQ(ParseInt32Text(text), want) << text;
    // The 64-bit parser has the same rule with wider limits: one above its maximum gives 0, and
    // the text that was too big for 32 bits is read in full.
    EXPECT_EQ(ParseInt64Text("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInt64Text("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ParseInt64Text("9223372036854775808"), 0);
    EXPECT_EQ(ParseInt64Text("2147483648"), 2147483648LL);
    EXPECT_EQ(ParseInt64Text("WorkTime"), 0);
    for (std::int64_t v :
         {INT64_MIN, std::int64_t{-1}, std::int64_t{0}, std::int64_t{2123}, INT64_MAX}) {
        // Writing and parsing must return the same number at both extremes; the minimum is the
        // delicate one, as its positive counterpart does not fit 64 bits.
        EXPECT_EQ(ParseInt64Text(Int64Text(v)), v);
    }
    EXPECT_EQ(Int64Text(-42), "-42");
}

TEST_F(StoreTest, WorkTimeRoundTripThroughTheStore) {
    // Without this key the engine's writes would be lost and the sum would start from the default.
    access().store().CreateKey(kRoot);
    engine().WriteString("WorkTime", "123");
    // The counter is stored as text, so it is parsed, raised and written back: 123 + 2000 gives
    // "2123", which the strict reader accepts as a string.
    std::int64_t total = ParseInt64Text(engine().Read(schema::kWorkTime)) + 2000;
    engine().WriteString("WorkTime", Int64Text(total));
    EXPECT_EQ(access().ReadSettingString("", "WorkTime", ""), "2123");
}

}  // namespace
}  // namespace kestrine
