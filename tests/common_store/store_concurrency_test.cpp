// Two real processes use one store at once, as the engine and the settings program do.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/engine_settings.h"
#include "common/setting_access.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

constexpr int kRounds = 150;

// A long value whose every byte tells who wrote it in which round, so a value
// mixed from two writes is detected.
std::string Pattern(int writer, int round) {
    std::string head = std::to_string(writer) + ":" + std::to_string(round) + ":";
    std::string text = head;
    while (text.size() < 3000) text += head;
    return text;
}

bool IsWhole(const std::string& text) {
    std::size_t first = text.find(':');
    std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) return false;
    int writer = std::stoi(text.substr(0, first));
    int round = std::stoi(text.substr(first + 1, second - first - 1));
    return text == Pattern(writer, round);
}

// One process: settings-program writes of its own and shared values, engine reads
// and writes of the shared ones. Returns "" or what went wrong.
std::string Hammer(const std::filesystem::path& store, int writer) {
    SettingAccess access(store);
    EngineSettings engine(store);
    try {
        for (int round = 0; round < kRounds; ++round) {
            access.WriteSettingString("", "Shared", Pattern(writer, round));
            access.WriteSettingInteger(
                "History", "W" + std::to_string(writer) + "R" + std::to_string(round), round);
            std::string seen = engine.ReadString("Shared", "");
            if (!seen.empty() && !IsWhole(seen)) return "a mixed value was read";
            engine.WriteInteger("Index", writer * 1000 + round);
            std::int32_t index = access.ReadSettingInteger("", "Index", 0);
            if (index % 1000 >= kRounds) return "Index holds " + std::to_string(index);
        }
    } catch (const std::exception& error) {
        return std::string("writer ") + std::to_string(writer) + ": " + error.what();
    }
    return "";
}

TEST(StoreConcurrency, TwoProcessesLoseNoWholeValue) {
    testing::TempFolder folder;
    // No store yet: both processes race to create file, schema and keys.
    std::filesystem::path store = folder / "kestrine/registry.sqlite3";
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    int reports[2];
    for (int writer = 0; writer < 2; ++writer) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            ::close(report[0]);
            char go;
            ssize_t ignored = ::read(gate[0], &go, 1);  // returns when the parent closes it
            std::string failure = Hammer(store, writer);
            ignored = ::write(report[1], failure.data(), failure.size());
            (void)ignored;
            ::_exit(failure.empty() ? 0 : 1);
        }
        ::close(report[1]);
        children[writer] = pid;
        reports[writer] = report[0];
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (int writer = 0; writer < 2; ++writer) {
        std::string failure;
        char buffer[512];
        for (ssize_t got; (got = ::read(reports[writer], buffer, sizeof buffer)) > 0;) {
            failure.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(reports[writer]);
        int status = 0;
        ::waitpid(children[writer], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
    }

    SettingAccess access(store);
    for (int writer = 0; writer < 2; ++writer) {
        for (int round = 0; round < kRounds; ++round) {
            std::string name = "W" + std::to_string(writer) + "R" + std::to_string(round);
            ASSERT_EQ(access.ReadSettingInteger("History", name, -1), round) << name;
        }
    }
    std::string last = access.ReadSettingString("", "Shared", "");
    EXPECT_TRUE(last == Pattern(0, kRounds - 1) || last == Pattern(1, kRounds - 1))
        << last.substr(0, 40);
    std::int32_t index = access.ReadSettingInteger("", "Index", -1);
    EXPECT_TRUE(index == kRounds - 1 || index == 1000 + kRounds - 1) << index;
    EXPECT_EQ(testing::Sqlite(store, "PRAGMA journal_mode"), "wal\n");
}

}  // namespace
}  // namespace kestrine
