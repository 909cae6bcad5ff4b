#include "settings/services/preview_loader.h"

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <utility>

namespace kestrine::settings {
namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14 and later; older kernels refuse it
#endif

}  // namespace

PixelBuffer::PixelBuffer(std::size_t pixels) : bytes_(pixels * sizeof(std::uint32_t)) {
    if (pixels > SIZE_MAX / sizeof(std::uint32_t)) throw std::bad_alloc();
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, bytes_, kPopulateWrite);
    data_ = static_cast<std::uint32_t*>(p);
}

PixelBuffer::~PixelBuffer() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        PixelBuffer gone(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

PixelBuffer PixelPool::Take(std::size_t pixels) {
    {
        std::lock_guard lock(mutex_);
        const std::size_t spare = spare_.Capacity();
        if (spare >= pixels && spare / 4 <= pixels) return std::move(spare_);
    }
    return PixelBuffer(pixels);
}

void PixelPool::Give(PixelBuffer buffer) {
    if (buffer.Capacity() > kLargestSpare) return;
    std::lock_guard lock(mutex_);
    if (buffer.Capacity() > spare_.Capacity()) std::swap(buffer, spare_);
    // The smaller of the two is released with `buffer`, after the lock.
}

LoadedPicture LoadPreviewPicture(const std::string& fullName) {
    BitmapHandle keep = nullptr;
    LoadedPicture picture = LoadPreviewPicture(fullName, keep);
    FreeBitmap(keep);
    return picture;
}

LoadedPicture LoadPreviewPicture(const std::string& fullName, BitmapHandle& keep, PixelPool* pool) {
    LoadedPicture result;
    keep = nullptr;
    BitmapHandle bitmap = nullptr;
    auto failed = [&result] {
        result.outcome = LoadedPicture::Outcome::Failed;
        result.errorClass = GetLastErrorClass();
        result.errorMessage = GetLastErrorMessage();
        return std::move(result);
    };
    if (LoadImage(fullName.c_str(), &bitmap) == 0) {
        // False without an error is the library saying it has no reader for the file.
        if (*GetLastErrorClass() == '\0') return result;
        return failed();
    }
    if (bitmap == nullptr) return result;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 0;
    if (GetBitmapInfo(bitmap, &width, &height, &bits) == 0 || width <= 0 || height <= 0) {
        LoadedPicture error = failed();
        FreeBitmap(bitmap);
        return error;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        result.pixels = pool != nullptr ? pool->Take(count) : PixelBuffer(count);
    } catch (const std::bad_alloc&) {
        FreeBitmap(bitmap);
        result.outcome = LoadedPicture::Outcome::Failed;
        result.errorClass = "EOutOfMemory";
        result.errorMessage = "Out of memory";
        return result;
    }
    if (CopyBitmapPixels(bitmap, result.pixels.data(), width * 4) == 0) {
        result.pixels = PixelBuffer();
        LoadedPicture error = failed();
        FreeBitmap(bitmap);
        return error;
    }
    keep = bitmap;
    result.outcome = LoadedPicture::Outcome::Picture;
    result.width = width;
    result.height = height;
    return result;
}

PreviewLoader::PreviewLoader(Deliver deliver) : deliver_(std::move(deliver)) {
    thread_ = std::thread([this] { Run(); });
}

PreviewLoader::~PreviewLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t PreviewLoader::Request(std::string fullName) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(fullName);
        generation = ++latest_;
    }
    wake_.notify_one();
    return generation;
}

std::uint64_t PreviewLoader::Drop() {
    std::lock_guard lock(mutex_);
    pending_.reset();
    return ++latest_;
}

std::uint64_t PreviewLoader::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void PreviewLoader::Run() {
    while (true) {
        std::string name;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) return;
            name = std::move(*pending_);
            pending_.reset();
            generation = latest_;
        }
        BitmapHandle keep = nullptr;
        LoadedPicture picture = LoadPreviewPicture(name, keep, pool_.get());
        picture.generation = generation;
        bool current = false;
        {
            std::lock_guard lock(mutex_);
            current = !stopping_ && generation == latest_;
        }
        if (current) deliver_(std::move(picture));
        FreeBitmap(keep);
    }
}

}  // namespace kestrine::settings
