#pragma once
// Language files ("*.lng"): 8-bit Windows-1251 text, or UTF-8 when the file starts with
// its byte order mark; one entry a line, kept as 1251 bytes. The two programs split lines
// differently and share everything else here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

inline constexpr std::string_view kDefaultLanguageFile = "Russian.lng";
inline constexpr std::string_view kLineBreakMarker = "%Br%";

enum class LineEnds {
    CrLfCrOrLf,  // the settings program: CR LF, a lone CR or a lone LF
    CrLfOrCr,    // the engine: a lone LF stays inside the line
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A file's bytes as the tables keep them: a UTF-8 file without its mark, in 1251 with
// the characters the code page lacks marked (see Utf8ToCp1251Marked); any other as it is.
std::string LanguageFileText(std::string_view bytes);

// A final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text, LineEnds ends);

// Drops comment lines ("//" at the very start) and lines shorter than two bytes.
std::vector<std::string> KeepLanguageLines(std::vector<std::string> lines);

// Far above any real language file (a few tens of kilobytes); a bigger one, a sparse
// or damaged file, is not read into memory.
inline constexpr std::uintmax_t kMaxLanguageFileBytes = 128u << 20;

// Whole file as bytes; nullopt when it cannot be opened or read, or is bigger than
// kMaxLanguageFileBytes.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Plain files in folder whose name ends with ".lng" (ASCII case folded), in listing order.
std::vector<std::string> ListLanguageFiles(const std::filesystem::path& folder);
int CountLanguageFiles(const std::filesystem::path& folder);

// Writes bytes as folder/"Russian.lng" (atomically); false on any failure, an empty
// payload or a missing folder included.
bool UnpackDefaultLanguage(const std::filesystem::path& folder,
                           std::span<const unsigned char> bytes);

// ProgramFolder + "Languages".
std::filesystem::path LanguageFolder(const std::filesystem::path& programFolder);

// What both programs do first: when the folder holds no language file, unpack the
// built-in one. False only when there is none and it could not be written.
bool EnsureLanguageFile(const std::filesystem::path& folder, std::span<const unsigned char> bytes);

// The part of a message line before its first "=", or nullopt without one.
std::optional<std::string_view> LineKey(std::string_view line);
// Everything after the first "=" (empty when there is none).
std::string_view LineValue(std::string_view line);

// The header lines the language dialog lists.
struct LanguageHeader {
    std::string fileName;
    std::string englishName;
    std::string selfName;
    std::string translateBy;
    std::string feedBack;
    // The user locale the file serves ("en", "pt_BR"); empty: it is never picked by one.
    std::string locale;
};
// Nothing is dropped and "%Br%" stays; nullopt when the file cannot be read.
std::optional<LanguageHeader> ReadLanguageHeader(const std::filesystem::path& file);

}  // namespace kestrine
