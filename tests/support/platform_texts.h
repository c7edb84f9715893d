#pragma once

#include <string>

#include "platform/io_status.h"

namespace vardeck::test {

// What a message shows of a failure the tests' doubles make, as the platform
// numbers and words it ("I/O error 5" and "Permission denied" on Linux,
// "I/O error 31" and "Access denied" on Windows).
inline std::string IoErrorText(IoCondition condition) {
    return "I/O error " + std::to_string(IoStatus::Failed(condition).code);
}
inline std::string DeniedText() { return IoStatus::Failed(IoCondition::AccessDenied).Text(); }

}  // namespace vardeck::test
