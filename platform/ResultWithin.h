#pragma once
// A blocking call that offers no deadline of its own (the system's name
// lookup) run within one: on a helper thread, awaited until a time.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace dravolt {

// The result of `work()`, run on a thread of its own, or nothing when it is
// not done by `until`. Work not done by then goes on alone and its result is
// destroyed when it ends, so `work` must own everything it uses.
template <typename Work> auto resultWithin(Work work, std::chrono::steady_clock::time_point until)
    -> std::optional<decltype(work())> {
    using Result = decltype(work());
    struct Shared {
        std::mutex lock;
        std::condition_variable done;
        std::optional<Result> result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work)]() mutable {
        Result result = work();
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->result.emplace(std::move(result));
        shared->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(shared->lock);
    if (!shared->done.wait_until(hold, until, [&shared] { return shared->result.has_value(); }))
        return std::nullopt;
    return std::move(shared->result);
}

}  // namespace dravolt
