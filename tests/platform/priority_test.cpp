/*
 * Checks the mapping from priority levels to nice values and its effect on a running process with
 * two threads. The process tests change priority in a forked child and bring the result back as an
 * exit code, where 0 means success.
 */
#include "platform/priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kestrine::platform {
namespace {

TEST(Priority, LevelsMapToNiceValues) {
    const std::pair<int, std::optional<int>> cases[] = {
        {-1, std::nullopt}, {0, 19},  {1, 15},          {2, 10}, {3, 0}, {4, -5},
        {5, -10},           {6, -20}, {7, std::nullopt}};
    for (const auto& [level, nice] : cases) {
        EXPECT_EQ(NiceValueForPriorityLevel(level), nice) << "level " << level;
    }
}

// On Linux a thread id is accepted here and yields that thread's own nice value, so both threads
// can be checked apart. A failed call returns -1, which no level maps to.
int NiceOf(pid_t tid) {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// Runs `body` in a child process that has a second thread, so the test
// process keeps its own priority. `body` gets both thread ids and answers
// 0 for success or a code that the failure message shows.
int InChildWithTwoThreads(const std::function<int(pid_t, pid_t)>& body) {
    pid_t child = fork();
    if (child == 0) {
        std::atomic<pid_t> workerTid{0};
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            workerTid = static_cast<pid_t>(syscall(SYS_gettid));
            while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds{1});
        });
        while (workerTid == 0) std::this_thread::yield();
        // The thread that called fork is the child's main thread, so its thread id equals
        // getpid().
        int code = body(getpid(), workerTid);
        stop = true;
        worker.join();
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is moved above the test codes: signal 11 gives 111.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(Priority, EveryThreadOfTheProcessFollowsTheLevel) {
    if (geteuid() != 0) GTEST_SKIP() << "raising priority needs root";
    int code = InChildWithTwoThreads([](pid_t main, pid_t worker) {
        // The order mixes raises and drops, and ends at 3, nice 0, which the out-of-range check
        // below relies on.
        for (int level : {6, 0, 5, 1, 4, 2, 3}) {
            SetProcessPriorityLevel(level);
            int want = *NiceValueForPriorityLevel(level);
            if (NiceOf(main) != want) return 10 + level;
            if (NiceOf(worker) != want) return 20 + level;
        }
        SetProcessPriorityLevel(7);
        SetProcessPriorityLevel(-1);
        return NiceOf(main) == 0 && NiceOf(worker) == 0 ? 0 : 30;
    });
    EXPECT_EQ(code, 0) << "1x: main thread at level x, 2x: worker at level x, 30: out of range";
}

TEST(Priority, ARefusedRaiseIsIgnored) {
    int code = InChildWithTwoThreads([](pid_t main, pid_t worker) {
        // Root could raise the priority again, so the child gives up that right first; the test
        // process keeps its user.
        if (geteuid() == 0 && setuid(65534) != 0) return 1;
        SetProcessPriorityLevel(1);
        if (NiceOf(main) != 15 || NiceOf(worker) != 15) return 2;
        SetProcessPriorityLevel(6);  // refused without the right
        return NiceOf(main) == 15 && NiceOf(worker) == 15 ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: setuid, 2: lowering failed, 3: refused raise changed something";
}

}  // namespace
}  // namespace kestrine::platform
