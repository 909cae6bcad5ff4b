// ParallelFor of passes.h. Parts are handed out from a shared counter, so a
// thread that the scheduler holds back delays only its current part.
// Exceptions on a worker reach the caller after every worker has ended.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rastrel::resample_detail {

template <class Fn>
void ParallelFor(std::uint32_t count, unsigned threads, Fn&& fn) {
    threads = std::max(1u, std::min<unsigned>(threads, count));
    if (threads <= 1) {
        if (count > 0) fn(std::uint32_t{0}, count);
        return;
    }
    // About eight parts a thread: enough to even out, few enough to stay cheap.
    const std::uint32_t part = std::max<std::uint32_t>(1, count / (threads * 8));
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&] {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const std::uint32_t begin = next.fetch_add(part, std::memory_order_relaxed);
                if (begin >= count) break;
                fn(begin, std::min(count, begin + part));
            }
        } catch (...) {
            std::lock_guard lock(errorLock);
            if (!error) error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    } catch (...) {
        // Fewer threads than asked for: the started ones and this one share the parts.
    }
    work();
    for (auto& w : workers) w.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace rastrel::resample_detail
