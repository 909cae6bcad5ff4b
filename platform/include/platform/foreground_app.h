// The executable of the application whose window is in front.
#pragma once

#include <memory>
#include <string>

namespace kestrine::platform {

class ForegroundApplication {
  public:
    virtual ~ForegroundApplication() = default;
    // Full path of the main executable of the process owning the active
    // window; empty when any step of finding it fails.
    virtual std::string path() = 0;
};

std::unique_ptr<ForegroundApplication> makeForegroundApplication();

}  // namespace kestrine::platform
