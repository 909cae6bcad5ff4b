// Decodes the preview's pictures on a thread of its own, so a large picture never
// holds up the list. Only the latest request counts: one asked for meanwhile replaces
// a waiting one, and a result that is no longer the latest is never delivered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "settings/services/exception_info.h"

namespace kestrine::settings {

struct LoadedPicture {
    enum class Outcome {
        Picture,   // pixels hold the picture
        NoReader,  // the library has no reader for the extension (or read an empty picture)
        Failed,    // the library raised an error: errorClass and errorMessage say which
    };
    std::uint64_t generation = 0;
    Outcome outcome = Outcome::NoReader;
    int width = 0;
    int height = 0;
    // width x height 32-bit blue-green-red-alpha pixels, rows without padding.
    std::unique_ptr<std::uint32_t[]> pixels;
    std::string errorClass;
    std::string errorMessage;
};

// One picture through the library: LoadImage, then its pixels copied out and the
// library's bitmap released.
LoadedPicture LoadPreviewPicture(const std::string& fullName);

class PreviewLoader {
  public:
    // Runs on the loader's thread; hands the result over to the window's.
    using Deliver = std::function<void(LoadedPicture)>;
    explicit PreviewLoader(Deliver deliver);
    ~PreviewLoader();
    PreviewLoader(const PreviewLoader&) = delete;
    PreviewLoader& operator=(const PreviewLoader&) = delete;

    // Returns the request's generation; every request supersedes the earlier ones.
    std::uint64_t Request(std::string fullName);
    // Supersedes every request without a new one (an emptied preview).
    std::uint64_t Drop();
    std::uint64_t Latest() const;

  private:
    void Run();

    Deliver deliver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    std::uint64_t latest_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrine::settings
