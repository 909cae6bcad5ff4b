#include "settings/services/language_service.h"

#include "common/engine_text.h"
#include "common/language_file.h"
#include "common/settings_schema.h"

namespace kestrine::settings {
namespace {

struct Service {
    std::filesystem::path folder;
    LanguageTable table;
};

Service& TheService() {
    static Service service;
    return service;
}

}  // namespace

bool InitLanguageService(const std::string& programFolder,
                         std::span<const unsigned char> defaultLanguage) {
    Service& service = TheService();
    service.table = LanguageTable();
    service.folder = kestrine::LanguageFolder(programFolder);
    if (CountLanguageFiles(service.folder) > 0) return true;
    std::error_code ec;
    std::filesystem::create_directories(service.folder, ec);
    return UnpackDefaultLanguage(service.folder, defaultLanguage);
}

const std::filesystem::path& LanguageFolder() {
    return TheService().folder;
}

bool LoadLanguageFile(std::string_view fileName) {
    if (fileName.empty() || fileName.find('/') != std::string_view::npos) return false;
    Service& service = TheService();
    return service.table.Load(service.folder / std::string(fileName));
}

std::string ChosenLanguage(const SettingAccess& access, std::span<const LocaleName> locales) {
    return access.ReadSettingString("", schema::kLanguage.name,
                                    FirstStartLanguage(TheService().folder, locales));
}

const LanguageTable& Languages() {
    return TheService().table;
}

void SetLanguages(LanguageTable table) {
    TheService().table = std::move(table);
}

std::string LanguageText(std::string_view key, std::string_view defaultText) {
    return TheService().table.LanguageText(key, defaultText);
}

std::string LanguageFormat(std::string_view key, std::span<const std::string> args) {
    return FillTemplate(LanguageText(key), args);
}

}  // namespace kestrine::settings
