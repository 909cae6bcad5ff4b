// The engine's view of the settings store: one key, opened for every call, never
// created. Nothing here throws: a missing or broken store reads as defaults and
// swallows writes, so the engine keeps working.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/registry_store.h"
#include "common/settings_schema.h"

namespace kestrine {

class EngineSettings {
  public:
    // The program's key is never created by the engine. A key the system owns (the
    // desktop values) is created by the first write, as it always exists elsewhere.
    enum class KeyCreation { Never, OnWrite };

    explicit EngineSettings(std::filesystem::path storeFile,
                            std::string keyPath = std::string(schema::kRootKey),
                            KeyCreation creation = KeyCreation::Never);

    // Absent value or key: the default. Present with another type: "" or 0.
    std::string ReadString(std::string_view name, std::string_view defaultValue) const noexcept;
    std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) const noexcept;
    // True when the low 8 bits of the stored number are not all zero.
    bool ReadBool(std::string_view name, bool defaultValue) const noexcept;

    // Lost without a word when the key does not exist (and is not to be created) or
    // the store cannot be written.
    void WriteString(std::string_view name, std::string_view text) const noexcept;
    void WriteInteger(std::string_view name, std::int32_t value) const noexcept;

    std::string Read(const schema::StringValue& value) const noexcept {
        return ReadString(value.name, value.engineDefault);
    }
    std::int32_t Read(const schema::IntegerValue& value) const noexcept {
        return ReadInteger(value.name, value.engineDefault);
    }
    bool Read(const schema::BoolValue& value) const noexcept {
        return ReadBool(value.name, value.engineDefault);
    }

    const RegistryStore& store() const { return store_; }
    const std::string& keyPath() const { return keyPath_; }

  private:
    void Write(std::string_view name, const StoredValue& value) const noexcept;

    RegistryStore store_;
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
