#include "settings/services/language_choice.h"

#include "common/text1251.h"

namespace kestrine::settings {

std::vector<LanguageHeader> LanguageRows(const std::filesystem::path& folder) {
    std::vector<LanguageHeader> rows;
    for (const std::string& name : ListLanguageFiles(folder)) {
        auto header = ReadLanguageHeader(folder / name);
        LanguageHeader row = header ? *header : LanguageHeader{};
        row.fileName = name;
        rows.push_back(std::move(row));
    }
    return rows;
}

int LanguageRowOf(const std::vector<LanguageHeader>& rows, std::string_view fileName) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (SameText1251(rows[i].fileName, fileName)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kestrine::settings
