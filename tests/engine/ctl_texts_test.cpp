// What kestrinectl says, in the words of the user's language.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/engine_settings.h"
#include "common_store/test_support.h"
#include "engine/ctl/ctl_commands.h"

namespace kestrine::ctl {
namespace {

struct Case {
    const char* language;  // stored "Language"; null: no store at all
    std::vector<LocaleName> locales;
    const char* uptime;
    const char* unknownCommand;  // for "sideways"
};

TEST(CtlTexts, InTheWordsOfTheChosenLanguage) {
    const char* russianUptime = "01 \xd1\x87. 30 \xd0\xbc\xd0\xb8\xd0\xbd. (5400000 ms)";
    const char* russianUnknown =
        "\xd0\xbd\xd0\xb5\xd0\xb8\xd0\xb7\xd0\xb2\xd0\xb5\xd1\x81\xd1\x82\xd0\xbd\xd0\xb0\xd1\x8f "
        "\xd0\xba\xd0\xbe\xd0\xbc\xd0\xb0\xd0\xbd\xd0\xb4\xd0\xb0 \"sideways\"";
    const std::vector<LocaleName> english = {{"en", "US"}};
    const Case cases[] = {
        {"English.lng", {}, "01 hours 30 min (5400000 ms)", "unknown command \"sideways\""},
        // Nothing stored: the user's locale, else Russian.lng, the default.
        {nullptr, {}, russianUptime, russianUnknown},
        {nullptr, {{"ja", "JP"}}, russianUptime, russianUnknown},
        // A UTF-8 file, stored or picked by the locale.
        {"German.lng", english, "01 Std. 30 Min. (5400000 ms)",
         "unbekannter Befehl \xE2\x80\x9Esideways\xE2\x80\x9C"},
        {nullptr,
         {{"de", "AT"}},
         "01 Std. 30 Min. (5400000 ms)",
         "unbekannter Befehl \xE2\x80\x9Esideways\xE2\x80\x9C"},
        {nullptr, english, "01 hours 30 min (5400000 ms)", "unknown command \"sideways\""},
        {"Russian.lng", english, russianUptime, russianUnknown},
        {"Missing.lng", english, "01 hours 30 minutes (5400000 ms)",
         "unknown command \"sideways\""},
        {"../languages/English.lng",
         {},
         "01 hours 30 minutes (5400000 ms)",
         "unknown command \"sideways\""},
    };
    for (const Case& c : cases) {
        testing::TempFolder home;
        const std::filesystem::path store = home / "registry.sqlite3";
        if (c.language) {
            EngineSettings(store, std::string(schema::kRootKey),
                           EngineSettings::KeyCreation::OnWrite)
                .WriteString("Language", c.language);
        }
        const CtlTexts texts = UserTexts(store, KESTRINE_LANGUAGES_DIR, c.locales);
        const std::string name = std::string(c.language ? c.language : "(none)") + " " +
                                 (c.locales.empty() ? "C" : c.locales[0].language);
        EXPECT_EQ(UptimeText(5400000, texts.duration), c.uptime) << name;
        EXPECT_EQ(UsageErrorText(ParseArguments({"sideways"}), texts), c.unknownCommand) << name;
        // Every line break of the help text is one, and no marker is left.
        EXPECT_EQ(texts.usage.find("%Br%"), std::string::npos) << name;
        EXPECT_EQ(texts.usage.find('\r'), std::string::npos) << name;
        EXPECT_EQ(std::count(texts.usage.begin(), texts.usage.end(), '\n'), 16) << name;
    }
}

TEST(CtlTexts, ShortRunTimeIsTheMillisecondsAlone) {
    EXPECT_EQ(UptimeText(400, DurationLabels{"m", "d", "h", "min", "s"}), "(400 ms)");
}

}  // namespace
}  // namespace kestrine::ctl
