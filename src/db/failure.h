#pragma once

#include <stdexcept>
#include <string>

namespace vardeck {

// The one failure type of the program: it carries the short text the user sees.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace vardeck
