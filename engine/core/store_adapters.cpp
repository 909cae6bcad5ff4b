#include "engine/core/store_adapters.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <utility>

namespace kestrine::engine {

StoreSettings::StoreSettings(std::filesystem::path storeFile)
    : settings_(std::move(storeFile)),
      desktop_(settings_.AtKey(std::string(schema::kDesktopKey),
                               EngineSettings::KeyCreation::OnWrite)) {}

void StoreSettings::beginOperation() {
    if (operations_++ == 0) connection_.emplace(settings_.HoldConnection());
}

void StoreSettings::endOperation() {
    if (operations_ > 0 && --operations_ == 0) connection_.reset();
}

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

FileWallpaperList::FileWallpaperList(StoreSettings& settings, const Texts& texts,
                                     std::filesystem::path listFolder, std::string logonName,
                                     Notify notify)
    : settings_(settings),
      texts_(texts),
      listFolder_(std::move(listFolder)),
      logonName_(std::move(logonName)),
      notify_(std::move(notify)) {}

WallpaperList::Pick FileWallpaperList::pick(ChangeDirection direction) {
    using Outcome = Pick::Outcome;
    const EngineSettings& store = settings_.engineSettings();
    const uint64_t unanswered = store.UnansweredReads();
    const int32_t index = store.Read(schema::kIndex);
    const int32_t count = store.Read(schema::kCount);
    const int32_t changeType = settings_.read(kChangeTypeChoice);
    if (store.UnansweredReads() != unanswered) return {Outcome::StoreBusy, {}};
    // A negative count is as empty as 0; stepping on it would yield negative positions.
    if (count <= 0) {
        store.WriteInteger(schema::kIndex.name, 0);
        ListError(kChangeWallErrorKey, kEmptyFileListKey, std::nullopt);
        return {Outcome::EmptyList, {}};
    }

    const ListFileContent content =
        ReadListFile(ListFilePath(listFolder_, logonName_, changeType == kChangeTypeRandom));
    bool unreadable = content.state == ListFileContent::State::Failed;
    std::vector<std::string> lines;
    if (content.state == ListFileContent::State::Read) {
        try {
            lines = SplitListLines(content.bytes);
        } catch (const std::bad_alloc&) {
            unreadable = true;
        }
    }
    // A save cut short leaves "Count" above the lines it wrote: the lines there are
    // the list, and the position wraps within them.
    const int32_t entries =
        !lines.empty() && lines.size() < std::size_t(count) ? int32_t(lines.size()) : count;
    const int32_t next = NextListPosition(index, entries, changeType,
                                          static_cast<kestrine::ChangeDirection>(direction));
    store.WriteInteger(schema::kIndex.name, next);
    if (unreadable) {
        ListError(kChangeWallErrorKey, kUnableToLoadFileListKey, std::nullopt);
        return {Outcome::NoPicture, {}};
    }
    // An absent or empty file has no entry to show.
    if (std::size_t(next) >= lines.size()) return {Outcome::NoPicture, {}};
    std::string& entry = lines[std::size_t(next)];
    struct stat info {};
    if (!entry.empty() && ::stat(entry.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return {Outcome::Picture, std::move(entry)};
    ListError(kChangeWallErrorKey, kFileNotExistsKey, entry);
    return {Outcome::NoPicture, {}};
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
