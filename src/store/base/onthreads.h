#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <thread>
#include <vector>

// Runs `work(i)` for every i below `count` on up to `threads` threads, the
// calling one among them.
inline void onThreads(std::size_t count, unsigned threads,
                      const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::future<void>> helpers;
    for (unsigned i = 1; i < threads && i < count; ++i)
        helpers.push_back(std::async(std::launch::async, run));
    run();
    for (std::future<void>& helper : helpers)
        helper.get();
}

// The threads for work over `items` things: one for every `perThread` of
// them, up to `most` and what the machine has; a small job is done at once,
// sooner than threads are started for it.
inline unsigned threadsFor(std::size_t items, std::size_t perThread, unsigned most) {
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::min<std::size_t>({most, machine, 1 + items / perThread}));
}
