// Stop requests on Windows: not watched yet, so a Ctrl-C or a closed console
// ends the process at once as it always did (the watch with
// SetConsoleCtrlHandler is still to come). The exit statuses are those a
// POSIX shell reports, so that scripts read one table.

#include "platform/stop_requests.h"

namespace vardeck {

std::unique_ptr<StopRequests> WatchStopRequests() { return std::make_unique<NeverStops>(); }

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
