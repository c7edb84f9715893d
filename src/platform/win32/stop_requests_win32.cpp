#include <atomic>
#include <chrono>

#include "platform/stop_requests.h"
#include "platform/win32/windows_api.h"

namespace vardeck {
namespace {

StopSignal StopSignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: return StopSignal::Interrupt;
        case CTRL_CLOSE_EVENT: return StopSignal::HangUp;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: return StopSignal::Terminate;
        default: return StopSignal::None;
    }
}

class Win32StopRequests;

// The console calls its handlers with the event alone: the one watch of the
// process is where they find it (the system's own design, not state of ours).
std::atomic<Win32StopRequests*> theWatch{nullptr};

class Win32StopRequests final : public StopRequests {
public:
    Win32StopRequests() {
        theWatch = this;
        SetConsoleCtrlHandler(&Handle, TRUE);
    }
    ~Win32StopRequests() override {
        SetConsoleCtrlHandler(&Handle, FALSE);
        theWatch = nullptr;
    }
    Win32StopRequests(const Win32StopRequests&) = delete;
    Win32StopRequests& operator=(const Win32StopRequests&) = delete;

    StopSignal Requested() const override { return requested_.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // Runs on a thread of the system's. TRUE: noted, the command goes on to
    // its next point between two changes; FALSE: the second within a second,
    // which ends the process as without a watch.
    static BOOL WINAPI Handle(DWORD event) {
        Win32StopRequests* watch = theWatch.load();
        const StopSignal signal = StopSignalOf(event);
        if (!watch || signal == StopSignal::None) return FALSE;
        StopSignal none = StopSignal::None;
        if (watch->requested_.compare_exchange_strong(none, signal)) {
            watch->first_ = Clock::now().time_since_epoch().count();
            return TRUE;
        }
        const auto since = Clock::now().time_since_epoch() - Clock::duration(watch->first_.load());
        return since > std::chrono::seconds(1) ? TRUE : FALSE;
    }

    std::atomic<StopSignal> requested_{StopSignal::None};
    std::atomic<Clock::rep> first_{0};
};

}  // namespace

std::unique_ptr<StopRequests> WatchStopRequests() { return std::make_unique<Win32StopRequests>(); }

// The statuses a shell gives a process ended by the request, as on Linux, so
// that scripts read one contract.
int ExitStatusOf(StopSignal signal) {
    switch (signal) {
        case StopSignal::Interrupt: return 130;
        case StopSignal::HangUp: return 129;
        case StopSignal::Terminate: return 143;
        case StopSignal::None: break;
    }
    return 0;
}

}  // namespace vardeck
