// The C boundary: every export runs its body through Guard, so no exception
// leaves the library, the calling thread's last error is cleared on entry and
// set on failure, and a failed call returns its false value.
#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "core/bitmap.h"
#include "core/errors.h"
#include "rastrel.h"

// What a BitmapHandle points to.
struct RastrelBitmap {
    rastrel::Bitmap picture;
};

namespace rastrel::api {

void ClearLastError() noexcept;
// Keeps class name and message for GetLastErrorClass/-Message (truncated to
// fixed buffers, so recording never allocates).
void RecordError(std::string_view className, std::string_view message) noexcept;
const char* LastErrorClass() noexcept;
const char* LastErrorMessage() noexcept;

// Bodies write their out-parameters only once nothing can throw any more, so a
// failed call never leaves a handle behind.
template <class Result, class Body>
Result Guard(Result failed, Body&& body) noexcept {
    ClearLastError();
    try {
        return body();
    } catch (const Error& e) {
        RecordError(e.className(), e.what());
    } catch (const std::bad_alloc&) {
        RecordError("EOutOfMemory", "Out of memory");
    } catch (const std::exception& e) {
        RecordError("Exception", e.what());
    } catch (...) {
        RecordError("Exception", "Unknown error");
    }
    return failed;
}

// A null pointer where the caller must pass one ("EInvalidArgument").
class ArgumentError : public Error {
  public:
    explicit ArgumentError(const std::string& what) : Error("EInvalidArgument", what) {}
};

// Wraps a picture into a new handle owned by the caller.
inline BitmapHandle NewHandle(Bitmap&& picture) {
    return new RastrelBitmap{std::move(picture)};
}
inline void DeleteHandle(BitmapHandle handle) noexcept {
    delete handle;
}

inline constexpr RastrelBool8 kTrue8 = 1;
inline constexpr RastrelBool8 kFalse8 = 0;
inline constexpr RastrelBool32 kTrue32 = -1;
inline constexpr RastrelBool32 kFalse32 = 0;

}  // namespace rastrel::api
