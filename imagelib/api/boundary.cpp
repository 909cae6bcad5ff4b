/*
 * Keeps each thread's last error in two fixed character arrays that are cleared, overwritten and
 * read in place. The pointers handed out stay the same, while the text behind them changes.
 */
#include "api/boundary.h"

#include <algorithm>
#include <cstring>

namespace rastrel::api {
namespace {

// Plain arrays: nothing to construct or destroy per thread, nothing to allocate.
thread_local char tlsClass[64];
thread_local char tlsMessage[1024];

void CopyTruncated(char* dest, std::size_t capacity, std::string_view text) noexcept {
    // One byte is held back for the terminator, so a 70-character class name keeps 63 characters.
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

}  // namespace

void ClearLastError() noexcept {
    tlsClass[0] = '\0';
    tlsMessage[0] = '\0';
}

void RecordError(std::string_view className, std::string_view message) noexcept {
    CopyTruncated(tlsClass, sizeof tlsClass, className);
    CopyTruncated(tlsMessage, sizeof tlsMessage, message);
}

const char* LastErrorClass() noexcept {
    return tlsClass;
}
const char* LastErrorMessage() noexcept {
    return tlsMessage;
}

}  // namespace rastrel::api
