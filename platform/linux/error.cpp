#include "platform/error.h"

#include <cstring>

namespace kestrine::platform {

void ThrowSystemError(const std::string& what, int errnum) {
    throw PlatformError(what + ": " + std::strerror(errnum));
}

}  // namespace kestrine::platform
