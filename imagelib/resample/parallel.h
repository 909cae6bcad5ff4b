// ParallelFor of passes.h. Exceptions on a worker are passed to the caller
// after every worker has ended.
#pragma once

#include <algorithm>
#include <exception>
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
    std::vector<std::exception_ptr> errors(threads);
    auto part = [&](unsigned t) {
        const auto begin = static_cast<std::uint32_t>(std::uint64_t{count} * t / threads);
        const auto end = static_cast<std::uint32_t>(std::uint64_t{count} * (t + 1) / threads);
        try {
            fn(begin, end);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t) workers.emplace_back(part, t);
    } catch (...) {
        // Could not start them all: the started ones finish, the rest run here.
        for (unsigned t = static_cast<unsigned>(workers.size()) + 1; t < threads; ++t) part(t);
    }
    part(0);
    for (auto& w : workers) w.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace rastrel::resample_detail
