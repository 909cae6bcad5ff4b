#include "settings/app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <optional>

#include "settings/app/qt_helpers.h"

namespace kestrine::settings {
namespace {

std::optional<QLocale::Language> LanguageNamed(const QString& name) {
    for (int code = QLocale::AnyLanguage + 1; code <= QLocale::LastLanguage; ++code) {
        const auto language = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0) {
            return language;
        }
    }
    return std::nullopt;
}

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool UseQtTranslation(std::string_view englishName) {
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    const QString name = FromCp1251(englishName).trimmed();
    // "Portuguese (Brazil)": Qt's language is the name before the variant, and its
    // default country for that language the one such a file is written for.
    std::optional<QLocale::Language> language = LanguageNamed(name);
    if (!language && name.contains(QLatin1Char('('))) {
        language = LanguageNamed(name.section(QLatin1Char('('), 0, 0).trimmed());
    }
    if (!language) return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(*language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    Installed() = std::move(translator);
    return true;
}

}  // namespace kestrine::settings
