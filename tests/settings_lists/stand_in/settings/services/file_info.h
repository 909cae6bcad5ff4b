// Stand-in for the row record until the settings program's own lands.
#pragma once

#include <cstdint>
#include <string>

namespace kestrine {

struct TFileInfo {
    bool examined = false;
    bool exists = false;
    std::string fileName;
    std::string path;
    std::int32_t imageIndex = 0;
    std::int32_t size = -1;
    std::int64_t realSize = -1;
};

}  // namespace kestrine
