// A private folder for one test, removed with everything in it afterwards, and the
// whole of a file the test's engine wrote.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

// Empty when the file cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kestrine::engine::test
