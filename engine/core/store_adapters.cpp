#include "engine/core/store_adapters.h"

#include <cstdio>

namespace kestrine::engine {

StoreSettings::StoreSettings(std::filesystem::path storeFile) : settings_(std::move(storeFile)) {}

std::string StoreSettings::readString(std::string_view name, std::string_view fallback) {
    return settings_.ReadString(name, fallback);
}
int32_t StoreSettings::readInteger(std::string_view name, int32_t fallback) {
    return settings_.ReadInteger(name, fallback);
}
bool StoreSettings::readBool(std::string_view name, bool fallback) {
    return settings_.ReadBool(name, fallback);
}
void StoreSettings::writeString(std::string_view name, std::string_view value) {
    settings_.WriteString(name, value);
}
void StoreSettings::writeInteger(std::string_view name, int32_t value) {
    settings_.WriteInteger(name, value);
}

void StoreSettings::writeDesktopString(std::string_view name, std::string_view value) {
    try {
        settings_.store().CreateKeyAndSet(schema::kDesktopKey, name, RegistryStore::String(value));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrine: %s\n", e.what());
    }
}
void StoreSettings::writeDesktopInteger(std::string_view name, int32_t value) {
    try {
        settings_.store().CreateKeyAndSet(schema::kDesktopKey, name, RegistryStore::Dword(value));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrine: %s\n", e.what());
    }
}

FileWallpaperList::FileWallpaperList(const StoreSettings& settings, const Texts& texts,
                                     std::filesystem::path listFolder, std::string logonName,
                                     Notify notify)
    : settings_(settings),
      texts_(texts),
      listFolder_(std::move(listFolder)),
      logonName_(std::move(logonName)),
      notify_(std::move(notify)) {}

std::optional<int32_t> FileWallpaperList::stepIndex(ChangeDirection direction) {
    ListStep step = StepIndex(settings_.engineSettings(),
                              static_cast<kestrine::ChangeDirection>(direction), *this);
    if (!step.ok) return std::nullopt;
    return step.index;
}

std::optional<std::string> FileWallpaperList::resolve(int32_t index) {
    ListEntry entry =
        ResolveListEntry(settings_.engineSettings(), listFolder_, logonName_, index, *this);
    if (!entry.ok) return std::nullopt;
    return entry.path;
}

void FileWallpaperList::ListError(std::string_view titleKey, std::string_view textKey,
                                  const std::optional<std::string>& argument) {
    std::string text = argument ? texts_.format(textKey, {*argument}) : texts_.text(textKey);
    notify_(texts_.text(titleKey), text, IconKind::Error);
}

}  // namespace kestrine::engine
