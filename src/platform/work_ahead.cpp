/*
 * Runs numbered work items on threads that stay a bounded distance ahead of a caller taking the
 * results in order. Work claims a run of items under the mutex, does them unlocked and then marks
 * them done. Take does an item itself if no thread has claimed it, otherwise waits for it, and by
 * raising taken_ makes room for more. Pause and the destructor hold back new runs but let claimed
 * ones end.
 */
#include "platform/work_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace vardeck {

WorkAhead::WorkAhead(std::size_t count, std::size_t threads, std::size_t window, std::function<void(std::size_t)> work,
                     std::size_t run)
    : count_(count),
      window_(std::max<std::size_t>(window, 1)),
      run_(std::max<std::size_t>(run, 1)),
      work_(std::move(work)),
      done_(count, 0) {
    AddThreads(std::min(threads, count));
}

std::optional<std::thread> ThreadIfPossible(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

void WorkAhead::AddThreads(std::size_t more) {
    // The caller does every item no thread takes.
    for (std::size_t i = 0; i < more; ++i) {
        std::optional<std::thread> thread = ThreadIfPossible([this] { Work(); });
        if (!thread) return;
        threads_.push_back(std::move(*thread));
    }
}

WorkAhead::~WorkAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomAhead_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        roomAhead_.wait(lock,
                        [this] {
                            return stopping_ || next_ == count_ || (!paused_ && next_ < taken_ + window_);
                        });
        --idle_;
        if (stopping_ || next_ == count_) return;
        const std::size_t first = next_;
        // With count_ 10, run_ 4, taken_ 5, window_ 3 and next_ 6, the window cuts the run to
        // items 6 and 7.
        const std::size_t last = std::min({count_, first + run_, taken_ + window_});
        next_ = last;
        working_ += last - first;
        lock.unlock();
        for (std::size_t index = first; index < last; ++index) work_(index);
        lock.lock();
        std::fill(done_.begin() + static_cast<std::ptrdiff_t>(first), done_.begin() + static_cast<std::ptrdiff_t>(last), 1);
        working_ -= last - first;
        // The caller is the one waiter on itemDone_, so notify_one is enough. It is woken for the
        // run holding item taken_, the one it takes next, or when a pause sees the last run end.
        if ((first <= taken_ && taken_ < last) || (paused_ && working_ == 0)) itemDone_.notify_one();
    }
}

void WorkAhead::Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (next_ == index) {
        ++next_;
        lock.unlock();
        work_(index);
        lock.lock();
        done_[index] = 1;
    }
    itemDone_.wait(lock, [&] { return done_[index] != 0; });
    taken_ = index + 1;
    // With window_ 8 and next_ 20 a thread could start at taken_ 13, but sleepers are woken only
    // from 16 on, when half a window is free.
    const bool wake = idle_ > 0 && next_ < count_ && next_ + window_ / 2 <= taken_ + window_;
    lock.unlock();
    if (wake) roomAhead_.notify_all();
}

WorkAhead::Pause::Pause(WorkAhead& work) : work_(work) {
    std::unique_lock lock(work_.mutex_);
    work_.paused_ = true;
    work_.itemDone_.wait(lock, [this] { return work_.working_ == 0; });
}

WorkAhead::Pause::~Pause() {
    {
        std::lock_guard lock(work_.mutex_);
        work_.paused_ = false;
    }
    work_.roomAhead_.notify_all();
}

}  // namespace vardeck
