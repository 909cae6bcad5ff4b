// A second kestrine-ui on a headless sway, where a window cannot raise itself: with the
// token its launcher gave it the first window takes the focus from another program's,
// without one it asks for attention; the second start ends either way.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foreground_app.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/session_user.h"
#include "tests/support/sway_session.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The flag `key` ("urgent") of the window of process `pid` in sway's get_tree: a key of
// the window's own object, not of the objects nested in it.
std::optional<bool> windowFlag(const std::string& tree, pid_t pid, const std::string& key) {
    const std::string mark = "\"pid\": " + std::to_string(pid);
    std::size_t at = tree.find(mark);
    while (at != std::string::npos && at + mark.size() < tree.size() &&
           std::isdigit(static_cast<unsigned char>(tree[at + mark.size()]))) {
        at = tree.find(mark, at + 1);
    }
    if (at == std::string::npos) return std::nullopt;
    std::size_t begin = at;
    for (int depth = 0; begin > 0;) {
        const char c = tree[--begin];
        if (c == '}') ++depth;
        if (c == '{' && depth-- == 0) break;
    }
    const std::string want = "\"" + key + "\": ";
    int depth = 0;
    for (std::size_t i = begin + 1; i < tree.size(); ++i) {
        const char c = tree[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth-- == 0) break;
        } else if (depth == 0 && tree.compare(i, want.size(), want) == 0) {
            return tree.compare(i + want.size(), 4, "true") == 0;
        }
    }
    return std::nullopt;
}

// A sway of one output with the first kestrine-ui and a terminal in front of it.
class SecondStartOnSway : public ::testing::Test {
  protected:
    void start(const std::string& config) {
        for (const char* tool : {"/usr/bin/sway", "/usr/bin/foot"}) {
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        fs::copy_file(fs::path(KESTRINE_PROGRAM_DIR) / "kestrine-ui", ui());
        ASSERT_NO_FATAL_FAILURE(giveToSessionUser(box));
        sway = std::make_unique<SwaySession>("xwayland disable\n" + config, 1);
        ASSERT_TRUE(sway->ready()) << sway->log();
        first =
            std::make_unique<Process>(sway->as(InSandboxHome(box, {ui()})), box.root + "/first");
        ASSERT_TRUE(eventually([&] { return focused() == first->pid(); }, 30s))
            << first->errors() << tree();
        // The terminal's shell would be the session user's, which logs nobody in.
        other = std::make_unique<Process>(sway->as({"foot", "sleep", "600"}), box.root + "/foot");
        ASSERT_TRUE(eventually([&] { return focused() == other->pid(); }, 20s))
            << other->errors() << tree();
    }

    void TearDown() override {
        for (Process* p : {first.get(), other.get()}) {
            if (p && p->running()) {
                p->signal(SIGTERM);
                if (!p->wait(10s)) p->signal(SIGKILL);
            }
        }
    }

    std::string ui() const { return box.programFolder + "kestrine-ui"; }
    std::string tree() const { return sway->ask("get_tree"); }
    long focused() const { return platform::focusedPidInTree(tree()).value_or(-1); }

    // A second start with `environment` ahead; its exit code, failing the test when it
    // does not end.
    void secondStart(const std::vector<std::string>& environment) {
        std::vector<std::string> command = environment;
        command.push_back(ui());
        Process second(sway->as(InSandboxHome(box, command)), box.root + "/second");
        EXPECT_EQ(second.wait(20s), 0) << second.errors();
    }

    Sandbox box;
    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<Process> first, other;
};

TEST_F(SecondStartOnSway, WithTheLaunchersTokenTheFirstWindowTakesTheFocus) {
    ASSERT_NO_FATAL_FAILURE(start("focus_on_window_activation focus\n"));
    if (IsSkipped()) return;
    // What a launcher does for the program it starts.
    std::string token;
    ASSERT_EQ(runToEnd(sway->as({ACTIVATION_TOKEN_TOOL}), &token, 10s), 0);
    while (!token.empty() && token.back() == '\n') token.pop_back();
    ASSERT_FALSE(token.empty());

    secondStart({"XDG_ACTIVATION_TOKEN=" + token});
    EXPECT_TRUE(eventually([&] { return focused() == first->pid(); }, 5s))
        << "focused pid " << focused() << ", the first " << first->pid() << "\n"
        << first->errors();
    EXPECT_TRUE(first->running());
}

TEST_F(SecondStartOnSway, WithoutATokenTheFirstWindowAsksForAttention) {
    // sway's own default: a window that asks to be activated is marked urgent.
    ASSERT_NO_FATAL_FAILURE(start("focus_on_window_activation urgent\n"));
    if (IsSkipped()) return;
    struct Case {
        const char* what;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"no token", {}},
        {"a token that cannot travel", {"XDG_ACTIVATION_TOKEN=two words"}},
    };
    for (const Case& c : cases) {
        // Focused once, the window is no longer urgent.
        ASSERT_EQ(sway->swaymsg("[pid=" + std::to_string(first->pid()) + "] focus"), 0);
        ASSERT_EQ(sway->swaymsg("[pid=" + std::to_string(other->pid()) + "] focus"), 0);
        ASSERT_EQ(windowFlag(tree(), first->pid(), "urgent"), false) << c.what << "\n" << tree();

        secondStart(c.environment);
        EXPECT_TRUE(
            eventually([&] { return windowFlag(tree(), first->pid(), "urgent") == true; }, 5s))
            << c.what << "\n"
            << tree() << first->errors();
        EXPECT_EQ(focused(), other->pid()) << c.what << ": the focus stays where it was";
    }
    EXPECT_TRUE(first->running());
}

TEST_F(SecondStartOnSway, TheEnginesSettingsCommandAsksForAttentionToTheOpenWindow) {
    ASSERT_NO_FATAL_FAILURE(start("focus_on_window_activation urgent\n"));
    if (IsSkipped()) return;
    box.setInteger("ChangeOnStartup", 0);
    Process engine(sway->as(InSandboxHome(box, {box.engine()})), box.root + "/engine");
    const auto ctl = [&](const char* command) {
        return runToEnd(sway->as(InSandboxHome(box, {box.ctl(), command})), nullptr, 20s);
    };
    ASSERT_TRUE(eventually([&] { return ctl("uptime") == 0; }, 20s)) << engine.errors();
    EXPECT_EQ(ctl("settings"), 0);
    EXPECT_TRUE(eventually([&] { return windowFlag(tree(), first->pid(), "urgent") == true; }, 5s))
        << tree() << first->errors() << engine.errors();
    EXPECT_EQ(focused(), other->pid());
    ctl("quit");
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

}  // namespace
}  // namespace kestrine::e2e
