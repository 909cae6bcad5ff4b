#include "settings/services/preview_loader.h"

#include <cstddef>

#include "rastrel.h"

namespace kestrine::settings {

LoadedPicture LoadPreviewPicture(const std::string& fullName) {
    LoadedPicture result;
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
    result.pixels = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (CopyBitmapPixels(bitmap, result.pixels.get(), width * 4) == 0) {
        result.pixels.reset();
        LoadedPicture error = failed();
        FreeBitmap(bitmap);
        return error;
    }
    FreeBitmap(bitmap);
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
        LoadedPicture picture = LoadPreviewPicture(name);
        picture.generation = generation;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (generation != latest_) continue;
        }
        deliver_(std::move(picture));
    }
}

}  // namespace kestrine::settings
