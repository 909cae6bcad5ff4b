/*
 * Connects the engine's settings and wallpaper list interfaces to the shared store and list file
 * functions. StoreSettings passes reads and writes on to two keys of one store and, after each
 * write, lets the hook know if values are still waiting. FileWallpaperList reads its settings
 * through a StoreSettings, turns list results into optionals and receives the list functions'
 * errors itself, to pass them on as translated notices.
 */
#include "engine/core/store_adapters.h"

#include <cstdio>

namespace kestrine::engine {

// The desktop key is derived from settings_, so settings_ has to stay declared before desktop_ in
// the class.
StoreSettings::StoreSettings(std::filesystem::path storeFile)
    : settings_(std::move(storeFile)),
      desktop_(settings_.AtKey(std::string(schema::kDesktopKey),
                               EngineSettings::KeyCreation::OnWrite)) {}

// Operations may nest, and only the outermost one takes the connection hold. Begin, begin, end,
// end counts 1, 2, 1, 0, and the hold is dropped at the last step.
void StoreSettings::beginOperation() {
    if (operations_++ == 0) connection_.emplace(settings_.HoldConnection());
}

// An end without a matching begin is ignored, so the count can't go below zero and upset the next
// operation.
void StoreSettings::endOperation() {
    if (operations_ > 0 && --operations_ == 0) connection_.reset();
}

// Asking settings_ is enough after a desktop write too, because both keys share the kept values.
// The hook can run again on each later write while values are still waiting.
void StoreSettings::noteKept() {
    if (onKept_ && settings_.HasKeptValues()) onKept_();
}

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
    noteKept();
}
void StoreSettings::writeInteger(std::string_view name, int32_t value) {
    settings_.WriteInteger(name, value);
    noteKept();
}
void StoreSettings::addToInteger(std::string_view name, int32_t delta) {
    settings_.AddToInteger(name, delta);
    noteKept();
}
void StoreSettings::addToNumberText(std::string_view name, int64_t delta) {
    settings_.AddToNumberText(name, delta);
    noteKept();
}

void StoreSettings::writeDesktopString(std::string_view name, std::string_view value) {
    desktop_.WriteString(name, value);
    noteKept();
}
void StoreSettings::writeDesktopInteger(std::string_view name, int32_t value) {
    desktop_.WriteInteger(name, value);
    noteKept();
}

// Settings and texts are held by reference, so both must outlive this object.
FileWallpaperList::FileWallpaperList(const StoreSettings& settings, const Texts& texts,
                                     std::filesystem::path listFolder, std::string logonName,
                                     Notify notify)
    : settings_(settings),
      texts_(texts),
      listFolder_(std::move(listFolder)),
      logonName_(std::move(logonName)),
      notify_(std::move(notify)) {}

std::optional<int32_t> FileWallpaperList::stepIndex(ChangeDirection direction) {
    // The cast keeps only the number, so both direction enums must number their values alike.
    // Passing *this brings errors back through ListError.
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
    // Only a text with an argument goes through format; a plain one is taken as it stands.
    std::string text = argument ? texts_.format(textKey, {*argument}) : texts_.text(textKey);
    notify_(texts_.text(titleKey), text, IconKind::Error);
}

}  // namespace kestrine::engine
