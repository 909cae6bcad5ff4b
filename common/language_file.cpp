#include "common/language_file.h"

#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text1251.h"

namespace kestrine {

namespace fs = std::filesystem;

std::string LanguageFileText(std::string_view bytes) {
    if (!bytes.starts_with(kUtf8ByteOrderMark)) return std::string(bytes);
    return Utf8ToCp1251Marked(bytes.substr(kUtf8ByteOrderMark.size()));
}

std::vector<std::string> SplitLines(std::string_view text, LineEnds ends) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;  // something (even an empty line) awaits its line end
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lineEnd = c == '\r' || (c == '\n' && ends == LineEnds::CrLfCrOrLf);
        if (!lineEnd) {
            current += c;
            pending = true;
            continue;
        }
        // CR LF is one line end in both modes; without this skip the LF would start the next line,
        // or add an empty one under CrLfCrOrLf.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(current));
        current.clear();
        pending = false;
    }
    // pending is false right after a line end, so "a\r" gives one line, while "a\r\r" gives "a"
    // and an empty line.
    if (pending) lines.push_back(std::move(current));
    return lines;
}

std::vector<std::string> KeepLanguageLines(std::vector<std::string> lines) {
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (auto& line : lines) {
        if (line.size() < 2 || line.starts_with("//")) continue;
        kept.push_back(std::move(line));
    }
    return kept;
}

std::optional<std::string> ReadFileBytes(const fs::path& path) {
    std::error_code ec;
    // Pipes and devices are refused before the open, which could block on them.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(size));
        char chunk[65536];
        // The last read usually comes up short and fails, yet gcount() still tells how many bytes
        // it got; testing it keeps the tail of the file.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
            if (bytes.size() > kMaxLanguageFileBytes) return std::nullopt;  // it grew meanwhile
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Reaching the end sets only the eof and fail bits. The bad bit means a real read error, and
    // then the part already read is not passed off as the whole file.
    if (in.bad()) return std::nullopt;
    return bytes;
}

namespace {

bool IsLanguageFileName(std::string_view name) {
    constexpr std::string_view ext = ".lng";
    return name.size() > ext.size() && SameTextAscii(name.substr(name.size() - ext.size()), ext);
}

}  // namespace

std::vector<std::string> ListLanguageFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::string name = it->path().filename().string();
        if (IsLanguageFileName(name)) names.push_back(std::move(name));
    }
    return names;
}

int CountLanguageFiles(const fs::path& folder) {
    return static_cast<int>(ListLanguageFiles(folder).size());
}

bool UnpackDefaultLanguage(const fs::path& folder, std::span<const unsigned char> bytes) {
    std::error_code ec;
    if (bytes.empty() || !fs::is_directory(folder, ec)) return false;
    try {
        WriteFileAtomically(
            folder / kDefaultLanguageFile,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

fs::path LanguageFolder(const fs::path& programFolder) {
    return programFolder / "Languages";
}

bool EnsureLanguageFile(const fs::path& folder, std::span<const unsigned char> bytes) {
    // Counting first means that one language file of whatever name is enough to stop the
    // unpacking. A folder that cannot be listed counts as empty, and the unpacking then decides
    // the result.
    return CountLanguageFiles(folder) > 0 || UnpackDefaultLanguage(folder, bytes);
}

std::optional<std::string_view> LineKey(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return line.substr(0, eq);
}

std::string_view LineValue(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view{} : line.substr(eq + 1);
}

std::optional<LanguageHeader> ReadLanguageHeader(const fs::path& file) {
    const auto bytes = ReadFileBytes(file);
    if (!bytes) return std::nullopt;
    const auto lines = SplitLines(LanguageFileText(*bytes), LineEnds::CrLfCrOrLf);
    auto header = [&](std::string_view key) -> std::string {
        for (const auto& line : lines) {
            const auto k = LineKey(line);
            if (k && SameText1251(*k, key)) return std::string(LineValue(line));
        }
        return {};
    };
    return LanguageHeader{
        .fileName = file.filename().string(),
        .englishName = header("EnglishName"),
        .selfName = header("SelfName"),
        .translateBy = header("TranslateBy"),
        .feedBack = header("FeedBack"),
        .locale = header("Locale"),
    };
}

}  // namespace kestrine
