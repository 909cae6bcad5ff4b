/*
 * Turns the argument list into a Command, or throws UsageError with the offending text in the
 * message. The first argument picks the verb, the number of file names it takes and, for thumb,
 * other defaults; the rest are then sorted into file names and options. Option values go through
 * small parsers that all end in ParseNumber, so syntax and range are checked in one place. Checks
 * that need the whole line, such as the file count, come last.
 */
#include "tool/options.h"

#include <cerrno>
#include <cstdlib>

namespace rastrel::tool {

const char* const kUsage =
    "usage: rastrel formats\n"
    "       rastrel info FILE\n"
    "       rastrel convert FILE OUT.bmp [--large N] [--small N] [--filter N]\n"
    "                       [--back 0xBBGGRR] [--use-workarea] [--screen WxH]\n"
    "                       [--workarea L,T,R,B]\n"
    "       rastrel thumb FILE OUT.bmp --size WxH [--large N] [--small N] [--filter N]\n"
    "                     [--back 0xBBGGRR]\n"
    "       rastrel decode FILE OUT.ppm|OUT.pam\n"
    "  formats   the extensions and descriptions the library reports\n"
    "  info      width, height, bits per pixel and reader of a picture\n"
    "  convert   the wallpaper bitmap of a picture (modes 0-6, filters 0-6)\n"
    "  thumb     a thumbnail of the given size as a BMP file\n"
    "  decode    the decoded picture as binary PPM (no alpha) or PAM (with alpha)\n"
    "Exit status: 0 done, 1 the library refused or failed, 2 bad arguments.\n";

namespace {

// Accepts the text only if all of it is one number within lo..hi. The 0x prefix is skipped by hand
// and needs something after it: a bare "0x" is read as decimal, stops at the x and is refused.
std::int64_t ParseNumber(const std::string& text, const std::string& what, std::int64_t lo,
                         std::int64_t hi) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, hex ? 16 : 10);
    // end == begin means no digits were found, and a character left at end means trailing text, as
    // in "12px". The last test refuses a minus sign behind the prefix, as in "0x-5".
    if (text.empty() || end == begin || *end != '\0' || errno == ERANGE || v < lo || v > hi ||
        (hex && *begin == '-')) {
        throw UsageError("bad " + what + ": \"" + text + "\"");
    }
    return v;
}

std::int32_t ParseInt(const std::string& text, const std::string& what) {
    return static_cast<std::int32_t>(ParseNumber(text, what, INT32_MIN, INT32_MAX));
}

// Colours may be written 0xBBGGRR or in decimal; 0xFF000000 + index and the
// no-colour value 0x1FFFFFFF are passed on unchanged.
std::int32_t ParseColour(const std::string& text) {
    // The detour through uint32_t keeps the 32 bits as written: 0xFF000005 passes the range check
    // as 4278190085 and is stored as -16777211.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(ParseNumber(text, "colour", 0, UINT32_MAX)));
}

// Empty parts are kept, so "1,,3" gives three parts and the empty one is later refused by
// ParseNumber. The result has at least one part, even for empty text.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

Size ParseSize(const std::string& text, const std::string& what) {
    // Since the separator is a lower-case x, sizes are decimal: "800x600" gives 800 and 600, while
    // "0x10x20" falls into three parts and is refused.
    const auto parts = Split(text, 'x');
    if (parts.size() != 2) throw UsageError("bad " + what + ": \"" + text + "\" (want WxH)");
    return {static_cast<std::int32_t>(ParseNumber(parts[0], what, 1, INT32_MAX)),
            static_cast<std::int32_t>(ParseNumber(parts[1], what, 1, INT32_MAX))};
}

