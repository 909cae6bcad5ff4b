// The engine's view of the settings store: one key, opened for every call (or once
// for all the calls of an operation), never created. Nothing here throws: a missing
// or broken store reads as defaults and swallows writes, so the engine keeps working.
//
// Another program may hold the store for seconds (a backup, an sqlite3 session).
// A busy store is never taken for an absent value: a read then gives the value
// last read (the first read of a key takes in all its values), and a write it
// refuses is kept, shown to later reads, and written at the next call that finds
// the store free, so no count and no position is lost. A store that SQLite reports
// as damaged, or cannot read at all, is not written again for the life of this
// object and its copies; one line on standard error says why.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/registry_store.h"
#include "common/settings_schema.h"

namespace kestrine {

namespace detail {
struct EngineStoreState;
}

class EngineSettings {
  public:
    // The program's key is never created by the engine. A key the system owns (the
    // desktop values) is created by the first write, as it always exists elsewhere.
    enum class KeyCreation { Never, OnWrite };

    explicit EngineSettings(std::filesystem::path storeFile,
                            std::string keyPath = std::string(schema::kRootKey),
                            KeyCreation creation = KeyCreation::Never);

    // The same store, with the same kept writes, values read and damage, at another key.
    EngineSettings AtKey(std::string keyPath, KeyCreation creation) const;

    // Absent value or key: the default. Present with another type: "" or 0.
    std::string ReadString(std::string_view name, std::string_view defaultValue) const noexcept;
    std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) const noexcept;
    // True when the low 8 bits of the stored number are not all zero.
    bool ReadBool(std::string_view name, bool defaultValue) const noexcept;

    // Lost without a word when the key does not exist (and is not to be created) or
    // the store cannot be written.
    void WriteString(std::string_view name, std::string_view text) const noexcept;
    void WriteInteger(std::string_view name, std::int32_t value) const noexcept;
    // Read, add and write back in one transaction: a REG_DWORD counter (absent or of
    // another type counts as 0, the sum wraps as a 32-bit number), or a decimal text
    // such as "WorkTime" (not a number counts as 0, the sum stops at the 64-bit limits).
    void AddToInteger(std::string_view name, std::int32_t delta) const noexcept;
    void AddToNumberText(std::string_view name, std::int64_t delta) const noexcept;

    std::string Read(const schema::StringValue& value) const noexcept {
        return ReadString(value.name, value.engineDefault);
    }
    std::int32_t Read(const schema::IntegerValue& value) const noexcept {
        return ReadInteger(value.name, value.engineDefault);
    }
    bool Read(const schema::BoolValue& value) const noexcept {
        return ReadBool(value.name, value.engineDefault);
    }

    // How long one call may wait for a store that another program holds; right after
    // a call found it held, the next ones do not wait at all for a moment. 5 s unless
    // set; a program's event loop sets a short bound.
    void SetWaitBound(std::chrono::milliseconds bound);
    static constexpr std::chrono::milliseconds kQuietAfterBusy{1000};

    // Writes kept while the store was busy; WriteKeptValues tries them now, waiting at
    // most `wait`, and tells whether none is left.
    bool HasKeptValues() const noexcept;
    bool WriteKeptValues(std::chrono::milliseconds wait) const noexcept;
    // Reads that found the store busy with no value read before: they gave the default.
    std::uint64_t UnansweredReads() const noexcept;
    // True once the store was found damaged or unreadable: nothing is written any more.
    bool WritesStopped() const noexcept;
    // Called once, when SQLite first reports the store damaged, with the reason; at
    // once when that happened before.
    void OnDamage(std::function<void(const std::string& reason)> report);

    // One store connection for the calls of one operation (a wallpaper change makes
    // a dozen), shared by this object's copies, instead of one for each call; it
    // closes when the last hold ends. Every call still reads the store afresh.
    RegistryStore::ConnectionHold HoldConnection() const;

    const RegistryStore& store() const;
    const std::string& keyPath() const { return keyPath_; }

  private:
    EngineSettings(std::shared_ptr<detail::EngineStoreState> state, std::string keyPath,
                   KeyCreation creation);
    std::optional<StoredValue> Lookup(std::string_view name) const noexcept;

    std::shared_ptr<detail::EngineStoreState> state_;
    std::string keyPath_;
    KeyCreation creation_;
};

// Text settings that hold numbers: optional sign and decimal digits, nothing else;
// anything else, or a number out of range, counts as 0.
std::int32_t ParseInt32Text(std::string_view text) noexcept;
std::int64_t ParseInt64Text(std::string_view text) noexcept;
// Plain decimal digits with a leading "-" when negative.
std::string Int64Text(std::int64_t value);

}  // namespace kestrine
