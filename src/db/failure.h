#pragma once

#include <stdexcept>
#include <string>

namespace vardeck {

// The one failure type of the program: it carries the short text the user sees.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

// A failure met before the command changed anything in the database folder
// (the backup folder aside): the window can give itself back as it was.
class Refusal : public Failure {
public:
    using Failure::Failure;
};

// Runs the steps of a command that come before its first change: a failure
// of theirs is a refusal, with its text unchanged.
template <typename Steps>
decltype(auto) RefusedIfFails(Steps&& steps) {
    try {
        return steps();
    } catch (const Refusal&) {
        throw;
    } catch (const Failure& failure) {
        throw Refusal(failure.what());
    }
}

}  // namespace vardeck
