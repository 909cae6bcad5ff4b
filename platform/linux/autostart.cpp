#include "platform/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace kestrine::platform {
namespace {

// Desktop entries beyond this size are not ours; they are not read whole.
constexpr std::streamsize kMaxEntrySize = 1 << 16;

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit is asked for, so that 65536 bytes pass and 65537 show as too
    // large.
    std::string text(static_cast<std::size_t>(kMaxEntrySize) + 1, '\0');
    in.read(text.data(), kMaxEntrySize + 1);
    // Reaching the end early sets the fail bit but not the bad bit, so a short file is no error.
    if (in.bad() || in.gcount() > kMaxEntrySize) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool QueryEntry(const std::string& path, const std::string& command) {
    std::optional<std::string> text = ReadSmallFile(path);
    if (!text) return false;
    // A hidden or switched-off entry does not start anything, as desktops treat it.
    if (DesktopEntryValue(*text, "Hidden") == "true" ||
        DesktopEntryValue(*text, "X-GNOME-Autostart-enabled") == "false") {
        return false;
    }
    std::optional<std::string> exec = DesktopEntryValue(*text, "Exec");
    if (!exec) return false;
    std::optional<std::vector<std::string>> arguments = ParseExecValue(*exec);
    // Extra arguments or another program path count as not registered.
    return arguments && arguments->size() == 1 && arguments->front() == command;
}

// An entry this installation wrote (its command exactly) or one that starts the same
// engine file, whatever its arguments or switches; not another installation's.
bool EntryStarts(const std::string& text, const std::string& command) {
    std::optional<std::string> exec = DesktopEntryValue(text, "Exec");
    if (!exec) return false;
    std::optional<std::vector<std::string>> arguments = ParseExecValue(*exec);
    if (!arguments || arguments->empty()) return false;
    if (arguments->front() == command) return true;
    std::error_code ec;
    return std::filesystem::equivalent(arguments->front(), command, ec) && !ec;
}

bool RemoveEntry(const std::string& path, const std::string& command) {
    std::optional<std::string> text = ReadSmallFile(path);
    if (!text) {
        // Only a missing entry counts as removed; one that cannot be read is left.
        return access(path.c_str(), F_OK) != 0 && errno == ENOENT;
    }
    if (!EntryStarts(*text, command)) return true;
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool WriteEntry(const std::string& path, const std::string& command) {
    std::optional<std::string> exec = ExecValueForProgram(command);
    // A command that has no valid Exec form leaves a present entry untouched.
    if (!exec) return false;
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=Kestrine\n"
          << "Comment=Changes the desktop wallpaper\n"
          << "Exec=" << *exec << "\n"
          << "Icon=kestrine\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    WriteFileAtomically(path, entry.str());
    return true;
}

}  // namespace

std::string AutoStartEntryPath() {
    return AutostartFolder() + "kestrine.desktop";
}

bool AutoStartEntry(AutoStartMode mode, const std::string& command) {
    try {
        std::string path = AutoStartEntryPath();
        switch (mode) {
            case AutoStartMode::Query:
                return QueryEntry(path, command);
            case AutoStartMode::Write:
                return WriteEntry(path, command);
            case AutoStartMode::Remove:
                return RemoveEntry(path, command);
        }
    } catch (const PlatformError&) {
    } catch (const std::system_error&) {
    }
    return false;
}

}  // namespace kestrine::platform
