// Feeds arbitrary bytes to every header size reader: none may read past them
// or throw, and a size it gives is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "api/picture_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using rastrel::ReaderKind;
    for (ReaderKind kind :
         {ReaderKind::Jpeg, ReaderKind::Png, ReaderKind::Gif, ReaderKind::Bmp, ReaderKind::Tiff,
          ReaderKind::Webp, ReaderKind::Pcx, ReaderKind::Psd, ReaderKind::Sgi}) {
        const auto found = rastrel::HeaderPictureSize(kind, {data, size});
        if (found && (found->width == 0 || found->height == 0)) std::abort();
    }
    return 0;
}
