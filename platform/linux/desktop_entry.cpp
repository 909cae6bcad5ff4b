#include "platform/desktop_entry.h"

#include <cstring>
#include <utility>

namespace kestrine::platform {
namespace {

constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";

bool NeedsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
}

// The string-type escapes of desktop entry values.
std::string EscapeString(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapeString(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // Not a string escape: left for the quoting rules (\" \` \$ inside quotes).
            default:
                out += '\\', out += text[i];
        }
    }
    return out;
}

std::string TrimLeft(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first);
}

std::string TrimRight(const std::string& text) {
    std::size_t last = text.find_last_not_of(" \t");
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

}  // namespace

std::optional<std::string> ExecValueForProgram(const std::string& program) {
    if (program.empty() || program.find_first_of("=\r\n", 0) != std::string::npos ||
        program.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::string argument;
    if (NeedsQuotes(program)) {
        argument = "\"";
        for (char c : program) {
            if (std::strchr("\"`$\\", c)) argument += '\\';
            argument += c;
        }
        argument += '"';
    } else {
        argument = program;
    }
    std::string value;
    for (char c : argument) {
        value += c;
        if (c == '%') value += '%';  // a lone % would start a field code
    }
    return EscapeString(value);
}

std::optional<std::vector<std::string>> ParseExecValue(const std::string& value) {
    std::optional<std::string> text = UnescapeString(value);
    if (!text) return std::nullopt;
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < text->size(); ++i) {
        char c = (*text)[i];
        if (c == ' ' || c == '\t') {
            if (inArgument) arguments.push_back(std::exchange(current, std::string()));
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= text->size()) return std::nullopt;  // unclosed quote
                char q = (*text)[i];
                if (q == '"') break;
                if (q == '\\') {
                    if (i + 1 >= text->size()) return std::nullopt;
                    q = (*text)[++i];
                }
                current += q;
            }
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument) arguments.push_back(current);
    // Field codes are expanded after the quoting is undone; only "%%" concerns a command.
    for (std::string& argument : arguments) {
        std::string expanded;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            expanded += argument[i];
            if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
        }
        argument = expanded;
    }
    return arguments;
}

std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key) {
    bool inGroup = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos) continue;
        if (TrimRight(line.substr(0, equals)) == key) return TrimLeft(line.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace kestrine::platform
