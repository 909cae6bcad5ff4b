// The statistics page asks the real endpoint of a stand-in engine for its run time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "../common_store/test_support.h"
#include "platform/command_endpoint.h"
#include "platform/single_instance.h"
#include "settings/services/system_facts.h"

namespace kestrine::settings {
namespace {

// An endpoint named like the engine's, answering WM_ENGINE_UPTIME with `answer`, or
// never answering at all, as an engine that hangs.
class StandInEngine {
  public:
    explicit StandInEngine(std::int64_t answer, bool hangs = false)
        : lock_(platform::InstanceLock::Acquire(platform::kEngineInstanceName)),
          server_(platform::EndpointServer::Listen(lock_)) {
        thread_ = std::thread([this, answer, hangs] {
            while (!stop_) {
                if (hangs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                pollfd fd{server_.ListeningFd(), POLLIN, 0};
                if (poll(&fd, 1, 20) <= 0) continue;
                server_.ServePending([answer](const protocol::CommandRequest& request) {
                    return request.message == protocol::WM_ENGINE_UPTIME ? answer : 0;
                });
            }
        });
    }
    ~StandInEngine() {
        stop_ = true;
        thread_.join();
    }
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

  private:
    platform::InstanceLock lock_;
    platform::EndpointServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(EngineAnswer, RunTimeReadUnsignedAndTheStoppedEngine) {
    testing::TempFolder runtime;
    chmod(runtime.path().c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto link = MakeEngineLink();
    testing::TempFolder folder;
    SettingAccess store(folder / "registry.sqlite3");
    store.WriteSettingString("", "WorkTime", "1000");

    EXPECT_EQ(AskEngineUptime(*link).state, EngineAnswer::State::NotRunning);
    auto stopped = CollectEngineFigures(store, 3, AskEngineUptime(*link));
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->currentRunMs);
    EXPECT_EQ(stopped->workTime, "1000");
    EXPECT_EQ(stopped->filesCount, 3);
    {
        // 46 days: past what a signed 32-bit number holds, still a run time.
        StandInEngine engine(0xF0000000);
        const EngineAnswer answer = AskEngineUptime(*link);
        EXPECT_EQ(answer.state, EngineAnswer::State::Answered);
        EXPECT_EQ(answer.runMs, 0xF0000000);
        EXPECT_EQ(CollectEngineFigures(store, 0, answer)->currentRunMs, 0xF0000000);
    }
    EXPECT_FALSE(CollectEngineFigures(store, 0, {EngineAnswer::State::Silent, 0}));
    {
        // Asked twice a second on the window's thread: a hanging engine is silent at once.
        StandInEngine engine(1, true);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(AskEngineUptime(*link).state, EngineAnswer::State::Silent);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace kestrine::settings
