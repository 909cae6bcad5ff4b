/*
 * Gives tests temporary folders, child processes and raw file access on top of POSIX calls. The
 * process helpers share one shape: make a pipe, start a child, close the parent's write end, read
 * to the end of file, and wait for the child only after that. That order matters, since a child
 * with more output than the pipe holds would block and never exit while the parent waited.
 * StoreHolder spreads it over its life: the constructor returns once the child has reported, and
 * Release() sends one byte on a second pipe to have the child commit and exit.
 */
#include "tests/common_store/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kestrine::testing {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrine-store-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder when it is advanced, so the mode has to be restored before
        // that step.
        if (it->is_directory(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(std::string_view name, std::string_view bytes) const {
    auto file = path_ / name;
    WriteBytes(file, std::string(bytes));
    return file;
}

ToolResult RunTool(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to the strings in argv, which outlive the spawn call. argv needs at least
    // one entry, as args[0] is the program looked up on PATH.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ToolResult result;
    char buffer[4096];
    // With the parent's write end closed, read returns 0 once the child's side is closed too.
    // After a failed spawn there is no writer left and the loop ends at once.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (rc != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same value as a program that could not be started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Sqlite(const std::filesystem::path& database, const std::string& sql) {
    ToolResult result = RunTool({"sqlite3", "-batch", database.string(), sql});
    // This check does not stop the test; the output collected so far is still returned.
    EXPECT_EQ(result.exitCode, 0) << "sqlite3 failed on: " << sql;
    return result.output;
}

StoreHolder::StoreHolder(const std::filesystem::path& database, const std::string& sql) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
        error_ = "pipe failed";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        sqlite3* db = nullptr;
        char* message = nullptr;
        std::string said = "ok";
        if (sqlite3_open(database.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            said = message ? message : sqlite3_errmsg(db);
        }
        if (::write(ready[1], said.data(), said.size()) < 0) ::_exit(2);
        ::close(ready[1]);
        char go = 0;
        // The child has closed its own write end of this pipe, so the parent's death can also end
        // the read, with 0. The COMMIT is still tried then.
        ssize_t got = ::read(release[0], &go, 1);  // returns when the test lets go
        // If the SQL failed before a transaction was open, COMMIT fails too and the exit code is
        // 1, which makes Release() return false.
        int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(got >= 0 && rc == SQLITE_OK ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(ready[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ready[0]);
    // An empty report means the child ended before writing, or that fork failed and there never
    // was a child.
    if (said != "ok") error_ = said.empty() ? "the holder died" : said;
}

StoreHolder::~StoreHolder() {
    Release();
}

bool StoreHolder::Release() {
    // Release() sets pid_ to -1, so a second call returns false and the destructor does nothing
    // after an explicit release.
    if (pid_ <= 0) return false;
    char go = 1;
    bool sent = ::write(release_, &go, 1) == 1;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The body runs in a copy of the process: changes it makes to variables and test failures it
// records there do not reach the parent. Only the returned string does.
std::string RunUnprivileged(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(channel[0]);
        std::string message;
        // Groups go first and the user id last, because a process that has given up uid 0 may no
        // longer change its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            message = "cannot drop root rights";
        } else {
            // An exception must not leave this block, or the child would unwind into its copy of
            // the calling test and carry on running it.
            try {
                message = body();
            } catch (const std::exception& error) {
                message = std::string("unexpected exception: ") + error.what();
            }
        }
        ssize_t ignored = ::write(channel[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the unprivileged child crashed";
    return message;
}

void OpenToEveryone(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0777);
}

std::string ReadBytes(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace kestrine::testing
