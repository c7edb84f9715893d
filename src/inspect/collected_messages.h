#pragma once

#include <string>
#include <vector>

#include "db/message_sink.h"

namespace vardeck {

// Keeps the core's plain messages, for a dry run that reports them instead of printing them.
class CollectedMessages : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

}  // namespace vardeck
