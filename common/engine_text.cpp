#include "common/engine_text.h"

#include "common/language_file.h"
#include "common/text1251.h"

namespace kestrine {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Keeps out at or below limit, so limit - out.size() cannot wrap below zero; out must start no
// longer than limit. Text that does not fit is cut at the byte, not refused.
struct Appender {
    std::string& out;
    std::size_t limit;
    bool full() const { return limit != 0 && out.size() >= limit; }
    void add(std::string_view text) {
        if (limit != 0 && out.size() + text.size() > limit) {
            text = text.substr(0, limit - out.size());
        }
        out.append(text);
    }
    void add(std::size_t count, char c) {
        if (limit != 0 && out.size() + count > limit) count = limit - out.size();
        out.append(count, c);
    }
};

}  // namespace

std::string FillTemplate(std::string_view pattern, std::span<const std::string> args,
                         std::size_t limit) {
    std::string out;
    Appender sink{out, limit};
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < pattern.size() && !sink.full()) {
        const char c = pattern[i++];
        if (c != '%') {
            sink.add(std::string_view(&c, 1));
            continue;
        }
        bool left = false, zero = false;
        while (i < pattern.size() &&
               (pattern[i] == '-' || pattern[i] == '#' || pattern[i] == '0')) {
            left |= pattern[i] == '-';
            zero |= pattern[i] == '0';
            ++i;
        }
        std::size_t width = 0;
        // The bound is tested before each digit, so a width can reach 999999 and no further; a
        // digit after that is read as the conversion letter.
        while (i < pattern.size() && IsDigit(pattern[i]) && width < 100000) {
            width = width * 10 + static_cast<std::size_t>(pattern[i++] - '0');
        }
        std::size_t precision = std::string_view::npos;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            precision = 0;
            while (i < pattern.size() && IsDigit(pattern[i]) && precision < 100000) {
                precision = precision * 10 + static_cast<std::size_t>(pattern[i++] - '0');
            }
        }
        while (i < pattern.size() && (pattern[i] == 'l' || pattern[i] == 'h')) ++i;
        if (i >= pattern.size()) break;  // a lone trailing "%" writes nothing
        const char type = pattern[i++];
        std::string_view text;
        bool numeric = false;
        switch (type) {
            case 's':
            case 'S':
                if (next < args.size()) text = args[next];
                ++next;
                break;
            case 'c':
            case 'C':
                if (next < args.size()) text = std::string_view(args[next]).substr(0, 1);
                ++next;
                break;
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
                numeric = true;
                if (next < args.size()) text = args[next];
                ++next;
                break;
            default:  // "%%" and unknown letters give the letter itself
                sink.add(std::string_view(&pattern[i - 1], 1));
                // Goes back to the outer loop, so flags and width are dropped and no argument is
                // used up: "%5%" gives a bare "%".
                continue;
        }
        if (precision != std::string_view::npos && !numeric) text = text.substr(0, precision);
        const std::size_t pad = width > text.size() ? width - text.size() : 0;
        if (left) {
            sink.add(text);
            sink.add(pad, ' ');
        } else {
            // Zeros fill numeric conversions only, and "-" wins over "0": with "42", "%05d" gives
            // "00042", "%05s" gives three spaces and "42", and "%-05d" gives "42" and three
            // spaces.
            sink.add(pad, zero && numeric ? '0' : ' ');
            sink.add(text);
        }
    }
    return out;
}

std::string ReplaceFirstLineBreak(std::string text) {
    const std::size_t at = text.find(kLineBreakMarker);
    if (at != std::string::npos) text.replace(at, kLineBreakMarker.size(), "\r\n");
    return text;
}

bool EngineTextTable::Load(const std::filesystem::path& file) {
    // Cleared before the read, so a failed load does not leave the previous language in place.
    lines_.clear();
    const auto bytes = ReadFileBytes(file);
    if (!bytes) return false;
    LoadBytes(*bytes);
    return true;
}

void EngineTextTable::LoadBytes(std::string_view bytes) {
    lines_ = KeepLanguageLines(SplitLines(LanguageFileText(bytes), LineEnds::CrLfOrCr));
}

std::string ReplaceEveryLineBreak(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            out += '\n';
            i += 1;
        } else if (text.substr(i, kLineBreakMarker.size()) == kLineBreakMarker) {
            out += '\n';
            i += kLineBreakMarker.size() - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EngineTextTable::RawText(std::string_view key) const {
    for (const auto& line : lines_) {
        // The length test comes first because it keeps line[key.size()] in range. The first
        // matching line wins, and a key with an empty value looks the same as a missing one.
        if (line.size() > key.size() && line[key.size()] == '=' &&
            SameTextAscii(std::string_view(line).substr(0, key.size()), key)) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

std::string EngineTextTable::EngineText(std::string_view key) const {
    return ReplaceFirstLineBreak(RawText(key));
}

std::string EngineTextTable::EngineTextFormat(std::string_view key,
                                              std::span<const std::string> args) const {
    // The marker is replaced after filling, so one that came in with an argument counts too. Two
    // bytes take the place of four, so the result stays within kEngineTextLimit.
    return ReplaceFirstLineBreak(FillTemplate(RawText(key), args, kEngineTextLimit));
}

}  // namespace kestrine
