/*
 * Reads and writes typed settings on top of the registry store. The calls that take a subkey turn
 * it into a full key path and hand over to the calls that take one. Reads go through Query, fall
 * back to the caller's default only when the value is missing, and throw when the stored type does
 * not fit. Writes pass CheckWritable before they touch the store. Both paths depend on refusal_:
 * once it is set, writes throw and reads stop creating keys.
 */
#include "common/setting_access.h"

namespace kestrine {
namespace {

// Has two endings: with `storedData` a text such as "is stored as REG_DWORD holding REAL data, not
// a 32-bit number", without it "is stored as REG_SZ, not as REG_DWORD".
std::string WrongTypeMessage(std::string_view keyPath, std::string_view name, int storedType,
                             int wantedType, std::string_view storedData) {
    std::string message = "value \"";
    message += name;
    message += "\" of key \"";
    message += keyPath;
    message += "\" is stored as " + RegistryTypeName(storedType);
    if (!storedData.empty()) {
        // Same registry type, other data: naming the type twice would say nothing.
        message += " holding ";
        message += storedData;
        message += " data, not a 32-bit number";
    } else {
        message += ", not as " + RegistryTypeName(wantedType);
    }
    return message;
}

// A DWORD whose data is not a 32-bit number cannot be read as one.
std::int32_t DwordOf(std::string_view keyPath, std::string_view name, const StoredValue& value) {
    if (value.type != kRegDword) throw WrongTypeError(keyPath, name, value.type, kRegDword);
    if (!value.dword) {
        // The word "other" keeps the data name from being empty; otherwise the message would say
        // "stored as REG_DWORD, not as REG_DWORD".
        throw WrongTypeError(keyPath, name, value.type, kRegDword,
                             value.dwordData.empty() ? "other" : value.dwordData);
    }
    return *value.dword;
}

}  // namespace

// Copies the views into its own strings, because the exception outlives the arguments, among them
// the temporary path a subkey call builds. kind() stays Other.
WrongTypeError::WrongTypeError(std::string_view keyPath, std::string_view name, int storedType,
                               int wantedType, std::string_view storedData)
    : StoreError(WrongTypeMessage(keyPath, name, storedType, wantedType, storedData)),
      keyPath_(keyPath),
      name_(name),
      storedType_(storedType),
      wantedType_(wantedType),
      storedData_(storedData) {}

WritesRefusedError::WritesRefusedError(const std::string& reason)
    : StoreError(
          "nothing was saved: the settings store could not be read when the program "
          "started (" +
          reason + ")"),
      reason_(reason) {}

void SettingAccess::RefuseWrites(std::string reason) const {
    if (!refusal_) refusal_ = std::move(reason);
}

// An ordinary read may therefore write to the store, creating the file, schema and key. Gives
// nullopt for a missing value, which the callers turn into their default.
std::optional<StoredValue> SettingAccess::Query(std::string_view keyPath,
                                                std::string_view name) const {
    // Once writes are refused, a read creates no key either.
    return refusal_ ? store_.QueryValue(keyPath, name) : store_.CreateKeyAndQuery(keyPath, name);
}

// Has to run before the store call in every write, since CreateKeyAndSet creates the file and the
// key before it stores the value.
void SettingAccess::CheckWritable() const {
    if (refusal_) throw WritesRefusedError(*refusal_);
}

std::string SettingAccess::SettingKeyPath(std::string_view subkey) {
    std::string path(schema::kRootKey);
    // The separator is added only with a subkey, so "View" gives "Software\Tolvik
    // soft\Kestrine\View" and "" gives the root key with no trailing backslash.
    if (!subkey.empty()) {
        path += '\\';
        path += subkey;
    }
    return path;
}

std::string SettingAccess::ReadRegString(std::string_view keyPath, std::string_view name,
                                         std::string_view defaultValue) const {
    std::optional<StoredValue> value = Query(keyPath, name);
    if (!value) return std::string(defaultValue);
    // A number is not converted to text. An empty REG_SZ is a stored value and comes back as "",
    // not as the default.
    if (value->type != kRegSz) throw WrongTypeError(keyPath, name, value->type, kRegSz);
    return value->text;
}

std::int32_t SettingAccess::ReadRegInteger(std::string_view keyPath, std::string_view name,
                                           std::int32_t defaultValue) const {
    std::optional<StoredValue> value = Query(keyPath, name);
    if (!value) return defaultValue;
    return DwordOf(keyPath, name, *value);
}

bool SettingAccess::ReadRegBool(std::string_view keyPath, std::string_view name,
                                bool defaultValue) const {
    std::optional<StoredValue> value = Query(keyPath, name);
    if (!value) return defaultValue;
    // A stored 0 gives false even when the default is true; -1 gives true.
    return DwordOf(keyPath, name, *value) != 0;
}

void SettingAccess::WriteRegString(std::string_view keyPath, std::string_view name,
                                   std::string_view value) const {
    CheckWritable();
    store_.CreateKeyAndSet(keyPath, name, RegistryStore::String(value));
}

void SettingAccess::WriteRegInteger(std::string_view keyPath, std::string_view name,
                                    std::int32_t value) const {
    CheckWritable();
    store_.CreateKeyAndSet(keyPath, name, RegistryStore::Dword(value));
}

void SettingAccess::WriteRegBool(std::string_view keyPath, std::string_view name,
                                 bool value) const {
    CheckWritable();
    // Shares the REG_DWORD type with integers, so ReadRegInteger can read the value back as 1 or
    // 0, while ReadRegString throws WrongTypeError.
    store_.CreateKeyAndSet(keyPath, name, RegistryStore::Dword(value ? 1 : 0));
}

std::string SettingAccess::ReadSettingString(std::string_view subkey, std::string_view name,
                                             std::string_view defaultValue) const {
    // The temporary path lives until the call returns, as its string_view parameter requires.
    return ReadRegString(SettingKeyPath(subkey), name, defaultValue);
}

std::int32_t SettingAccess::ReadSettingInteger(std::string_view subkey, std::string_view name,
                                               std::int32_t defaultValue) const {
    return ReadRegInteger(SettingKeyPath(subkey), name, defaultValue);
}

bool SettingAccess::ReadSettingBool(std::string_view subkey, std::string_view name,
                                    bool defaultValue) const {
    return ReadRegBool(SettingKeyPath(subkey), name, defaultValue);
}

void SettingAccess::WriteSettingString(std::string_view subkey, std::string_view name,
                                       std::string_view value) const {
    WriteRegString(SettingKeyPath(subkey), name, value);
}

void SettingAccess::WriteSettingInteger(std::string_view subkey, std::string_view name,
                                        std::int32_t value) const {
    WriteRegInteger(SettingKeyPath(subkey), name, value);
}

void SettingAccess::WriteSettingBool(std::string_view subkey, std::string_view name,
                                     bool value) const {
    // The refusal check happens inside WriteRegBool, as it does for the other two subkey writes in
    // their own counterparts.
    WriteRegBool(SettingKeyPath(subkey), name, value);
}

}  // namespace kestrine
