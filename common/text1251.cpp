/*
 * Folds, compares, searches, replaces and splits Windows-1251 byte strings, and converts them to
 * and from UTF-8. Case-insensitive work goes through one 256-entry table built at compile time, so
 * folding swaps a byte for a byte and never changes a length. Both conversions share one table of
 * code points for the high half: decoding indexes it, encoding searches it backwards. A character
 * outside the code page becomes "?" on the plain path, while the marked path keeps its UTF-8 bytes
 * behind kForeignMark for Cp1251ToUtf8 to copy back out.
 */
#include "common/text1251.h"

#include <array>
#include <cstdint>

namespace kestrine {
namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> table{};
    // Identity comes first, so every byte the later steps don't touch maps to itself; otherwise it
    // would fold to 0, which CompareText1251 takes for the end of a string.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
    // These 32 letters sit exactly 0x20 above their capitals, e.g. 0xE9 to 0xC9. The pairs below
    // have no common distance (0xB8 to 0xA8, but 0xB4 to 0xA5), so they are listed.
    for (int c = 0xE0; c <= 0xFF; ++c) table[c] = static_cast<unsigned char>(c - 0x20);
    // The remaining Cyrillic lower-case letters of the code page, scattered over 0x83..0xBF.
    constexpr std::array<std::pair<unsigned char, unsigned char>, 15> others{{
        {0x83, 0x81},
        {0x90, 0x80},
        {0x9A, 0x8A},
        {0x9C, 0x8C},
        {0x9D, 0x8D},
        {0x9E, 0x8E},
        {0x9F, 0x8F},
        {0xA2, 0xA1},
        {0xB3, 0xB2},
        {0xB4, 0xA5},
        {0xB8, 0xA8},
        {0xBA, 0xAA},
        {0xBC, 0xA3},
        {0xBE, 0xBD},
        {0xBF, 0xAF},
    }};
    for (auto [lower, upper] : others) table[lower] = upper;
    return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

// Doubles as the "malformed" result of DecodeUtf8 and the table entry of 0x98, so a genuine U+FFFD
// in the input looks the same as a decoding failure to callers.
constexpr char32_t kNoChar = 0xFFFD;

// Unicode code points of the bytes 0x80..0xFF; 0x98 has none.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0xFFFD,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,
    // 0xC0..0xFF: А..я in order
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

// The cast matters where char is signed: a Cyrillic byte would otherwise be a negative index.
unsigned char Fold(char c) {
    return kUpper[static_cast<unsigned char>(c)];
}

// Three bytes are enough because callers pass only ASCII or the 16-bit entries of kHighHalf.
// 0x0410 gives D0 90, 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char EncodeCp1251(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        // Without the kNoChar test, U+FFFD would match the slot of 0x98 and come out as a bare
        // kForeignMark. As it is, this function never returns that byte.
        if (kHighHalf[i] == cp && cp != kNoChar) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes one UTF-8 sequence at text[i]; advances i; kNoChar when malformed.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    // Needs i < text.size(). At least this byte is consumed even on failure, which is what lets
    // the callers' loops end.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    // Smallest code point that needs this length; a smaller result is an overlong form and is
    // rejected, e.g. C0 80, which would decode to 0.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kNoChar;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return kNoChar;
        const auto next = static_cast<unsigned char>(text[i]);
        // The offending byte is not consumed, so decoding resumes on it: C3 followed by "A" gives
        // one kNoChar and then a normal "A".
        if ((next & 0xC0) != 0x80) return kNoChar;
        cp = (cp << 6) | (next & 0x3F);
        ++i;
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kNoChar;
    return cp;
}

std::string Replace(std::string_view s, std::string_view from, std::string_view to, bool fold) {
    // An empty pattern would match at every position without advancing i, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i + from.size() <= s.size()) {
        bool match = true;
        for (std::size_t k = 0; k < from.size() && match; ++k) {
            match = fold ? Fold(s[i + k]) == Fold(from[k]) : s[i + k] == from[k];
        }
        if (match) {
            // Inserted text is not scanned again, so `to` may contain `from`. Replacing "aa" by
            // "b" in "aaa" gives "ba".
            out += to;
            i += from.size();
        } else {
            out += s[i++];
        }
    }
    out.append(s.substr(i));
    return out;
}

}  // namespace

unsigned char UpperCase1251(unsigned char byte) {
    return kUpper[byte];
}

