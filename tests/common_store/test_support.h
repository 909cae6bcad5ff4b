// Real folders, real tools and real processes for the tests of the shared code.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes `bytes` as the file `name` in the folder; gives back its path.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) const;

  private:
    std::filesystem::path path_;
};

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output
};
// Runs a program found on PATH with an argument vector (no shell).
ToolResult RunTool(const std::vector<std::string>& argv);

// Runs SQL on `database` with the sqlite3 command-line tool; fails the test on error.
std::string Sqlite(const std::filesystem::path& database, const std::string& sql);

// Runs `body` in a child process that has no root rights (uid/gid 65534 when the
// tests run as root), so file permissions apply. `body` returns "" for success or
// a failure message, which comes back here.
std::string RunUnprivileged(const std::function<std::string()>& body);
// Lets the unprivileged user into `folder` and the folders leading to it.
void OpenToEveryone(const std::filesystem::path& folder);

// Another process with a transaction open on `database`, as a backup tool or an
// sqlite3 session holds it: it runs `sql` (say "BEGIN EXCLUSIVE; UPDATE ...")
// and keeps the transaction until Release() commits it or the holder is destroyed.
class StoreHolder {
  public:
    StoreHolder(const std::filesystem::path& database, const std::string& sql);
    ~StoreHolder();
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;
    // "" once the transaction is open, else what went wrong.
    const std::string& Error() const { return error_; }
    // Commits and waits for the process to end; true when the commit went through.
    bool Release();

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    std::string error_;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kestrine::testing
