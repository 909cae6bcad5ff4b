#include "common/help_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(HelpPageName, LocaleThenLanguageElseDefault) {
    const std::set<std::string> pages = {"index.htm",    "index.en.htm",    "index.de.htm",
                                         "index.pt.htm", "index.zh_CN.htm", "index.sr@latin.htm"};
    const auto exists = [&pages](const std::string& name) { return pages.count(name) > 0; };
    const struct {
        const char* locale;
        const char* page;
    } cases[] = {
        {"en", "index.en.htm"},
        {"zh_CN", "index.zh_CN.htm"},
        {"pt_BR", "index.pt.htm"},  // only the language's page
        {"de-AT", "index.de.htm"},
        {"sr@latin", "index.sr@latin.htm"},
        {" en ", "index.en.htm"},
        {"ru", "index.htm"},  // the built-in default has no page of its own name
        {"fr", "index.htm"},
        {"zh_TW", "index.htm"},  // another region is not the language alone
        {"", "index.htm"},       // a file without Locale=
        {"../index", "index.htm"},
        {"../../etc/passwd", "index.htm"},
        {"en/../../x", "index.htm"},
        {"/etc/passwd", "index.htm"},
        {"..", "index.htm"},
        {"en.htm", "index.htm"},
        {"en\r", "index.htm"},
        {"de_DE.UTF-8", "index.htm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpPageName(c.locale, exists), c.page) << "Locale=" << c.locale;
    }
}

TEST(HelpPageName, NeverAsksForANameOutsideTheFolder) {
    std::set<std::string> asked;
    const auto exists = [&asked](const std::string& name) {
        asked.insert(name);
        return true;
    };
    for (const char* locale : {"../x", "a/b", "..", "x\\y", "a b", "a\nb", "a%2f"}) {
        EXPECT_EQ(HelpPageName(locale, exists), "index.htm") << locale;
    }
    EXPECT_TRUE(asked.empty()) << *asked.begin();
}

TEST(HelpPagePath, ChoosesAmongTheFilesOfHelp) {
    TempFolder folder;
    const std::string program = folder.path().string() + "/";
    fs::create_directories(folder / "Help");
    folder.Write("Help/index.htm", "ru");
    folder.Write("Help/index.de.htm", "de");
    fs::create_directories(folder / "Help/index.fr.htm");  // a folder is no page
    // A page beside Help/ is never taken, whatever the Locale value says.
    folder.Write("index.en.htm", "outside");

    EXPECT_EQ(HelpPagePath(program, "de"), program + "Help/index.de.htm");
    EXPECT_EQ(HelpPagePath(program, "de_CH"), program + "Help/index.de.htm");
    EXPECT_EQ(HelpPagePath(program, "fr"), program + "Help/index.htm");
    EXPECT_EQ(HelpPagePath(program, "../en"), program + "Help/index.htm");
    EXPECT_EQ(HelpPagePath(program, ""), program + "Help/index.htm");
}

TEST(HelpPagePath, NamesTheDefaultPageWhenHelpIsMissing) {
    TempFolder folder;
    const std::string program = folder.path().string() + "/";
    EXPECT_EQ(HelpPagePath(program, "en"), program + "Help/index.htm");
}

}  // namespace
}  // namespace kestrine
