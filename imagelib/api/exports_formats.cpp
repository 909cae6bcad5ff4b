// GetFormatCount, GetFormatInfo, LoadImage and the bitmap accessors.
#include <cstring>

#include "api/boundary.h"
#include "api/load.h"
#include "api/registry.h"
#include "core/checked.h"
#include "rastrel.h"

using rastrel::api::Guard;
using rastrel::api::kFalse8;
using rastrel::api::kTrue8;

extern "C" {

// Clears the error itself, since it does not run through Guard and has no failure value to return.
int32_t GetFormatCount(void) {
    rastrel::api::ClearLastError();
    return static_cast<int32_t>(rastrel::FormatTable().size());
}

// Either text pointer may be null to skip that text. Index -1 becomes 4294967295 and fails the
// same test as 44, the first index past the table; both give false with no error recorded.
RastrelBool8 GetFormatInfo(int32_t index, char* extension, char* description) {
    return Guard(kFalse8, [&] {
        const auto table = rastrel::FormatTable();
        // Unsigned, so every negative index is out of range as well.
        const auto i = static_cast<uint32_t>(index);
        if (i >= table.size()) return kFalse8;
        // Callers supply at least 6 and 32 bytes, enough for every row.
        if (extension != nullptr) std::strcpy(extension, table[i].extension);
        // The longest descriptions have 31 characters, which with the terminator fill the 32 bytes
        // exactly. A longer text in the table would overrun callers' buffers.
        if (description != nullptr) std::strcpy(description, table[i].description);
        return kTrue8;
    });
}

// An extension without a reader gives false with an empty last error, while a file that cannot be
// read or decoded gives false with the error recorded. An empty picture counts as success and
// yields a null handle.
RastrelBool8 LoadImage(const char* fileName, BitmapHandle* bitmap) {
    return Guard(kFalse8, [&] {
        if (fileName == nullptr) throw rastrel::api::ArgumentError("No file name given");
        if (bitmap == nullptr) throw rastrel::api::ArgumentError("No place for the bitmap given");
        std::optional<rastrel::Bitmap> picture = rastrel::LoadPicture(fileName);
        if (!picture) return kFalse8;
        *bitmap = picture->empty() ? nullptr : rastrel::api::NewHandle(std::move(*picture));
        return kTrue8;
    });
}

// A null handle is fine here, as delete ignores it.
void FreeBitmap(BitmapHandle bitmap) {
    rastrel::api::ClearLastError();
    rastrel::api::DeleteHandle(bitmap);
}

// Each output pointer may be null when the caller does not want that value. The depth is that of
// the stored format, not of the 32-bit pixels the copy functions deliver.
RastrelBool8 GetBitmapInfo(BitmapHandle bitmap, int32_t* width, int32_t* height,
                           int32_t* bitsPerPixel) {
    return Guard(kFalse8, [&] {
        if (bitmap == nullptr) throw rastrel::api::ArgumentError("No bitmap given");
        const rastrel::Bitmap& p = bitmap->picture;
        if (width != nullptr) *width = static_cast<int32_t>(p.width());
        if (height != nullptr) *height = static_cast<int32_t>(p.height());
        if (bitsPerPixel != nullptr) *bitsPerPixel = rastrel::BitsPerPixel(p.format());
        return kTrue8;
    });
}

// The caller's buffer needs room for height rows at the given stride, which this function cannot
// check.
RastrelBool8 CopyBitmapPixels(BitmapHandle bitmap, void* dest, int32_t stride) {
    return Guard(kFalse8, [&] {
        if (bitmap == nullptr) throw rastrel::api::ArgumentError("No bitmap given");
        if (dest == nullptr) throw rastrel::api::ArgumentError("No destination given");
        const rastrel::Bitmap& p = bitmap->picture;
        const auto rowBytes = rastrel::MulOrThrow(p.width(), 4, "bitmap");
        // The sign is tested first, since -1 cast to size_t would become a huge value and pass as
        // wide enough. For 100 pixels the smallest accepted stride is 400.
        if (stride < 0 || static_cast<std::size_t>(stride) < rowBytes) {
            throw rastrel::api::ArgumentError("Stride is smaller than a row of the bitmap");
        }
        rastrel::CopyToBgra32(p, static_cast<std::uint8_t*>(dest),
                              static_cast<std::size_t>(stride));
        return kTrue8;
    });
}

RastrelBool8 CopyBitmapRows(BitmapHandle bitmap, int32_t firstRow, int32_t rowCount, void* dest,
                            int32_t stride) {
    return Guard(kFalse8, [&] {
        if (bitmap == nullptr) throw rastrel::api::ArgumentError("No bitmap given");
        if (dest == nullptr) throw rastrel::api::ArgumentError("No destination given");
        const rastrel::Bitmap& p = bitmap->picture;
        const auto rowBytes = rastrel::MulOrThrow(p.width(), 4, "bitmap");
        if (stride < 0 || static_cast<std::size_t>(stride) < rowBytes) {
            throw rastrel::api::ArgumentError("Stride is smaller than a row of the bitmap");
        }
        // The sum is formed in 64 bits so that two large int32 values cannot overflow. With 10
        // rows, first 8 and count 3 give 11 and are refused; first 10 and count 0 pass as an empty
        // range.
        if (firstRow < 0 || rowCount < 0 ||
            std::int64_t{firstRow} + rowCount > std::int64_t{p.height()}) {
            throw rastrel::api::ArgumentError("Rows outside the bitmap");
        }
        rastrel::CopyToBgra32(p, static_cast<std::uint32_t>(firstRow),
                              static_cast<std::uint32_t>(rowCount),
                              static_cast<std::uint8_t*>(dest), static_cast<std::size_t>(stride));
        return kTrue8;
    });
}

// Reads without Guard, which would clear the very text being asked for. The next call that clears
// or records an error on this thread changes the text behind the pointer.
const char* GetLastErrorClass(void) {
    return rastrel::api::LastErrorClass();
}
const char* GetLastErrorMessage(void) {
    return rastrel::api::LastErrorMessage();
}

}  // extern "C"
