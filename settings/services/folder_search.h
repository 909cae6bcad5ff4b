// The folder search of the add-folder command: its stored options, the image types
// to take, and the depth-first walk itself, which runs off the event loop with a
// progress the window can show and a cancel that keeps what was found.
//
// File attributes on this platform: read-only = the user cannot write the file,
// hidden = its own name starts with ".", archive = every regular file, system = not
// a regular file (devices, sockets, FIFOs). Folders are never results, whatever
// their attributes; a folder reached twice (a link loop) is listed once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "settings/services/dialog_settings.h"
#include "settings/services/format_table.h"

namespace kestrine::settings {

// The options are TSearchOptions, stored under "SearchOptions" (dialog_settings.h).

// Row i is checked when the text reaches it and its character is not "0"; rows beyond
// a shorter text start unchecked.
std::vector<bool> CheckedImageTypes(std::string_view flags, std::size_t typeCount);
std::string ImageTypeFlags(const std::vector<bool>& checked);

// The extensions of the checked types, each once, letter case ignored.
class WantedExtensions {
  public:
    WantedExtensions() = default;
    WantedExtensions(const std::vector<ImageFormat>& formats, const std::vector<bool>& checked);
    void Add(std::string_view extension);
    bool Contains(std::string_view extension) const;
    const std::vector<std::string>& Extensions() const { return sorted_; }

  private:
    std::vector<std::string> sorted_;
};

// What a running search tells the window, read from any thread.
class SearchProgress {
  public:
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    std::size_t Found() const { return found_.load(std::memory_order_relaxed); }
    std::string Folder() const;

    // Files passed over because their full name holds CR or LF, which no list line can.
    std::size_t LeftOut() const { return leftOut_.load(std::memory_order_relaxed); }

    void EnterFolder(const std::string& folder);
    void CountFound() { found_.fetch_add(1, std::memory_order_relaxed); }
    void CountLeftOut() { leftOut_.fetch_add(1, std::memory_order_relaxed); }

  private:
    std::atomic<bool> cancelled_{false};
    std::atomic<std::size_t> found_{0};
    std::atomic<std::size_t> leftOut_{0};
    mutable std::mutex mutex_;
    std::string folder_;
};

// Full names of the files taken, depth first in the order the file system lists each
// folder, a subfolder's files where the subfolder was met. A missing folder gives
// none; folders that cannot be listed are passed over, and so are names holding CR or
// LF (counted in the progress). After a cancel, what was found until then.
std::vector<std::string> SearchFolder(std::string_view folder, const WantedExtensions& wanted,
                                      const TSearchOptions& options,
                                      SearchProgress* progress = nullptr);

// One search on a thread of its own.
class FolderSearchJob {
  public:
    // `finished` runs on the search's thread once the walk is over.
    FolderSearchJob(std::string folder, WantedExtensions wanted, TSearchOptions options,
                    std::function<void()> finished = {});
    ~FolderSearchJob();
    FolderSearchJob(const FolderSearchJob&) = delete;
    FolderSearchJob& operator=(const FolderSearchJob&) = delete;

    SearchProgress& Progress() { return progress_; }
    bool Finished() const { return finished_.load(); }
    // Waits for the end of the walk and hands over its result.
    std::vector<std::string> TakeResult();

  private:
    SearchProgress progress_;
    std::atomic<bool> finished_{false};
    std::vector<std::string> result_;
    std::thread thread_;
};

}  // namespace kestrine::settings
