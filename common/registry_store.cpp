/*
 * Keeps registry-like keys and typed values in an SQLite file with one table for key paths and one
 * for values. A public call normalizes the key path, answers at once if it needs an existing file
 * and there is none, and otherwise passes its work to WithConnection or, for reads,
 * ReadLockedOutToo. Those choose between a connection opened for this call and the kept one, which
 * calls share under a mutex while a hold exists. Failures leave as StoreError, and closing the
 * connection rolls back a transaction left open. Writes finish by trying to move the file to WAL
 * mode.
 */
#include "common/registry_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrine {
namespace {

// The schema is an interface that users and tools may read; keep it as it stands.
constexpr const char* kCreateKeys =
    "CREATE TABLE IF NOT EXISTS keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE)";
// `data` has no declared type, so SQLite keeps the storage class that was bound: integer, text or
// blob. UpsertValue's ON CONFLICT clause depends on this primary key.
constexpr const char* kCreateVals =
    "CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
    "COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name))";

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

StoreError::Kind KindOf(int code) {
    // The low byte of an extended result code is the primary code: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xFF is 5, SQLITE_BUSY.
    switch (code & 0xFF) {
        case SQLITE_BUSY:
            return StoreError::Kind::Busy;
        case SQLITE_CORRUPT:
            return StoreError::Kind::Damaged;
        case SQLITE_NOTADB:
            return StoreError::Kind::Unreadable;
        default:
            return StoreError::Kind::Other;
    }
}

// A failure with SQLite's result code, so that a read can tell whether another way in helps.
class SqliteFailure : public StoreError {
  public:
    SqliteFailure(const std::string& message, int code)
        : StoreError(message, KindOf(code)), code_(code) {}
    // The folder or the journal files cannot be written, which WAL readers need too.
    bool LockedOut() const {
        int primary = code_ & 0xFF;
        return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
    }

  private:
    int code_;
};

// `code` stays 0 for failures that do not come from SQLite, such as a bad key path; these are of
// kind Other and never count as locked out.
[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view what, int code = 0) {
    throw SqliteFailure("settings store " + Quoted(file.string()) + ": " + std::string(what), code);
}

// "file:" URI of `file`, every byte outside the unreserved set percent-encoded.
std::string FileUri(const std::filesystem::path& file) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes are read as unsigned so that the shift below gives an index of 0..15 for non-ASCII
    // names too. A space becomes "%20", and a "?" in the name cannot start the query part.
    for (unsigned char c : file.string()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// A key path without its trailing backslashes; every component must be non-empty.
std::string NormalKeyPath(const std::filesystem::path& file, std::string_view keyPath) {
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
    // Runs after the trailing backslashes are gone, so a path made only of backslashes is empty by
    // now and refused. "a\b\" passes as "a\b", while "\a" and "a\\b" fail.
    bool emptyComponent = keyPath.empty() || keyPath.front() == '\\' ||
                          keyPath.find("\\\\") != std::string_view::npos;
    if (emptyComponent) Fail(file, "invalid key path " + Quoted(keyPath));
    return std::string(keyPath);
}

// "a\b\c" -> "a", "a\b", "a\b\c".
std::vector<std::string> KeyAndParents(const std::string& path) {
    std::vector<std::string> keys;
    for (std::size_t pos = path.find('\\'); pos != std::string::npos;
         pos = path.find('\\', pos + 1)) {
        keys.push_back(path.substr(0, pos));
    }
    // The path has no trailing backslash, so the loop stops before the full key and it is added
    // here, after its parents.
    keys.push_back(path);
    return keys;
}

// REG_SZ data is zero-terminated: anything after an embedded NUL is not part of it.
std::string_view UpToNul(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\0'));
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        unsigned char lead = byte(i);
        std::size_t extra = 0;
        // `low` and `high` bound the first byte after the lead; later bytes use the full range
        // 0x80..0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte sequences start at
        // 0xC2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // After 0xE0 a byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
            // would be a surrogate, U+D800 and up.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            // After 0xF0 a byte below 0x90 would be overlong; after 0xF4 one above 0x8F would pass
            // U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The difference counts the lead byte too, so it must exceed `extra`. A sequence cut off
        // by the end of the text is refused here, before its missing bytes are read.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char next = byte(i + k);
            unsigned char from = k == 1 ? low : 0x80;
            unsigned char to = k == 1 ? high : 0xBF;
            if (next < from || next > to) return false;
        }
        i += extra + 1;
    }
    return true;
}

