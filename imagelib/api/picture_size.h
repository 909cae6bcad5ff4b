// A picture file's size as it would be decoded, read from its header where the
// format keeps it there, so that choosing among many pictures costs no decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/registry.h"

namespace rastrel {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// How much of a file's start HeaderPictureSize is given.
inline constexpr std::size_t kPictureHeadBytes = std::size_t{256} * 1024;

// The size the header of `head` (a file's first bytes) gives for a reader, as
// seen (a JPEG's EXIF orientation applied); nullopt when the header does not
// tell within `head`, or the format keeps no size there. Never reads past it.
std::optional<PictureSize> HeaderPictureSize(ReaderKind kind, std::span<const std::uint8_t> head);

// The file's picture size: from its header, else by decoding it. Errors
// propagate as LoadPicture's; nullopt when no reader is bound to the extension.
std::optional<PictureSize> FilePictureSize(const std::string& fileName);

}  // namespace rastrel
