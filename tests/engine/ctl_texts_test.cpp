// kestrinectl's uptime text: the duration in the words of the user's language.
#include <gtest/gtest.h>

#include "common/engine_settings.h"
#include "common_store/test_support.h"
#include "engine/ctl/ctl_commands.h"

namespace kestrine::ctl {
namespace {

struct Case {
    const char* language;  // stored "Language"; null: no store at all
    const char* want;
};

TEST(CtlTexts, UptimeInTheWordsOfTheChosenLanguage) {
    const Case cases[] = {
        {"English.lng", "01 hours 30 min (5400000 ms)"},
        {nullptr,
         "01 \xd1\x87. 30 \xd0\xbc\xd0\xb8\xd0\xbd. (5400000 ms)"},  // Russian.lng, the default
        {"Missing.lng", "01 hours 30 minutes (5400000 ms)"},
        {"../languages/English.lng", "01 hours 30 minutes (5400000 ms)"},
    };
    for (const Case& c : cases) {
        testing::TempFolder home;
        const std::filesystem::path store = home / "registry.sqlite3";
        if (c.language) {
            EngineSettings(store, std::string(schema::kRootKey),
                           EngineSettings::KeyCreation::OnWrite)
                .WriteString("Language", c.language);
        }
        const DurationLabels labels = UserDurationLabels(store, KESTRINE_LANGUAGES_DIR);
        EXPECT_EQ(UptimeText(5400000, labels), c.want) << (c.language ? c.language : "(none)");
    }
}

TEST(CtlTexts, ShortRunTimeIsTheMillisecondsAlone) {
    EXPECT_EQ(UptimeText(400, DurationLabels{"m", "d", "h", "min", "s"}), "(400 ms)");
}

}  // namespace
}  // namespace kestrine::ctl