class Statement;

// Owns one SQLite handle together with its open-transaction flag and the deadline for lock waits.
// The busy handler holds a pointer to this object, so it must stay at its address and cannot be
// copied.
class Connection {
  public:
    enum class Mode {
        Existing,
        Create,
        // Read-only and without WAL index: for a store whose folder cannot be written.
        Snapshot,
    };
    Connection(const std::filesystem::path& file, Mode mode, std::chrono::milliseconds busyTimeout)
        : file_(file), busyTimeout_(busyTimeout) {
        // SQLite does no locking of its own on this handle, so only one thread may use it at a
        // time. The kept connection is guarded by its mutex; the others live within a single call.
        int flags = SQLITE_OPEN_NOMUTEX;
        std::string name = file.string();
        if (mode == Mode::Snapshot) {
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            // The URI form is needed to pass this option, with which SQLite reads without locks
            // and without files beside the store.
            name = FileUri(file) + "?immutable=1";
        } else {
            flags |= SQLITE_OPEN_READWRITE;
            if (mode == Mode::Create) flags |= SQLITE_OPEN_CREATE;
        }
        int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle that holds the message and must be
            // closed. The destructor does not run when a constructor throws, so that happens here,
            // after the message is copied.
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            Fail(file_, "cannot be opened: " + message, rc);
        }
        // From here on error codes can carry detail above the low byte, so comparisons with a
        // primary code mask it off.
        sqlite3_extended_result_codes(db_, 1);
        // With WAL the file stays whole through any crash; a power cut may lose only
        // the latest commits, and each commit skips a flush. Set before the busy
        // handler: it reads the schema, which a held rollback-journal store refuses,
        // and waiting for it would double the call's wait.
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_busy_handler(db_, &Connection::WaitWhileBusy, this);
        SetBusyTimeout(busyTimeout_);
    }
    ~Connection() {
        // Reached with the flag set when a call failed between Begin and Commit. Statements must
        // be destroyed before this point, because sqlite3_close refuses a handle that still has
        // some.
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    const std::filesystem::path& file() const { return file_; }
    // Turns the timeout into a fixed point in time. A kept connection needs this at the start of
    // each call, since the deadline of an earlier call may have passed already.
    void SetBusyTimeout(std::chrono::milliseconds timeout) {
        busyTimeout_ = timeout;
        busyDeadline_ = std::chrono::steady_clock::now() + timeout;
    }

    // Message and code are those of the latest SQLite call on this handle, so nothing else may be
    // run on it between the failure and this.
    [[noreturn]] void Raise() const {
        Fail(file_, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
    }

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Raise();
    }
    void Begin(bool immediate) {
        // An immediate transaction takes the write lock at the start, so what is read inside it
        // cannot be changed by another writer before the write. The plain form only gives several
        // reads one consistent view.
        Exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
        inTransaction_ = true;
    }
    void Commit() {
        // If this throws, the flag stays set and the destructor rolls back.
        Exec("COMMIT");
        inTransaction_ = false;
    }

    // Creates the tables in WAL mode unless both are there already, so a store that
    // is only readable still serves reads.
    void EnsureSchema();
    // After a successful write: a file still in another journal mode (made by hand)
    // is switched to WAL, so that readers and writers stop blocking each other. A
    // file in use elsewhere is left for a later write; no error comes of it.
    void SwitchToWal();

  private:
    // The switch needs the file to itself and does not wait by itself while another
    // connection holds it.
    void TryWal(std::chrono::milliseconds patience);

    std::filesystem::path file_;
    // SQLite's own timeout starts afresh at every lock a statement takes; the bound
    // here is for the whole call.
    static int WaitWhileBusy(void* self, int attempt);

    std::chrono::milliseconds busyTimeout_;
    std::chrono::steady_clock::time_point busyDeadline_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
};

