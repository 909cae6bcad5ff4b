#include "common/language_table.h"

#include "common/language_file.h"
#include "common/text1251.h"

namespace kestrine {

std::string ReplaceLineBreaks(std::string_view text) {
    return ReplaceText1251(text, kLineBreakMarker, "\r\n");
}

std::optional<ComponentText> ParseComponentLine(std::string_view line, std::string_view prefix) {
    std::string rest(line);
    if (!SameText1251(NextToken(rest, ".="), prefix)) return std::nullopt;
    ComponentText text;
    text.component = NextToken(rest, ".");
    text.property = NextToken(rest, ".=");
    text.value = ReplaceLineBreaks(NextToken(rest, "="));
    return text;
}

bool LanguageTable::Load(const std::filesystem::path& file) {
    const auto bytes = ReadFileBytes(file);
    if (!bytes) return false;
    LoadBytes(*bytes);
    return true;
}

void LanguageTable::LoadBytes(std::string_view bytes) {
    lines_ = KeepLanguageLines(SplitLines(LanguageFileText(bytes), LineEnds::CrLfCrOrLf));
}

std::string LanguageTable::LanguageText(std::string_view key, std::string_view defaultText) const {
    for (const auto& line : lines_) {
        const auto k = LineKey(line);
        if (k && SameText1251(*k, key)) {
            std::string value = ReplaceLineBreaks(LineValue(line));
            return value.empty() ? std::string(defaultText) : value;
        }
    }
    return std::string(defaultText);
}

std::vector<ComponentText> LanguageTable::ComponentTexts(std::string_view prefix) const {
    std::vector<ComponentText> texts;
    for (const auto& line : lines_) {
        if (auto text = ParseComponentLine(line, prefix)) texts.push_back(std::move(*text));
    }
    return texts;
}

}  // namespace kestrine
