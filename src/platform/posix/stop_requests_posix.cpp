// Stop requests on POSIX: the three signals are blocked in every thread of
// the process (threads started later inherit the mask) and taken by one
// thread with sigtimedwait, so no handler runs at an arbitrary point and no
// state lives outside the watch.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/stop_requests.h"

namespace vardeck {
namespace {

StopSignal StopSignalOf(int signal) {
    switch (signal) {
        case SIGINT: return StopSignal::Interrupt;
        case SIGHUP: return StopSignal::HangUp;
        case SIGTERM: return StopSignal::Terminate;
        default: return StopSignal::None;
    }
}

class PosixStopRequests final : public StopRequests {
public:
    PosixStopRequests() {
        sigemptyset(&signals_);
        for (int signal : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&signals_, signal);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        thread_ = std::thread([this] { Watch(); });
    }
    ~PosixStopRequests() override {
        stopping_ = true;
        thread_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PosixStopRequests(const PosixStopRequests&) = delete;
    PosixStopRequests& operator=(const PosixStopRequests&) = delete;

    StopSignal Requested() const override { return requested_.load(); }

private:
    void Watch() {
        using Clock = std::chrono::steady_clock;
        Clock::time_point first{};
        const timespec tick{0, 100'000'000};
        while (!stopping_) {
            const int signal = sigtimedwait(&signals_, nullptr, &tick);
            if (signal < 0) continue;
            if (requested_ == StopSignal::None) {
                requested_ = StopSignalOf(signal);
                first = Clock::now();
                continue;
            }
            if (Clock::now() - first > std::chrono::seconds(1)) continue;
            // The second within a second: ended by it, as without a watch.
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            ::signal(signal, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            raise(signal);
        }
    }

    sigset_t signals_{};
    sigset_t previous_{};
    std::atomic<StopSignal> requested_{StopSignal::None};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<StopRequests> WatchStopRequests() { return std::make_unique<PosixStopRequests>(); }

int ExitStatusOf(StopSignal signal) {
    switch (signal) {
        case StopSignal::Interrupt: return 128 + SIGINT;
        case StopSignal::HangUp: return 128 + SIGHUP;
        case StopSignal::Terminate: return 128 + SIGTERM;
        case StopSignal::None: break;
    }
    return 0;
}

}  // namespace vardeck
