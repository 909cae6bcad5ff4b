// The one error type of the platform layer: its message names the file or
// object and the system's reason, ready to be shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrine::platform {

class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "<what>: <strerror(errnum)>"
[[noreturn]] void ThrowSystemError(const std::string& what, int errnum);

}  // namespace kestrine::platform
