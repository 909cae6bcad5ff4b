#include "common/engine_settings.h"

#include <charconv>
#include <optional>

namespace kestrine {
namespace {

template <typename Int>
Int ParseDecimal(std::string_view text) noexcept {
    // from_chars takes no "+", the stored texts may carry one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;
    }
    Int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return value;
}

}  // namespace

EngineSettings::EngineSettings(std::filesystem::path storeFile, std::string keyPath,
                               KeyCreation creation)
    : store_(std::move(storeFile)), keyPath_(std::move(keyPath)), creation_(creation) {}

std::string EngineSettings::ReadString(std::string_view name,
                                       std::string_view defaultValue) const noexcept {
    try {
        std::optional<StoredValue> value = store_.QueryValue(keyPath_, name);
        if (!value) return std::string(defaultValue);
        return value->type == kRegSz ? value->text : std::string();
    } catch (...) {
        return std::string(defaultValue);
    }
}

std::int32_t EngineSettings::ReadInteger(std::string_view name,
                                         std::int32_t defaultValue) const noexcept {
    try {
        std::optional<StoredValue> value = store_.QueryValue(keyPath_, name);
        if (!value) return defaultValue;
        return value->type == kRegDword ? value->dword.value_or(0) : 0;
    } catch (...) {
        return defaultValue;
    }
}

bool EngineSettings::ReadBool(std::string_view name, bool defaultValue) const noexcept {
    try {
        std::optional<StoredValue> value = store_.QueryValue(keyPath_, name);
        if (!value) return defaultValue;
        std::int32_t number = value->type == kRegDword ? value->dword.value_or(0) : 0;
        return (static_cast<std::uint32_t>(number) & 0xFFu) != 0;
    } catch (...) {
        return defaultValue;
    }
}

void EngineSettings::Write(std::string_view name, const StoredValue& value) const noexcept {
    try {
        if (creation_ == KeyCreation::OnWrite) {
            store_.CreateKeyAndSet(keyPath_, name, value);
        } else {
            store_.SetValueIfKeyExists(keyPath_, name, value);
        }
    } catch (...) {
    }
}

void EngineSettings::WriteString(std::string_view name, std::string_view text) const noexcept {
    Write(name, RegistryStore::String(text));
}

void EngineSettings::WriteInteger(std::string_view name, std::int32_t value) const noexcept {
    Write(name, RegistryStore::Dword(value));
}

std::int32_t ParseInt32Text(std::string_view text) noexcept {
    return ParseDecimal<std::int32_t>(text);
}

std::int64_t ParseInt64Text(std::string_view text) noexcept {
    return ParseDecimal<std::int64_t>(text);
}

std::string Int64Text(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace kestrine
