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

#include "rastrel.h"
#include "settings/services/exception_info.h"

namespace kestrine::settings {

// Pixel memory of one decoded picture: mapped and faulted in with one call, since a fault
// per page (tens of thousands for a large photo) took longer than the copy itself.
class PixelBuffer {
  public:
    PixelBuffer() = default;
    explicit PixelBuffer(std::size_t pixels);
    ~PixelBuffer();
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    std::uint32_t* data() const { return data_; }
    std::size_t Capacity() const { return bytes_ / sizeof(std::uint32_t); }
    explicit operator bool() const { return data_ != nullptr; }
    std::uint32_t operator[](std::size_t i) const { return data_[i]; }

  private:
    std::uint32_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// One spare buffer for the next picture, from the one shown before: memory faulted in
// anew cost a third of the time the library took to decode a 24 MP photo. Shared by the
// loader's thread and the window's, which gives a buffer back when it drops a picture.
class PixelPool {
  public:
    // The spare when it holds enough and not far too much, else a new buffer.
    PixelBuffer Take(std::size_t pixels);
    // Kept when larger than the spare (up to a limit); the other one is released.
    void Give(PixelBuffer buffer);

    static constexpr std::size_t kLargestSpare = std::size_t{64} << 20;  // pixels

  private:
    std::mutex mutex_;
    PixelBuffer spare_;
};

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
    PixelBuffer pixels;
    std::string errorClass;
    std::string errorMessage;
};

// One picture through the library: LoadImage, then its pixels copied out and the
// library's bitmap released.
LoadedPicture LoadPreviewPicture(const std::string& fullName);
// The same, leaving the library's bitmap for the caller to release (with FreeBitmap) once
// the picture is on its way: releasing it takes a while for a large picture.
// Its pixels come from `pool` when one is given.
LoadedPicture LoadPreviewPicture(const std::string& fullName, BitmapHandle& keep,
                                 PixelPool* pool = nullptr);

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
    // Where a dropped picture's buffer goes back to.
    const std::shared_ptr<PixelPool>& Pool() const { return pool_; }

  private:
    void Run();

    Deliver deliver_;
    std::shared_ptr<PixelPool> pool_ = std::make_shared<PixelPool>();
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    std::uint64_t latest_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrine::settings
