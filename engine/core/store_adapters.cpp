/*
 * Connects the engine's settings and wallpaper list interfaces to the shared store and the list
 * files on disk. StoreSettings forwards reads and writes, and after each write checks whether
 * values were kept back. FileWallpaperList loads the list afresh for every change, works out the
 * next position, stores it as the new index and only then looks for the picture. A change that
 * cannot go on ends with an outcome, and problems with the list or a picture reach the user
 * through ListError.
 */
#include "engine/core/store_adapters.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <utility>

namespace kestrine::engine {

// desktop_ is derived from settings_, so settings_ must stay declared before it in the class:
// members are built in declaration order.
StoreSettings::StoreSettings(std::filesystem::path storeFile)
    : settings_(std::move(storeFile)),
      desktop_(settings_.AtKey(std::string(schema::kDesktopKey),
                               EngineSettings::KeyCreation::OnWrite)) {}

// Operations may nest, and only the outermost one takes the connection. Begin, begin, end, end
// holds it from the first begin to the last end.
void StoreSettings::beginOperation() {
    if (operations_++ == 0) connection_.emplace(settings_.HoldConnection());
}

// An end without a matching begin is ignored, so the count never drops below zero and a later
// begin still takes the connection.
void StoreSettings::endOperation() {
    if (operations_ > 0 && --operations_ == 0) connection_.reset();
}

// Every write method ends here. The hook runs after each write for as long as values are waiting,
// not only after the first, so it has to bear repeated calls.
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

// Gathers what a change needs. When `end` is set the caller must return that outcome at once, as
// the remaining fields are not filled in.
FileWallpaperList::Loaded FileWallpaperList::load() {
    using Outcome = Pick::Outcome;
    const EngineSettings& store = settings_.engineSettings();
    Loaded list;
    // The count of unanswered reads is taken before the three reads and compared after them.
    // Without that, a fallback value from a busy store could pass for a real "Count" of 0, and the
    // index would be reset and the list reported empty.
    const uint64_t unanswered = store.UnansweredReads();
    list.index = store.Read(schema::kIndex);
    const int32_t count = store.Read(schema::kCount);
    list.changeType = settings_.read(kChangeTypeChoice);
    if (store.UnansweredReads() != unanswered) {
        list.end = Outcome::StoreBusy;
        return list;
    }
    // A negative count is as empty as 0; stepping on it would yield negative positions.
    if (count <= 0) {
        store.WriteInteger(schema::kIndex.name, 0);
        ListError(kChangeWallErrorKey, kEmptyFileListKey, std::nullopt);
        list.end = Outcome::EmptyList;
        return list;
    }

    const ListFileContent content =
        ReadListFile(ListFilePath(listFolder_, logonName_, list.changeType == kChangeTypeRandom));
    // Only a failed read counts as unreadable. In any other state without content the lines stay
    // empty, and pictureAt then finds no entry and reports nothing.
    list.unreadable = content.state == ListFileContent::State::Failed;
    if (content.state == ListFileContent::State::Read) {
        // A list too large to split in memory is treated like a file that could not be read, so
        // the change ends with a message instead of an exception.
        try {
            list.lines = SplitListLines(content.bytes);
        } catch (const std::bad_alloc&) {
            list.unreadable = true;
        }
    }
    // A save cut short leaves "Count" above the lines it wrote: the lines there are
    // the list, and the position wraps within them.
    list.entries = !list.lines.empty() && list.lines.size() < std::size_t(count)
                       ? int32_t(list.lines.size())
                       : count;
    // Count 10 with 7 lines gives 7 entries, and Count 5 with 7 lines gives 5. With no lines at
    // all Count itself is used, so the position can still advance.
    return list;
}

std::optional<std::string> FileWallpaperList::pictureAt(std::vector<std::string>& lines,
                                                        int32_t position) {
    // An absent or empty file has no entry to show.
    if (position < 0 || std::size_t(position) >= lines.size()) return std::nullopt;
    // The entry is returned as a copy, which leaves `lines` whole should a set name the same
    // position twice. stat follows links, so a link to a regular file passes, while a folder is
    // reported as not existing.
    std::string& entry = lines[std::size_t(position)];
    struct stat info {};
    if (!entry.empty() && ::stat(entry.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return entry;
    ListError(kChangeWallErrorKey, kFileNotExistsKey, entry);
    return std::nullopt;
}

WallpaperList::Pick FileWallpaperList::pick(ChangeDirection direction) {
    using Outcome = Pick::Outcome;
    Loaded list = load();
    if (list.end) return {*list.end, {}};
    const int32_t next = NextListPosition(list.index, list.entries, list.changeType,
                                          static_cast<kestrine::ChangeDirection>(direction));
    // The position is stored before the picture is checked. A missing file therefore does not hold
    // the list in place: the next change starts from here.
    settings_.engineSettings().WriteInteger(schema::kIndex.name, next);
    if (list.unreadable) {
        ListError(kChangeWallErrorKey, kUnableToLoadFileListKey, std::nullopt);
        return {Outcome::NoPicture, {}};
    }
    std::optional<std::string> picture = pictureAt(list.lines, next);
    if (!picture) return {Outcome::NoPicture, {}};
    return {Outcome::Picture, std::move(*picture)};
}

WallpaperList::SetPick FileWallpaperList::pickSet(
    ChangeDirection direction, const std::vector<Shape>& monitors, bool matchShape,
    const std::function<std::optional<Shape>(const std::string&)>& shapeOf) {
    using Outcome = Pick::Outcome;
    Loaded list = load();
    if (list.end) return {*list.end, {}};
    // The callback answers nullopt for a position without a line, so shapeOf is called only with
    // real entries.
    const PictureSet set = ChoosePictureSet(
        {list.index, list.entries, list.changeType, direction}, monitors, matchShape,
        [&](int32_t position) -> std::optional<Shape> {
            if (list.unreadable || position < 0 || std::size_t(position) >= list.lines.size()) {
                return std::nullopt;
            }
            return shapeOf(list.lines[std::size_t(position)]);
        });
    settings_.engineSettings().WriteInteger(schema::kIndex.name, set.index);
    if (list.unreadable) {
        ListError(kChangeWallErrorKey, kUnableToLoadFileListKey, std::nullopt);
        return {Outcome::NoPicture, {}};
    }
    SetPick picked{Outcome::Picture, {}};
    // A set is all or nothing: the first position without a picture ends it, and the paths already
    // collected are dropped.
    for (int32_t position : set.positions) {
        std::optional<std::string> picture = pictureAt(list.lines, position);
        if (!picture) return {Outcome::NoPicture, {}};
        picked.paths.push_back(std::move(*picture));
    }
    return picked;
}

// `*this` goes along as the notifier, so errors found while resolving reach the user through
// ListError as well.
std::optional<std::string> FileWallpaperList::resolve(int32_t index) {
    ListEntry entry =
        ResolveListEntry(settings_.engineSettings(), listFolder_, logonName_, index, *this);
    if (!entry.ok) return std::nullopt;
    return entry.path;
}

void FileWallpaperList::ListError(std::string_view titleKey, std::string_view textKey,
                                  const std::optional<std::string>& argument) {
    // Only a text with an argument goes through format; the others are taken as they stand.
    std::string text = argument ? texts_.format(textKey, {*argument}) : texts_.text(textKey);
    notify_(texts_.text(titleKey), text, IconKind::Error);
}

}  // namespace kestrine::engine
