#pragma once
// Byte strings in the Windows-1251 code page: the language files, key names and
// the texts both programs compare. Case folding follows the code page's own table
// and never the process locale, so results are the same on every machine.

#include <string>
#include <string_view>

namespace kestrine {

// Upper-case form of one byte per Windows-1251; bytes without a case map to themselves.
unsigned char UpperCase1251(unsigned char byte);
std::string UpperCase1251(std::string_view text);

bool SameText1251(std::string_view a, std::string_view b);
// Folded difference at the first differing byte (strings end at their first NUL);
// an empty a against a non-empty b is -1, the reverse 1.
int CompareText1251(std::string_view a, std::string_view b);
// 1-based position of the first folded match of sub in s at or after start; 0 when none.
int PosText1251(std::string_view sub, std::string_view s, int start = 1);
// Every non-overlapping occurrence, left to right; ReplaceText1251 folds case, ReplaceAll does not.
std::string ReplaceText1251(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Skips leading delimiters, returns the run up to the next delimiter and leaves that
// delimiter at the front of s.
std::string NextToken(std::string& s, std::string_view delimiters);

// ASCII-only folding, for names that are ASCII by contract (registry names, engine keys).
bool SameTextAscii(std::string_view a, std::string_view b);

// Display boundary: 1251 bytes to UTF-8 and back. Characters the code page lacks
// (and malformed UTF-8) become "?".
std::string Cp1251ToUtf8(std::string_view text);
std::string Utf8ToCp1251(std::string_view text);

// Texts of a UTF-8 language file travel the same 1251 paths: a character the code page
// lacks is kept as kForeignMark, the one byte the code page leaves undefined, followed by
// its UTF-8 form, which Cp1251ToUtf8 gives back. Looking up keys, "%Br%" and "=" (all ASCII)
// leaves such a run whole; UpperCase1251 does not, so such a text is never upper-cased for
// display. Malformed UTF-8 becomes U+FFFD, kept the same way.
inline constexpr char kForeignMark = '\x98';
std::string Utf8ToCp1251Marked(std::string_view text);

}  // namespace kestrine
