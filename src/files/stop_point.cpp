/*
 * Turns a pending stop signal into a StopAsked failure whose text names the signal, thrown at the
 * point where the caller polls for it.
 */
#include "files/stop_point.h"

namespace vardeck {
namespace {

const char* TextOf(StopSignal signal) {
    switch (signal) {
        case StopSignal::HangUp: return "Stopped: the terminal hung up";
        case StopSignal::Terminate: return "Stopped by a request to end (TERM)";
        case StopSignal::Interrupt:
        // None does not get here from StopIfAsked, which throws only for other values.
        case StopSignal::None: break;
    }
    return "Interrupted (Ctrl-C)";
}

}  // namespace

StopAsked::StopAsked(StopSignal signal) : Failure(TextOf(signal)), signal(signal) {}

void StopIfAsked(const StopRequests* stops) {
    if (!stops) return;
    if (const StopSignal signal = stops->Requested(); signal != StopSignal::None) throw StopAsked(signal);
}

}  // namespace vardeck
