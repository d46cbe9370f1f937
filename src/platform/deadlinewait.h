#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A blocking wait for a lock, run on a thread of its own, that the caller
// leaves after its deadline. The system wakes the thread when the holder lets
// go, so nobody polls, and no signal or timer is needed to end the wait,
// which would touch the whole process.
//
// `take` waits and returns what ended the wait (`Error{}` when the lock was
// taken). The answer is that, or nothing when `waitMs` ran out first: the
// thread then takes the lock when it comes all the same, and `letGo` (which
// closes the file) lets it go at once. Throws std::system_error when no
// thread can be started.
// A flag that, while a thread has it set, ends that thread's waits early
// once it turns true: the user asked to stop waiting. Not owned.
inline thread_local const std::atomic<bool>* waitCancel = nullptr;

// Whether the last wait on this thread ended because it was cancelled.
inline thread_local bool waitWasCancelled = false;

template <typename Error>
std::optional<Error> waitWithDeadline(int waitMs, std::function<Error()> take,
                                      std::function<void()> letGo) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
        bool left = false; // the caller gave up: letting go is the thread's
        Error error{};
    };
    const auto wait = std::make_shared<Wait>();
    std::thread([wait, take = std::move(take), letGo = std::move(letGo)] {
        const Error error = take();
        const std::lock_guard<std::mutex> guard(wait->mutex);
        wait->finished = true;
        wait->error = error;
        if (wait->left)
            letGo();
        else
            wait->ended.notify_one();
    }).detach();
    std::unique_lock<std::mutex> guard(wait->mutex);
    waitWasCancelled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A wait that may be cancelled looks at its flag every 50 ms.
    const std::atomic<bool>* const cancel = waitCancel;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const bool cancelled = cancel && cancel->load();
        if (now >= deadline || cancelled) {
            if (wait->finished)
                return wait->error;
            wait->left = true;
            waitWasCancelled = cancelled;
            return std::nullopt;
        }
        const auto slice = cancel ? std::min<std::chrono::steady_clock::duration>(
                                        deadline - now, std::chrono::milliseconds(50))
                                  : deadline - now;
        if (wait->ended.wait_for(guard, slice, [&] { return wait->finished; }))
            return wait->error;
    }
}