Rect ParseRect(const std::string& text) {
    const auto parts = Split(text, ',');
    if (parts.size() != 4) throw UsageError("bad work area: \"" + text + "\" (want L,T,R,B)");
    Rect r{ParseInt(parts[0], "work area"), ParseInt(parts[1], "work area"),
           ParseInt(parts[2], "work area"), ParseInt(parts[3], "work area")};
    // Negative coordinates are fine, as in "-1920,0,0,1080"; what counts is that right and bottom
    // lie strictly beyond left and top.
    if (r.right <= r.left || r.bottom <= r.top) {
        throw UsageError("bad work area: \"" + text + "\" (empty rectangle)");
    }
    return r;
}

// Folds the case of s but not of suffix, so the suffix must be passed in lower case: "OUT.PAM"
// matches ".pam".
bool EndsWithAscii(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

Command ParseCommand(const std::vector<std::string>& args) {
    Command cmd;
    // Help wins wherever it stands, even behind arguments that would be refused; the untouched
    // Command already has the verb Help.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return cmd;
    }
    if (args.empty()) throw UsageError("no command given");

    const std::string& verb = args[0];
    std::size_t positional = 0;
    if (verb == "formats") {
        cmd.verb = Verb::Formats;
    } else if (verb == "info") {
        cmd.verb = Verb::Info;
        positional = 1;
    } else if (verb == "convert") {
        cmd.verb = Verb::Convert;
        positional = 2;
    } else if (verb == "thumb") {
        cmd.verb = Verb::Thumb;
        positional = 2;
        // Set before the options are read, so that an explicit --small or --filter still overrides
        // them.
        cmd.smallView = 0;
        cmd.filter = 1;
    } else if (verb == "decode") {
        cmd.verb = Verb::Decode;
        positional = 2;
    } else {
        throw UsageError("unknown command \"" + verb + "\"");
    }

    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A single dash does not make an option: "-x" is taken as a file name, while a bare "--"
        // goes on and is refused as unknown.
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            files.push_back(a);
            continue;
        }
        const bool convert = cmd.verb == Verb::Convert;
        const bool placing = convert || cmd.verb == Verb::Thumb;
        // Advances the loop's own i, so the value is not seen again as an argument. It is taken as
        // it stands, even when it begins with "--".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (placing && a == "--large") {
            cmd.largeView = ParseInt(value(), "mode");
        } else if (placing && a == "--small") {
            cmd.smallView = ParseInt(value(), "mode");
        } else if (placing && a == "--filter") {
            // The library takes the filter as a byte: -1 would reach it as 255.
            cmd.filter = static_cast<std::int32_t>(ParseNumber(value(), "filter", 0, 255));
        } else if (placing && a == "--back") {
            cmd.backColor = ParseColour(value());
        } else if (convert && a == "--use-workarea") {
            cmd.useWorkArea = true;
        } else if (convert && a == "--screen") {
            cmd.screen = ParseSize(value(), "screen size");
        } else if (convert && a == "--workarea") {
            cmd.workArea = ParseRect(value());
        } else if (cmd.verb == Verb::Thumb && a == "--size") {
            cmd.thumbSize = ParseSize(value(), "size");
        } else {
            // Built once, on the way out of the loop.
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
            throw UsageError("unknown option " + a + " for " + verb);
        }
    }
    // Counted after the loop because files and options may be mixed in any order. The exact match
    // also makes the indexing below valid.
    if (files.size() != positional) {
        throw UsageError(verb + " takes " + std::to_string(positional) + " file name(s)");
    }
    if (positional >= 1) cmd.input = files[0];
    if (positional >= 2) cmd.output = files[1];
    if (cmd.verb == Verb::Thumb && !cmd.thumbSize) throw UsageError("thumb needs --size WxH");
    if (cmd.verb == Verb::Decode) {
        if (EndsWithAscii(cmd.output, ".pam")) {
            cmd.pam = true;
        } else if (!EndsWithAscii(cmd.output, ".ppm")) {
            throw UsageError("decode writes .ppm or .pam files");
        }
    }
    return cmd;
}

}  // namespace rastrel::tool