std::string UpperCase1251(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(Fold(c));
    return out;
}

bool SameText1251(std::string_view a, std::string_view b) {
    // Lengths can be compared up front because folding is byte for byte. Unlike CompareText1251, a
    // NUL here is an ordinary byte.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

int CompareText1251(std::string_view a, std::string_view b) {
    // Both sides behave as zero-terminated strings.
    a = a.substr(0, a.find('\0'));
    b = b.substr(0, b.find('\0'));
    if (a.empty() || b.empty()) {
        if (a.empty() == b.empty()) return 0;
        return a.empty() ? -1 : 1;
    }
    // Past its end a string yields 0, and no other byte folds to 0 once the NULs are cut off, so a
    // proper prefix sorts first: "ab" against "abc" gives 0 - 'C' = -67. Two zeros mean equality
    // and end the loop.
    for (std::size_t i = 0;; ++i) {
        const int fa = i < a.size() ? Fold(a[i]) : 0;
        const int fb = i < b.size() ? Fold(b[i]) : 0;
        if (fa != fb) return fa - fb;
        if (fa == 0) return 0;
    }
}

int PosText1251(std::string_view sub, std::string_view s, int start) {
    if (sub.empty() || s.empty()) return 0;
    if (start < 1) start = 1;
    // A start too far right for sub to fit skips the loop and gives 0. With sub "b", s "abcB" and
    // start 3, the scan begins at index 2 and returns 4.
    for (std::size_t i = static_cast<std::size_t>(start - 1); i + sub.size() <= s.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < sub.size() && match; ++k) {
            match = Fold(s[i + k]) == Fold(sub[k]);
        }
        if (match) return static_cast<int>(i + 1);
    }
    return 0;
}

std::string ReplaceText1251(std::string_view s, std::string_view from, std::string_view to) {
    return Replace(s, from, to, true);
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    return Replace(s, from, to, false);
}

// Consumes s from the front, so repeated calls walk the tokens: ",,a,b" with "," returns "a" and
// leaves ",b", then returns "b" and leaves nothing. Empty fields are skipped, and an empty result
// means no tokens remain.
std::string NextToken(std::string& s, std::string_view delimiters) {
    const std::size_t begin = s.find_first_not_of(delimiters);
    if (begin == std::string::npos) {
        s.clear();
        return {};
    }
    const std::size_t end = s.find_first_of(delimiters, begin);
    if (end == std::string::npos) {
        std::string token = s.substr(begin);
        s.clear();
        return token;
    }
    std::string token = s.substr(begin, end - begin);
    s.erase(0, end);
    return token;
}

// Bytes above 0x7F must match exactly, so 0xE0 and 0xC0 differ here although SameText1251 treats
// them as equal.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == kForeignMark && i + 1 < text.size()) {
            std::size_t end = i + 1;
            // A kept U+FFFD decodes to kNoChar just like broken input, so its three bytes are
            // recognised directly.
            const bool replacement = text.substr(end, 3) == "\xEF\xBF\xBD";
            if (static_cast<unsigned char>(text[end]) >= 0x80 &&
                (DecodeUtf8(text, end) != kNoChar || replacement)) {
                out.append(text.substr(i + 1, end - i - 1));
                // The loop's ++i then lands on the first byte after the sequence.
                i = end - 1;
                continue;
            }
        }
        // A mark with no valid sequence after it ends up here and is written as U+FFFD through its
        // table entry.
        AppendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]});
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // DecodeUtf8 advances i, so a well-formed character the code page lacks costs one "?" however
    // many bytes it had.
    for (std::size_t i = 0; i < text.size();) out += EncodeCp1251(DecodeUtf8(text, i));
    return out;
}

std::string Utf8ToCp1251Marked(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        const char32_t cp = DecodeUtf8(text, i);
        const char byte = EncodeCp1251(cp);
        // "?" is both a real character and EncodeCp1251's failure result; the code point tells
        // them apart.
        if (byte != '?' || cp == '?') {
            out += byte;
            continue;
        }
        out += kForeignMark;
        if (cp == kNoChar) {
            out += "\xEF\xBF\xBD";
        } else {
            // The original bytes are copied unchanged: U+4E2D becomes 98 E4 B8 AD.
            out.append(text.substr(begin, i - begin));
        }
    }
    return out;
}

}  // namespace kestrine
