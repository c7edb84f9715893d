#pragma once

#include <string>
#include <vector>

#include "db/message_sink.h"

namespace vardeck::test {

// Keeps every message the core shows, in order.
class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

}  // namespace vardeck::test
