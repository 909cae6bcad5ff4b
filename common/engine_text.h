#pragma once
// The engine's own text lookup: it reads the same language files as the settings
// program but splits lines at CR only, folds only ASCII letters in keys, and replaces
// just the first exact "%Br%".

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// printf-style filling where every argument is a text: "%s" (with flags, width and
// precision), "%%" gives "%". A conversion with no argument left gives empty text, a
// numeric conversion shows its argument as written, an unknown one yields its letter.
// limit 0 means unlimited; otherwise the output stops at limit bytes.
std::string FillTemplate(std::string_view pattern, std::span<const std::string> args,
                         std::size_t limit = 0);

inline constexpr std::size_t kEngineTextLimit = 1024;

class EngineTextTable {
  public:
    EngineTextTable() = default;
    explicit EngineTextTable(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Replaces the table with the file's lines; a missing file leaves it empty.
    bool Load(const std::filesystem::path& file);
    // Same, from bytes already read.
    void LoadBytes(std::string_view bytes);

    std::string EngineText(std::string_view key) const;
    std::string EngineTextFormat(std::string_view key, std::span<const std::string> args) const;

    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::string RawText(std::string_view key) const;
    std::vector<std::string> lines_;
};

// "%Br%" written exactly, first occurrence only.
std::string ReplaceFirstLineBreak(std::string text);
// For the command-line texts, where a whole help text is one line of the file:
// every "%Br%" written exactly, and the CR LF the first one became, is a "\n".
std::string ReplaceEveryLineBreak(std::string_view text);

}  // namespace kestrine
