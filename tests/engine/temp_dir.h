// A private folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kestrine::engine::test {

class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/kestrine-engine-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

}  // namespace kestrine::engine::test
