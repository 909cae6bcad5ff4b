#pragma once
// The settings program's language table: the loaded file's lines and the lookups on
// them. Message lookups take the first matching line; component lines are handed out
// in file order so that a later line for the same property wins when applied.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// One text of a form's component: prefix.component.property=value.
struct ComponentText {
    std::string component;
    std::string property;
    std::string value;  // "%Br%" already replaced by CR LF

    bool operator==(const ComponentText&) const = default;
};

// The tokenizer the form translation applies to every line: nullopt when the line's
// prefix does not match (1251 case folded). Component and property come back as
// written; matching them against objects is the caller's.
std::optional<ComponentText> ParseComponentLine(std::string_view line, std::string_view prefix);

class LanguageTable {
  public:
    LanguageTable() = default;
    explicit LanguageTable(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Fills the table from the file; false (table unchanged) when it cannot be read.
    bool Load(const std::filesystem::path& file);
    void LoadBytes(std::string_view bytes);

    // The value of the first line whose key matches, every "%Br%" (any case) as CR LF;
    // defaultText when that is empty.
    std::string LanguageText(std::string_view key, std::string_view defaultText = {}) const;

    // Every component line of the prefix, in file order.
    std::vector<ComponentText> ComponentTexts(std::string_view prefix) const;

    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// "%Br%" in any letter case becomes CR LF.
std::string ReplaceLineBreaks(std::string_view text);

}  // namespace kestrine
