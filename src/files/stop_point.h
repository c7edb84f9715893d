#pragma once

#include "db/failure.h"
#include "platform/stop_requests.h"

namespace vardeck {

// The Failure that ends a command at a point between two of its changes
// because a stop was asked for.
class StopAsked : public Failure {
public:
    explicit StopAsked(StopSignal signal);
    StopSignal signal;
};

// Throws StopAsked where a stop was asked for; nothing without a watch.
void StopIfAsked(const StopRequests* stops);

}  // namespace vardeck
