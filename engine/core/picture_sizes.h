// Picture sizes for choosing which picture suits a monitor, asked of the image
// library and kept per file as long as its size and modification time stay.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/picture_set.h"

namespace kestrine::engine {

class PictureSizes {
  public:
    explicit PictureSizes(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}
    ~PictureSizes() { release(); }
    PictureSizes(const PictureSizes&) = delete;
    PictureSizes& operator=(const PictureSizes&) = delete;

    // nullopt when the file or the library cannot tell.
    std::optional<Shape> shape(const std::string& path);
    // Lets the library go once a change has asked what it needed.
    void release();

  private:
    struct Known {
        int64_t bytes = 0;
        int64_t modified = 0;  // nanoseconds
        std::optional<Shape> shape;
    };
    std::string libraryPath_;
    void* library_ = nullptr;
    bool triedLibrary_ = false;
    std::map<std::string, Known> known_;
};

}  // namespace kestrine::engine
