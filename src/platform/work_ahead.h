#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vardeck {

// Does work(0) .. work(count - 1) on a few threads, at most `window` items
// beyond the one the caller takes next, so that a disk that serves several
// requests at once gets several while the caller uses the results in order.
// An item no thread has started yet is done by the caller itself when it
// takes it, so a caller never waits behind a thread that has not begun.
// work must not throw; each item is done exactly once.
// Threads beside the caller for a list worked ahead: from the cache they keep
// the processors busy, more only wait for one.
inline constexpr std::size_t kThreadsAhead = 4;

// A thread running `body`, or none where the system will not start one (at
// its limit of threads, or of memory): the caller then does the work itself,
// so fewer threads (or none) only take longer.
std::optional<std::thread> ThreadIfPossible(std::function<void()> body);

class WorkAhead {
public:
    // A thread takes `run` items at a time (the caller still one): items of
    // a few microseconds each would otherwise have every thread queue for the lock
    // once per item.
    WorkAhead(std::size_t count, std::size_t threads, std::size_t window, std::function<void(std::size_t)> work,
              std::size_t run = 1);
    // Waits for the items started, starts no more.
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Returns once item `index` is done. Items are taken in order, each once.
    void Take(std::size_t index);

    // Starts `more` threads besides the first ones; called by the caller's thread.
    void AddThreads(std::size_t more);

    // While one lasts, no item is being worked on and none is started (a
    // thread's run of items is done to its end before it begins).
    class Pause {
    public:
        explicit Pause(WorkAhead& work);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        WorkAhead& work_;
    };

private:
    void Work();

    const std::size_t count_;
    const std::size_t window_;
    const std::size_t run_;
    const std::function<void(std::size_t)> work_;
    std::mutex mutex_;
    // Room for half a window ahead, or the caller stops: idle threads are woken
    // for a run of items, not for each one the caller takes.
    std::condition_variable roomAhead_;
    std::condition_variable itemDone_;  // also: the last item being worked on is done
    std::vector<char> done_;
    std::size_t next_ = 0;   // the next item to start
    std::size_t taken_ = 0;  // items the caller has taken
    std::size_t working_ = 0;  // items started and not yet done
    std::size_t idle_ = 0;     // threads waiting for room
    bool paused_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vardeck
