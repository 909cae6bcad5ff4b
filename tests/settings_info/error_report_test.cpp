#include "settings/services/error_report.h"

#include <gtest/gtest.h>

#include "../common_store/test_support.h"

namespace kestrine::settings {
namespace {

ReportFacts Sample() {
    ReportFacts facts;
    facts.now.tm_year = 2024 - 1900;
    facts.now.tm_mon = 2;
    facts.now.tm_mday = 7;
    facts.now.tm_hour = 9;
    facts.now.tm_min = 5;
    facts.now.tm_sec = 3;
    facts.insertTextHere = "Describe here";
    facts.dontChangeText = "Do not change";
    facts.computerName = "my box";
    facts.osVersion = "Debian GNU/Linux 12 (bookworm)";
    facts.osType = "x86_64";
    facts.userName = "anna";
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    facts.architecture = "x86_64";
    facts.identifier = "AMD EPYC";
    facts.level = "15";
    facts.count = "8";
    facts.memory = {37, 16ull << 30, 8ull << 30, 2ull << 30, 1ull << 30, 20ull << 30, 10ull << 30};
    facts.errorClass = "EConvertError";
    facts.errorMessage = "'x' is not a valid integer value";
    return facts;
}

TEST(ErrorReport, LinesInOrder) {
    const auto lines = ErrorReportLines(Sample());
    const std::string sep(80, '=');
    const std::vector<std::string> want = {sep,
                                           "Describe here",
                                           sep,
                                           "",
                                           "",
                                           "",
                                           sep,
                                           "Do not change",
                                           sep,
                                           "",
                                           "07.03.2024   09.05.03",
                                           "",
                                           "System Info",
                                           "Computer Name: my box",
                                           "OS Version: Debian GNU/Linux 12 (bookworm)",
                                           "OS Type: x86_64",
                                           "SP: ",
                                           "User Name: anna",
                                           "Screen: 1920x1080",
                                           "",
                                           "Processor Info",
                                           "Architecture: x86_64",
                                           "Identifier: AMD EPYC",
                                           "Level: 15",
                                           "Count: 8",
                                           "",
                                           "Memory Info",
                                           "Used: 37%",
                                           "Total Physical: 16.00 GB",
                                           "Available Physical: 8.00 GB",
                                           "Total Page File: 2.00 GB",
                                           "Available Page File: 1.00 GB",
                                           "Total Virtual: 20.00 GB",
                                           "Available Virtual: 10.00 GB",
                                           "",
                                           "Application Info",
                                           "Name: Kestrine UI",
                                           "Version: v2.0",
                                           "Error Class: EConvertError",
                                           "Error Description: 'x' is not a valid integer value",
                                           "",
                                           sep};
    EXPECT_EQ(lines, want);  // no command executed: no "Last Action: " line

    ReportFacts withAction = Sample();
    withAction.lastAction = "ActWallsAddDir";
    const auto more = ErrorReportLines(withAction);
    ASSERT_EQ(more.size(), want.size() + 1);
    EXPECT_EQ(more[more.size() - 3], "Last Action: ActWallsAddDir");
}

TEST(ErrorReport, Address) {
    const std::string url = ErrorReportAddress("bugs@kestrine.test", ErrorReportLines(Sample()));
    const std::string head =
        "mailto:bugs@kestrine.test?subject=Error Message&Body=" + std::string(80, '=') + "%0D%0A";
    EXPECT_EQ(url.substr(0, head.size()), head);
    EXPECT_NE(url.find("%0D%0AComputer%20Name:%20my%20box%0D%0A"), std::string::npos);
    EXPECT_NE(url.find("Used:%2037%25%0D%0A"), std::string::npos);
    EXPECT_EQ(url.find("Last%20Action"), std::string::npos);
    EXPECT_EQ(url.substr(url.size() - 86), std::string(80, '=') + "%0D%0A");
}

TEST(ErrorReport, LineEncoding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "%0D%0A"},
        {"a b", "a%20b%0D%0A"},
        {"100% & more #1 +2", "100%25%20%26%20more%20%231%20%2B2%0D%0A"},
        {"key=value?x/y:z@w", "key=value?x/y:z@w%0D%0A"},
        {"two\r\nlines", "two%0D%0Alines%0D%0A"},
        {"\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0",
         "%D0%9E%D1%88%D0%B8%D0%B1%D0%BA%D0%B0%0D%0A"},
        {"<tag> \"q\" {x}|^`\\", "%3Ctag%3E%20%22q%22%20%7Bx%7D%7C%5E%60%5C%0D%0A"},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(EncodeReportLine(line), want) << line;
}

TEST(ErrorReport, FeedbackTopics) {
    EXPECT_EQ(FeedbackMailAddress("me@x.test", FeedbackTopic::Help),
              "mailto:me@x.test?subject=MessageHelp");
    EXPECT_EQ(FeedbackMailAddress("me@x.test", FeedbackTopic::Error),
              "mailto:me@x.test?subject=MessageError&Body=");
    EXPECT_EQ(FeedbackMailAddress("", FeedbackTopic::Other), "mailto:?subject=MessageOther");
    EXPECT_EQ(CheckedTopic(true, true, false, false), FeedbackTopic::Opinion);
    EXPECT_EQ(CheckedTopic(false, false, true, true), FeedbackTopic::Help);
    EXPECT_EQ(CheckedTopic(false, false, false, true), FeedbackTopic::Ideas);
    EXPECT_EQ(CheckedTopic(false, false, false, false), FeedbackTopic::Other);
    // A recipient cannot bring a query of its own.
    EXPECT_EQ(EncodeRecipient("a+b@x.test?cc=evil@y.test#z"), "a+b@x.test%3Fcc=evil@y.test%23z");
}

TEST(ErrorReport, FeedbackAddressFromTheStoreOrTheLanguage) {
    testing::TempFolder folder;
    SettingAccess store(folder / "registry.sqlite3");
    const LanguageTable texts(std::vector<std::string>{"FeedBack=translator@lang.test"});
    EXPECT_EQ(FeedbackAddress(store, texts), "translator@lang.test");
    EXPECT_EQ(FeedbackAddress(store, LanguageTable()), "");
    store.WriteSettingString("", kFeedbackAddressValue, "reports@kestrine.test");
    EXPECT_EQ(FeedbackAddress(store, texts), "reports@kestrine.test");
    store.WriteSettingInteger("", kFeedbackAddressValue, 5);  // wrong type: not set
    EXPECT_EQ(FeedbackAddress(store, texts), "translator@lang.test");
}

TEST(ErrorReport, FactsOfThisMachine) {
    const ReportFacts facts = CollectReportFacts(LanguageTable());
    EXPECT_FALSE(facts.computerName.empty());
    EXPECT_FALSE(facts.architecture.empty());
    EXPECT_FALSE(facts.count.empty());
    EXPECT_GT(facts.memory.totalPhys, 0u);
    EXPECT_EQ(ReportDateTime(facts.now).size(), 21u);
}

}  // namespace
}  // namespace kestrine::settings
