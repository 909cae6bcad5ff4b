// The settings program's accessors of the store. Every call creates its key (and
// missing parents) when needed, does its one operation and returns; failures raise.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/registry_store.h"
#include "common/settings_schema.h"

namespace kestrine {

// A stored value has a registry type other than the one asked for.
class WrongTypeError : public StoreError {
  public:
    // `storedData` names what a value of the wanted type holds instead of its data
    // (a REG_DWORD holding "REAL"); empty when the registry type itself differs.
    WrongTypeError(std::string_view keyPath, std::string_view name, int storedType, int wantedType,
                   std::string_view storedData = {});
    const std::string& keyPath() const { return keyPath_; }
    const std::string& name() const { return name_; }
    int storedType() const { return storedType_; }
    int wantedType() const { return wantedType_; }
    const std::string& storedData() const { return storedData_; }

  private:
    std::string keyPath_;
    std::string name_;
    int storedType_;
    int wantedType_;
    std::string storedData_;
};

// A write after RefuseWrites: nothing of this run reaches the store. `reason` is why the
// store could not be read when the run began.
class WritesRefusedError : public StoreError {
  public:
    explicit WritesRefusedError(const std::string& reason);
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

class SettingAccess {
  public:
    // The settings program saves everything at once: one connection serves all calls.
    // A child process made by fork() must not use it, as with any SQLite connection.
    explicit SettingAccess(std::filesystem::path storeFile) : store_(std::move(storeFile)) {
        store_.KeepConnectionOpen();
    }

    // Any key; the default when the value does not exist (the key is left created).
    std::string ReadRegString(std::string_view keyPath, std::string_view name,
                              std::string_view defaultValue) const;
    std::int32_t ReadRegInteger(std::string_view keyPath, std::string_view name,
                                std::int32_t defaultValue) const;
    // Any non-zero number reads as true.
    bool ReadRegBool(std::string_view keyPath, std::string_view name, bool defaultValue) const;
    void WriteRegString(std::string_view keyPath, std::string_view name,
                        std::string_view value) const;
    void WriteRegInteger(std::string_view keyPath, std::string_view name, std::int32_t value) const;
    // Stored as the numbers 1 and 0.
    void WriteRegBool(std::string_view keyPath, std::string_view name, bool value) const;

    // The program's key plus `subkey`; an empty subkey addresses the key itself.
    std::string ReadSettingString(std::string_view subkey, std::string_view name,
                                  std::string_view defaultValue) const;
    std::int32_t ReadSettingInteger(std::string_view subkey, std::string_view name,
                                    std::int32_t defaultValue) const;
    bool ReadSettingBool(std::string_view subkey, std::string_view name, bool defaultValue) const;
    void WriteSettingString(std::string_view subkey, std::string_view name,
                            std::string_view value) const;
    void WriteSettingInteger(std::string_view subkey, std::string_view name,
                             std::int32_t value) const;
    void WriteSettingBool(std::string_view subkey, std::string_view name, bool value) const;

    // Values of the program's key, read with the settings program's defaults.
    std::string Read(const schema::StringValue& value) const {
        return ReadSettingString("", value.name, value.uiDefault);
    }
    std::int32_t Read(const schema::IntegerValue& value) const {
        return ReadSettingInteger("", value.name, value.uiDefault);
    }
    bool Read(const schema::BoolValue& value) const {
        return ReadSettingBool("", value.name, value.uiDefault);
    }

    const RegistryStore& store() const { return store_; }
    // How long each call waits while another program holds the store; the store's
    // own bound unless set.
    void SetBusyTimeout(std::chrono::milliseconds timeout) const { store_.SetBusyTimeout(timeout); }

    // From now on every write fails with a StoreError saying `reason`, and the store
    // file is left as it is: a program that could not read the store must not replace
    // what it holds with what it shows instead. The first reason stays.
    void RefuseWrites(std::string reason) const;
    bool WritesRefused() const { return refusal_.has_value(); }

    // "Software\Tolvik soft\Kestrine\" + subkey, without the trailing backslash.
    static std::string SettingKeyPath(std::string_view subkey);

  private:
    std::optional<StoredValue> Query(std::string_view keyPath, std::string_view name) const;
    void CheckWritable() const;

    mutable RegistryStore store_;  // its wait bound may change; the file never does
    mutable std::optional<std::string> refusal_;
};

}  // namespace kestrine