// A prepared statement that reports its errors through the connection it refers to, so it must not
// outlive that connection. Parameters count from 1, result columns from 0.
class Statement {
  public:
    Statement(Connection& connection, const char* sql) : connection_(connection) {
        if (sqlite3_prepare_v2(connection.db(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            connection.Raise();
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text) {
        // The view need not end in a NUL, hence the explicit length. SQLITE_TRANSIENT makes SQLite
        // copy the bytes, so the caller's buffer may go away before Step.
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBlob(int index, std::string_view bytes) {
        Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Raise does not return, so a code other than row or done ends in an exception.
        connection_.Raise();
    }
    void Run() {
        while (Step()) {
        }
    }
    // Needed before new values can be bound to a statement that has run, as InsertKeyAndParents
    // does for each key.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
    std::string Text(int column) const {
        // UpsertValue stores text that is not UTF-8 as a blob, so string data can arrive in either
        // class.
        if (ColumnType(column) == SQLITE_BLOB) {
            const void* bytes = sqlite3_column_blob(stmt_, column);
            int size = sqlite3_column_bytes(stmt_, column);
            return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
        }
        // The text is fetched before its size because fetching may convert the value and change
        // its length. SQL NULL gives a null pointer and becomes an empty string.
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        int size = sqlite3_column_bytes(stmt_, column);
        return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
    }

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK) connection_.Raise();
    }

    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Connection::EnsureSchema() {
    {
        // The inner scope finalizes this query before TryWal runs; a read still open on the
        // connection would keep the journal mode from changing.
        Statement tables(*this,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('keys', 'vals')");
        if (tables.Step() && tables.Integer(0) == 2) return;
    }
    // Readers and writers work side by side only in WAL mode.
    TryWal(busyTimeout_);
    // Two processes may both have found the tables absent. The write lock puts them in turn, and
    // IF NOT EXISTS lets the second one pass.
    Begin(true);
    Exec(kCreateKeys);
    Exec(kCreateVals);
    Commit();
}

// SQLite calls this when a lock is taken; 0 gives up, so the statement fails as busy, and 1 tries
// again. `attempt` counts the earlier calls for the same lock: attempt 0 sleeps 1 ms, attempt 3
// sleeps 10 ms, and from attempt 9 on it is 50 ms.
int Connection::WaitWhileBusy(void* self, int attempt) {
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    auto* connection = static_cast<Connection*>(self);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        connection->busyDeadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    int step =
        kSteps[std::min<std::size_t>(static_cast<std::size_t>(attempt), std::size(kSteps) - 1)];
    // The sleep never runs past the deadline: with 3 ms left, a 25 ms step sleeps 3 ms.
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(step)));
    return 1;
}

void Connection::TryWal(std::chrono::milliseconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    auto keep = busyDeadline_;
    // An expired deadline makes the busy handler give up at once, so the loop below alone decides
    // how long to wait. The call's own deadline is put back afterwards.
    busyDeadline_ = std::chrono::steady_clock::now();
    for (;;) {
        int rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Success and errors other than busy both end the loop, and the result is not reported:
        // the store also works in another journal mode.
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    busyDeadline_ = keep;
}

void Connection::SwitchToWal() {
    try {
        Statement mode(*this, "PRAGMA journal_mode");
        if (mode.Step() && mode.Text(0) == "wal") return;
    } catch (const StoreError&) {
        // The caller's write is already committed here, so a failed query must not make the call
        // look failed.
        return;
    }
    // With no patience it gives up as soon as the file proves busy. The query above is finalized
    // by now, as its scope has ended.
    TryWal(std::chrono::milliseconds(0));
}

bool StoreFileMissing(const std::filesystem::path& file) {
    struct stat info {};
    // Only ENOENT counts as missing. Another failure, such as a folder that may not be searched,
    // goes on to the open call and is reported from there.
    return ::stat(file.c_str(), &info) != 0 && errno == ENOENT;
}

const char* SqliteTypeName(int type) {
    switch (type) {
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_TEXT:
            return "TEXT";
        case SQLITE_BLOB:
            return "BLOB";
        case SQLITE_NULL:
            return "NULL";
        default:
            return "INTEGER";
    }
}

// The value columns of one row (type, data) as a StoredValue.
StoredValue ReadValue(const Statement& row, int typeColumn, int dataColumn) {
    // Data that does not fit a REG_DWORD is not an error here: `dword` stays unset and `dwordData`
    // says what was found. For types other than the two known ones, only the type number is filled
    // in.
    StoredValue value;
    value.type = static_cast<int>(row.Integer(typeColumn));
    if (value.type == kRegSz) {
        value.text = row.Text(dataColumn);
    } else if (value.type == kRegDword && row.ColumnType(dataColumn) == SQLITE_INTEGER) {
        std::int64_t data = row.Integer(dataColumn);
        // The range is that of a signed number: -1 is accepted, while 4294967295 counts as beyond
        // 32 bits.
        if (data >= std::numeric_limits<std::int32_t>::min() &&
            data <= std::numeric_limits<std::int32_t>::max()) {
            value.dword = static_cast<std::int32_t>(data);
        } else {
            value.dwordData = "INTEGER beyond 32 bits";
        }
    } else if (value.type == kRegDword) {
        value.dwordData = SqliteTypeName(row.ColumnType(dataColumn));
    }
    return value;
}

std::optional<StoredValue> SelectValue(Connection& connection, const std::string& path,
                                       std::string_view name) {
    // A value counts only if its key has a row in `keys`; a missing key and a missing value both
    // give nullopt.
    Statement select(connection,
                     "SELECT type, data FROM vals WHERE path = ?1 AND name = ?2 "
                     "AND EXISTS (SELECT 1 FROM keys WHERE path = ?1)");
    select.Bind(1, path).Bind(2, name);
    if (!select.Step()) return std::nullopt;
    return ReadValue(select, 0, 1);
}

bool SelectKeyExists(Connection& connection, const std::string& path) {
    // The column's NOCASE collation makes the comparison ignore the case of ASCII letters.
    Statement select(connection, "SELECT 1 FROM keys WHERE path = ?1");
    select.Bind(1, path);
    return select.Step();
}

void InsertKeyAndParents(Connection& connection, const std::string& path) {
    // OR IGNORE passes over keys that exist and leaves their spelling alone. Callers open a write
    // transaction first, so the whole chain of parents appears at once or not at all.
    Statement insert(connection, "INSERT OR IGNORE INTO keys(path) VALUES (?1)");
    for (const std::string& key : KeyAndParents(path)) {
        insert.Bind(1, key);
        insert.Run();
        insert.Reset();
    }
}

// Keeps the stored spelling of the key path and of an existing value name.
bool UpsertValue(Connection& connection, const std::string& path, std::string_view name,
                 const StoredValue& value) {
    // The path comes from the `keys` row, so without that row nothing is inserted and the function
    // returns false. The WHERE clause also keeps SQLite's parser from taking ON CONFLICT for a
    // join condition.
    Statement upsert(connection,
                     "INSERT INTO vals(path, name, type, data) "
                     "SELECT k.path, ?2, ?3, ?4 FROM keys k WHERE k.path = ?1 "
                     "ON CONFLICT(path, name) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    upsert.Bind(1, path).Bind(2, name).Bind(3, static_cast<std::int64_t>(value.type));
    std::string_view text = UpToNul(value.text);
    if (value.type == kRegDword) {
        // A REG_DWORD without a number is stored as 0.
        upsert.Bind(4, static_cast<std::int64_t>(value.dword.value_or(0)));
    } else if (IsUtf8(text)) {
        upsert.Bind(4, text);
    } else {
        // TEXT that is not UTF-8 is an error to other SQLite tools; a BLOB keeps the bytes.
        upsert.BindBlob(4, text);
    }
    upsert.Run();
    // Counts the row inserted or updated by the statement just run; it is 0 when the key does not
    // exist.
    return sqlite3_changes(connection.db()) > 0;
}

// Reading an existing key writes nothing, so a read-only store still answers and a
// store in another journal mode stays in it; only creating the key is a write.
std::optional<StoredValue> CreateKeyAndSelect(Connection& connection, const std::string& path,
                                              std::string_view name) {
    // The read transaction makes the key check and the value come from the same state of the
    // store.
    connection.Begin(false);
    if (SelectKeyExists(connection, path)) {
        std::optional<StoredValue> value = SelectValue(connection, path, name);
        connection.Commit();
        return value;
    }
    // Transactions do not nest, so the read one ends before the write one begins. Another process
    // may create the key in that gap, which is why the value is selected again after the insert.
    connection.Commit();
    connection.Begin(true);
    InsertKeyAndParents(connection, path);
    std::optional<StoredValue> value = SelectValue(connection, path, name);
    connection.Commit();
    connection.SwitchToWal();
    return value;
}

}  // namespace

namespace detail {

// The connection shared by calls while at least one hold exists, with what is known about it. The
// mutex guards these fields and stays locked while a call works, so calls from several threads run
// one after another.
struct KeptConnection {
    std::mutex mutex;
    // Open holds; while there are none, every call has a connection of its own.
    int holds = 0;
    bool forLife = false;  // one of them is never released
    std::optional<Connection> connection;
    // Device and inode identify the file that was opened, so that a file put in its place under
    // the same path is noticed.
    dev_t device = 0;
    ino_t inode = 0;
    bool schemaReady = false;
    bool walChecked = false;

    // Both flags describe the connection being closed and must go with it. The holds stay, so the
    // next call opens a new connection.
    void Drop() {
        connection.reset();
        schemaReady = false;
        walChecked = false;
    }
};

}  // namespace detail

namespace {

using Mode = Connection::Mode;

// What one call asks of its connection.
struct Use {
    Connection::Mode mode;
    std::chrono::milliseconds busyTimeout;
    bool writes;  // a successful call switches the file to WAL
};

// Runs `work` on a connection of its own, closed again before it returns.
template <typename Work>
auto WithFreshConnection(const std::filesystem::path& file, Use use, Work work) {
    Connection connection(file, use.mode, use.busyTimeout);
    if (use.mode == Mode::Create) connection.EnsureSchema();
    // A void result cannot be kept in a variable, hence the two branches. In both, the switch to
    // WAL comes after the work has succeeded and is skipped when it throws.
    if constexpr (std::is_void_v<decltype(work(connection))>) {
        work(connection);
        if (use.writes) connection.SwitchToWal();
    } else {
        auto result = work(connection);
        if (use.writes) connection.SwitchToWal();
        return result;
    }
}

// Runs `work` on a connection of the mode asked for: a fresh one, or while the
// connection is held the kept one, as long as it still belongs to the file at the
// path. A kept connection that failed is dropped, so the next call starts afresh.
template <typename Work>
auto WithConnection(const std::filesystem::path& file, detail::KeptConnection* kept, Use use,
                    Work work) {
    // SQLite can create the file but not the folders above it.
    if (use.mode == Mode::Create) EnsureStoreFolder(file);
    if (!kept) return WithFreshConnection(file, use, work);
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (kept->holds == 0) return WithFreshConnection(file, use, work);
    struct stat info {};
    // If the file was deleted or replaced since it was opened, stat fails or the numbers differ,
    // and the connection is opened anew.
    bool current = kept->connection && ::stat(file.c_str(), &info) == 0 &&
                   info.st_dev == kept->device && info.st_ino == kept->inode;
    if (!current) {
        kept->Drop();
        kept->connection.emplace(file, use.mode, use.busyTimeout);
        // Taken after opening, because Create mode may have only just made the file. If it fails,
        // the old numbers remain.
        if (::stat(file.c_str(), &info) == 0) {
            kept->device = info.st_dev;
            kept->inode = info.st_ino;
        }
    }
    try {
        Connection& connection = *kept->connection;
        connection.SetBusyTimeout(use.busyTimeout);
        // The tables are checked once for each kept connection, at the first call that may create
        // the store.
        if (use.mode == Mode::Create && !kept->schemaReady) {
            connection.EnsureSchema();
            kept->schemaReady = true;
        }
        // Looks at the journal mode after the first successful write on a kept connection, not
        // after each one.
        auto switchOnce = [&] {
            if (!use.writes || kept->walChecked) return;
            connection.SwitchToWal();
            kept->walChecked = true;
        };
        if constexpr (std::is_void_v<decltype(work(connection))>) {
            work(connection);
            switchOnce();
        } else {
            auto result = work(connection);
            switchOnce();
            return result;
        }
    } catch (...) {
        // The failed work may have left a transaction open; closing the connection rolls it back,
        // so the next call does not start inside it.
        kept->Drop();
        throw;
    }
}

// Runs `read` on the store; when the folder keeps WAL readers out, once more on a
// read-only snapshot. The first failure is the one reported.
template <typename Read>
auto ReadLockedOutToo(const std::filesystem::path& file, detail::KeptConnection* kept,
                      std::chrono::milliseconds busyTimeout, Read read) {
    try {
        return WithConnection(file, kept, Use{Mode::Existing, busyTimeout, false}, read);
    } catch (const SqliteFailure& failure) {
        // Busy, damaged and other failures would not be helped by a snapshot and go straight to
        // the caller.
        if (!failure.LockedOut()) throw;
        SqliteFailure first = failure;
        try {
            // The snapshot is a separate connection that is closed after this read and never
            // becomes the kept one.
            Connection snapshot(file, Mode::Snapshot, busyTimeout);
            return read(snapshot);
        } catch (const StoreError&) {
            throw first;
        }
    }
}

}  // namespace

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}

// Adds one hold that is never given back, however often this is called, so the count cannot reach
// zero again. The connection itself is opened by the next call that needs it.
void RegistryStore::KeepConnectionOpen() {
    if (!kept_) kept_ = std::make_shared<detail::KeptConnection>();
    std::lock_guard<std::mutex> lock(kept_->mutex);
    if (kept_->forLife) return;
    kept_->forLife = true;
    ++kept_->holds;
}

// Holds are counted and may overlap; the connection stays open until the last one is destroyed.
RegistryStore::ConnectionHold RegistryStore::HoldConnection() {
    if (!kept_) kept_ = std::make_shared<detail::KeptConnection>();
    std::lock_guard<std::mutex> lock(kept_->mutex);
    ++kept_->holds;
    return ConnectionHold(kept_);
}

RegistryStore::ConnectionHold::~ConnectionHold() {
    if (!kept_) return;
    std::lock_guard<std::mutex> lock(kept_->mutex);
    // The lock makes this wait for a call still at work on the connection before it is closed.
    if (--kept_->holds == 0) kept_->Drop();
}

std::string RegistryTypeName(int type) {
    switch (type) {
        case kRegSz:
            return "REG_SZ";
        case kRegDword:
            return "REG_DWORD";
        default:
            return "type " + std::to_string(type);
    }
}

StoredValue RegistryStore::String(std::string_view text) {
    StoredValue value;
    value.type = kRegSz;
    // Cut at the first NUL, as UpsertValue does, so the value in memory equals the one read back
    // later.
    value.text = std::string(UpToNul(text));
    return value;
}

StoredValue RegistryStore::Dword(std::int32_t data) {
    StoredValue value;
    value.type = kRegDword;
    value.dword = data;
    return value;
}

void RegistryStore::SetBusyTimeout(std::chrono::milliseconds timeout) {
    // A negative timeout becomes 0, with which WaitWhileBusy gives up at the first conflict.
    busyTimeout_ = std::max(timeout, std::chrono::milliseconds(0));
}

bool RegistryStore::KeyExists(std::string_view keyPath) const {
    // The path is checked before the file, so a malformed path throws even when there is no store
    // yet.
    std::string path = NormalKeyPath(file_, keyPath);
    if (StoreFileMissing(file_)) return false;
    return ReadLockedOutToo(file_, kept_.get(), busyTimeout_,
                            [&](Connection& c) { return SelectKeyExists(c, path); });
}

std::optional<StoredValue> RegistryStore::QueryValue(std::string_view keyPath,
                                                     std::string_view name) const {
    std::string path = NormalKeyPath(file_, keyPath);
    // A read never creates the store; no file gives the same answer as no key or no value.
    if (StoreFileMissing(file_)) return std::nullopt;
    return ReadLockedOutToo(file_, kept_.get(), busyTimeout_,
                            [&](Connection& c) { return SelectValue(c, path, name); });
}

std::optional<std::vector<NamedValue>> RegistryStore::QueryValues(std::string_view keyPath) const {
    std::string path = NormalKeyPath(file_, keyPath);
    if (StoreFileMissing(file_)) return std::nullopt;
    return ReadLockedOutToo(file_, kept_.get(), busyTimeout_, [&](Connection& c) {
        // Stays empty when the key does not exist; a key without values gives an empty vector
        // instead.
        std::optional<std::vector<NamedValue>> values;
        // Key check and list share one transaction, so a key deleted meanwhile by another process
        // cannot show up as one without values.
        c.Begin(false);
        if (SelectKeyExists(c, path)) {
            values.emplace();
            Statement select(c, "SELECT name, type, data FROM vals WHERE path = ?1");
            select.Bind(1, path);
            while (select.Step()) values->push_back({select.Text(0), ReadValue(select, 1, 2)});
        }
        c.Commit();
        return values;
    });
}

// `update` gets the current value, or nullopt, while the write lock is held, so no other writer
// can come between the read and the write. It returns the new value, or nullopt to change nothing.
// While a connection is held it must not call this store, whose mutex this call has locked. The
// result tells whether the key was there or was created, not whether a value changed.
bool RegistryStore::UpdateValue(std::string_view keyPath, std::string_view name,
                                const ValueUpdate& update, bool createKey) const {
    std::string path = NormalKeyPath(file_, keyPath);
    if (!createKey && StoreFileMissing(file_)) return false;
    Use use{createKey ? Mode::Create : Mode::Existing, busyTimeout_, true};
    return WithConnection(file_, kept_.get(), use, [&](Connection& c) {
        c.Begin(true);
        if (!SelectKeyExists(c, path)) {
            if (!createKey) {
                // Ends the empty transaction; on a kept connection the next BEGIN would fail
                // without this.
                c.Commit();
                return false;
            }
            InsertKeyAndParents(c, path);
        }
        // If `update` declines, a key created just above is still committed.
        if (std::optional<StoredValue> changed = update(SelectValue(c, path, name))) {
            UpsertValue(c, path, name, *changed);
        }
        c.Commit();
        return true;
    });
}

bool RegistryStore::SetValueIfKeyExists(std::string_view keyPath, std::string_view name,
                                        const StoredValue& value) const {
    std::string path = NormalKeyPath(file_, keyPath);
    if (StoreFileMissing(file_)) return false;
    // A single statement both tests for the key and writes, so no explicit transaction is needed.
    return WithConnection(file_, kept_.get(), Use{Mode::Existing, busyTimeout_, true},
                          [&](Connection& c) { return UpsertValue(c, path, name, value); });
}

void RegistryStore::DeleteKey(std::string_view keyPath) const {
    std::string path = NormalKeyPath(file_, keyPath);
    if (StoreFileMissing(file_)) return;
    // Under NOCASE every path below `path` sorts in [path + "\", path + "]").
    std::string first = path + "\\";
    // "]" directly follows "\" in ASCII, so the half-open range holds just the paths that begin
    // with `path` and a backslash. For "a" it covers "a\b", while "ab" sorts after "a]" and is
    // kept.
    std::string last = path + "]";
    WithConnection(file_, kept_.get(), Use{Mode::Existing, busyTimeout_, true}, [&](Connection& c) {
        // One transaction for both tables, so no reader sees the keys without their values or the
        // reverse.
        c.Begin(true);
        for (const char* sql : {"DELETE FROM vals WHERE path = ?1 OR (path >= ?2 AND path < ?3)",
                                "DELETE FROM keys WHERE path = ?1 OR (path >= ?2 AND path < ?3)"}) {
            Statement remove(c, sql);
            remove.Bind(1, path).Bind(2, first).Bind(3, last);
            remove.Run();
        }
        c.Commit();
    });
}

void RegistryStore::DeleteValue(std::string_view keyPath, std::string_view name) const {
    std::string path = NormalKeyPath(file_, keyPath);
    if (StoreFileMissing(file_)) return;
    WithConnection(file_, kept_.get(), Use{Mode::Existing, busyTimeout_, true}, [&](Connection& c) {
        // Deleting a value that is not there affects no rows and is no error; the key itself
        // stays.
        Statement remove(c, "DELETE FROM vals WHERE path = ?1 AND name = ?2");
        remove.Bind(1, path).Bind(2, name);
        remove.Run();
    });
}

void RegistryStore::CreateKey(std::string_view keyPath) const {
    std::string path = NormalKeyPath(file_, keyPath);
    WithConnection(file_, kept_.get(), Use{Mode::Create, busyTimeout_, true}, [&](Connection& c) {
        // An existing key needs no write lock. If another process creates it right after this
        // check, the insert below ignores the duplicate.
        if (SelectKeyExists(c, path)) return;
        c.Begin(true);
        InsertKeyAndParents(c, path);
        c.Commit();
    });
}

std::optional<StoredValue> RegistryStore::CreateKeyAndQuery(std::string_view keyPath,
                                                            std::string_view name) const {
    std::string path = NormalKeyPath(file_, keyPath);
    try {
        // `writes` is false because CreateKeyAndSelect switches to WAL itself, and only when it
        // had to create the key.
        return WithConnection(file_, kept_.get(), Use{Mode::Create, busyTimeout_, false},
                              [&](Connection& c) { return CreateKeyAndSelect(c, path, name); });
    } catch (const SqliteFailure& failure) {
        if (!failure.LockedOut() || StoreFileMissing(file_)) throw;
        // An existing key reads without any write, even from a locked folder.
        std::optional<std::optional<StoredValue>> found;
        try {
            // The outer optional tells whether the key exists, the inner one whether it has the
            // value. Passing no kept connection gives this second try a connection of its own.
            found = ReadLockedOutToo(file_, nullptr, busyTimeout_, [&](Connection& c) {
                std::optional<std::optional<StoredValue>> result;
                if (SelectKeyExists(c, path)) result = SelectValue(c, path, name);
                return result;
            });
        } catch (const StoreError&) {
        }
        // The key is absent or could not be read. The inner handler has ended, so this rethrows
        // the first failure, the one from the attempt to create.
        if (!found) throw;
        return *found;
    }
}

void RegistryStore::CreateKeyAndSet(std::string_view keyPath, std::string_view name,
                                    const StoredValue& value) const {
    std::string path = NormalKeyPath(file_, keyPath);
    WithConnection(file_, kept_.get(), Use{Mode::Create, busyTimeout_, true}, [&](Connection& c) {
        c.Begin(true);
        // The key comes first because UpsertValue takes the path from its row. Both are in one
        // transaction, so a new key never appears without its value.
        InsertKeyAndParents(c, path);
        UpsertValue(c, path, name, value);
        c.Commit();
    });
}

std::filesystem::path RegistryStorePath(const EnvironmentLookup& environment) {
    std::filesystem::path base;
    std::optional<std::string> config = environment("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of HOME.
    if (config && !config->empty() && (*config)[0] == '/') {
        base = *config;
    } else {
        std::optional<std::string> home = environment("HOME");
        // With no absolute folder to start from, the result is an empty path, which callers must
        // check for. HOME=/home/me gives /home/me/.config/kestrine/registry.sqlite3.
        if (!home || home->empty() || (*home)[0] != '/') return {};
        base = std::filesystem::path(*home) / ".config";
    }
    return base / "kestrine" / "registry.sqlite3";
}

std::filesystem::path RegistryStorePath() {
    return RegistryStorePath([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        // getenv gives null for an unset variable, from which a std::string must not be built.
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

void EnsureStoreFolder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    struct stat info {};
    // A bare file name has no parent and lies in the current folder, so there is nothing to
    // create.
    if (folder.empty() || (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) return;
    std::filesystem::path partial;
    // Builds the path one component at a time, so for "/a/b" it tries "/", "/a" and "/a/b".
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        // New folders are open to their owner only. EEXIST is the normal case for the upper levels
        // and also covers another process making the same folder at this moment.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            Fail(file,
                 "cannot create folder " + Quoted(partial.string()) + ": " + std::strerror(errno));
        }
    }
    // EEXIST is also given when a plain file has the name, so the end result is checked once more.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        Fail(file, "folder " + Quoted(folder.string()) + " is not a folder");
    }
}

}  // namespace kestrine
