#pragma once

#include <memory>

namespace vardeck {

// A request from outside to stop the command under way.
enum class StopSignal { None, Interrupt, HangUp, Terminate };

// Watches for stop requests (Ctrl-C, a hang-up of the terminal, TERM) while
// it lives. The first is noted and waits until the command asks, at a point
// between two of its changes; a second within a second ends the process at
// once, as the first would without a watch. Start it before any thread of
// the command.
class StopRequests {
public:
    virtual ~StopRequests() = default;
    // The first request since the watch began, or None.
    virtual StopSignal Requested() const = 0;
};

// No watch: nothing ever asks to stop.
class NeverStops : public StopRequests {
public:
    StopSignal Requested() const override { return StopSignal::None; }
};

// The platform's watch (platform/posix/stop_requests_posix.cpp, platform/win32/...).
std::unique_ptr<StopRequests> WatchStopRequests();

// The exit status a shell reports for a process ended by that request (130 for Ctrl-C).
int ExitStatusOf(StopSignal signal);

}  // namespace vardeck
