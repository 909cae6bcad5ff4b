// The per-user settings store: registry-style keys and typed named values kept in
// one SQLite database that both programs open for every operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// Registry value types as stored in vals.type.
inline constexpr int kRegSz = 1;
inline constexpr int kRegDword = 4;

// "REG_SZ", "REG_DWORD", or "type N" for anything a tool may have stored.
std::string RegistryTypeName(int type);

// The store file cannot be opened, is not a usable database, or an operation on it
// failed. Nothing stored is changed by the failed operation.
class StoreError : public std::runtime_error {
  public:
    enum class Kind {
        Other,
        // Another connection holds the store longer than the call may wait; a later
        // call may well succeed.
        Busy,
        // SQLite found a damaged page ("database disk image is malformed").
        Damaged,
        // The file is not a database at all (garbage, or cut short before its header ends).
        Unreadable,
    };
    using std::runtime_error::runtime_error;
    StoreError(const std::string& message, Kind kind) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_ = Kind::Other;
};

struct StoredValue {
    int type = 0;
    std::string text;                   // the data of a REG_SZ value
    std::optional<std::int32_t> dword;  // the data of a REG_DWORD value, when it is one
    // What a REG_DWORD holds instead of a 32-bit number ("REAL", "TEXT", ...), for messages.
    std::string dwordData;
};

struct NamedValue {
    std::string name;  // as stored
    StoredValue value;
};

// Key paths are names such as "Software\Tolvik soft\Kestrine\Positions"; trailing
// backslashes are dropped. Key paths and value names compare without regard to ASCII
// letter case. Each call is one short transaction, so any number of processes and
// threads may use the same file at once. The first successful write of a connection
// switches a store file that is not in WAL mode yet (one made by hand) to it.
// REG_SZ data whose bytes are not valid UTF-8 is stored as a BLOB of the same bytes,
// which other SQLite tools read back unchanged; it reads as the same text here.
namespace detail {
struct KeptConnection;
}

class RegistryStore {
  public:
    explicit RegistryStore(std::filesystem::path file);

    // Keeps one connection open between calls, each call still its own transaction,
    // for a program that makes many calls; copies of this store share it. Without
    // it every call opens and closes its own connection.
    void KeepConnectionOpen();

    // The same for one operation of many calls: while a hold lives, the calls of this
    // store and of copies made after the first hold share one connection; it closes
    // with the last hold, so between operations the store is not held open. Holds
    // nest and may end on any thread.
    class ConnectionHold {
      public:
        ConnectionHold(ConnectionHold&& other) noexcept = default;
        ConnectionHold& operator=(ConnectionHold&&) = delete;
        ConnectionHold(const ConnectionHold&) = delete;
        ConnectionHold& operator=(const ConnectionHold&) = delete;
        ~ConnectionHold();

      private:
        friend class RegistryStore;
        explicit ConnectionHold(std::shared_ptr<detail::KeptConnection> kept)
            : kept_(std::move(kept)) {}
        std::shared_ptr<detail::KeptConnection> kept_;
    };
    ConnectionHold HoldConnection();

    const std::filesystem::path& file() const { return file_; }

    // How long a call waits for another connection's transaction before it fails
    // with a StoreError of kind Busy; 5 s unless set. Copies made afterwards keep it.
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds BusyTimeout() const { return busyTimeout_; }

    // Calls that never create the file, the schema or a key. A store file that does
    // not exist reads as having no keys.
    bool KeyExists(std::string_view keyPath) const;
    std::optional<StoredValue> QueryValue(std::string_view keyPath, std::string_view name) const;
    // Returns false, writing nothing, when the key does not exist.
    bool SetValueIfKeyExists(std::string_view keyPath, std::string_view name,
                             const StoredValue& value) const;
    // Every value of the key, in one read; nullopt when the key does not exist.
    std::optional<std::vector<NamedValue>> QueryValues(std::string_view keyPath) const;
    // Reads the value and stores what `update` makes of it (nothing when it gives
    // nullopt), both in one write transaction, so no other writer comes between.
    // Without `createKey` it returns false, writing nothing, when the key does not
    // exist; with it the file, schema and key are created first.
    using ValueUpdate =
        std::function<std::optional<StoredValue>(const std::optional<StoredValue>&)>;
    bool UpdateValue(std::string_view keyPath, std::string_view name, const ValueUpdate& update,
                     bool createKey) const;
    // Removes the key with its values and subkeys; an absent key is no error.
    void DeleteKey(std::string_view keyPath) const;
    void DeleteValue(std::string_view keyPath, std::string_view name) const;

    // Calls that create the file, the schema, the key and its missing parents first.
    void CreateKey(std::string_view keyPath) const;
    std::optional<StoredValue> CreateKeyAndQuery(std::string_view keyPath,
                                                 std::string_view name) const;
    void CreateKeyAndSet(std::string_view keyPath, std::string_view name,
                         const StoredValue& value) const;

    static StoredValue String(std::string_view text);
    static StoredValue Dword(std::int32_t value);

  private:
    std::filesystem::path file_;
    std::shared_ptr<detail::KeptConnection> kept_;
    std::chrono::milliseconds busyTimeout_{5000};
};

// Where the store lives: $XDG_CONFIG_HOME/kestrine/registry.sqlite3, with
// $HOME/.config standing in when XDG_CONFIG_HOME is unset, empty or relative.
// Empty when neither gives an absolute folder.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::filesystem::path RegistryStorePath(const EnvironmentLookup& environment);
std::filesystem::path RegistryStorePath();  // from the process environment

// Creates the folder of `file` and its missing parents, new folders with mode 0700.
// Throws StoreError when that is not possible.
void EnsureStoreFolder(const std::filesystem::path& file);

}  // namespace kestrine
