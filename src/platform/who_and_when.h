#pragma once

#include <string>

namespace vardeck {

// What a record of a run says about when and by whom it was made.
std::string UtcNow();    // "2026-12-16T08:30:00Z"
std::string UserName();  // the account the program runs as
std::string HostName();

}  // namespace vardeck
