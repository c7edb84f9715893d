#pragma once

#include <string>

namespace vardeck {

// Where a plain message goes that the core shows in the middle of an operation
// (a detector file that cannot be opened, "rdsects." ...): a modal box in the
// window, a line on stderr in the command-line tool, a record in tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace vardeck
