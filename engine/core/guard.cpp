#include "engine/core/guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kestrine::engine {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += text[i];
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::optional<std::string> guardedEntry(const std::string& applications,
                                        const std::string& foreground) {
    // Nothing known in front is no reason to hold every change back.
    if (foreground.empty()) return std::nullopt;
    for (const std::string& entry : splitLines(applications))
        if (entry == foreground) return entry;
    return std::nullopt;
}

std::string abortLogLine(const Texts& texts, const std::string& date, const std::string& time,
                         const std::string& applicationPath) {
    return date + " " + time + " - " + texts.format("ChangeAbort", {"\"" + applicationPath + "\""});
}

bool appendLogLine(const std::string& logPath, const std::string& line) {
    std::string content;
    if (int in = open(logPath.c_str(), O_RDONLY | O_CLOEXEC); in >= 0) {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = read(in, buffer, sizeof buffer)) > 0) content.append(buffer, std::size_t(n));
        close(in);
    }
    std::string out;
    for (const std::string& old : splitLines(content)) out += old + "\r\n";
    out += line + "\r\n";

    std::string temp = logPath + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    bool ok = done == out.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), logPath.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace kestrine::engine
