#include "engine/core/language_texts.h"

#include "common/text1251.h"

namespace kestrine::engine {
namespace {

EngineTextTable inUtf8(const EngineTextTable& table) {
    std::vector<std::string> lines;
    lines.reserve(table.Lines().size());
    for (const std::string& line : table.Lines()) lines.push_back(Cp1251ToUtf8(line));
    return EngineTextTable(std::move(lines));
}

}  // namespace

LanguageTexts::LanguageTexts(const EngineTextTable& table) : table_(inUtf8(table)) {}

void LanguageTexts::replace(const EngineTextTable& table) {
    table_ = inUtf8(table);
    labels_.reset();
}

std::string LanguageTexts::text(std::string_view key) const {
    return table_.EngineText(key);
}

std::string LanguageTexts::format(std::string_view key,
                                  const std::vector<std::string>& args) const {
    return table_.EngineTextFormat(key, args);
}

std::string LanguageTexts::duration(int64_t ms) const {
    if (!labels_) {
        labels_ = DurationLabels{text("Months"), text("Days"), text("Hours"), text("Minutes"),
                                 text("Seconds")};
    }
    return FormatDuration(ms, *labels_);
}

EngineTextTable LoadChosenLanguage(SettingsStore& store,
                                   const std::filesystem::path& languageFolder,
                                   std::span<const LocaleName> locales) {
    const std::string name =
        store.readString(schema::kLanguage.name, FirstStartLanguage(languageFolder, locales));
    EngineTextTable table;
    if (!name.empty() && name.find('/') == std::string::npos) table.Load(languageFolder / name);
    return table;
}

}  // namespace kestrine::engine
