#pragma once

#include <cstddef>
#include <string_view>

namespace vardeck {

// Told how far a long command has got (the command-line tool shows it on a terminal).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // `done` of `total` steps of the stage; a total of 0 is a stage without a
    // count (the flush of the backup), told once as it starts.
    virtual void Progress(std::string_view stage, std::size_t done, std::size_t total) = 0;
};

// Where progress goes when nobody shows it.
class NoProgress : public ProgressSink {
public:
    void Progress(std::string_view, std::size_t, std::size_t) override {}
};

}  // namespace vardeck
