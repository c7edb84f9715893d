#pragma once

#include <cstddef>
#include <string_view>

#include "deletion/run_context.h"

namespace vardeck {

// Tells the run's progress sink how far a long loop
// has got: at its start and whenever another hundredth of it is done.
class ProgressReporter {
public:
    ProgressReporter(const RunContext& run, std::string_view stage, std::size_t total)
        : sink_(run.progress), stage_(stage), total_(total) {
        if (total_ > 0) sink_.Progress(stage_, 0, total_);
    }

    void Step() {
        ++done_;
        if (total_ == 0) return;
        const std::size_t hundredths = done_ * 100 / total_;
        if (hundredths == reported_ && done_ != total_) return;
        reported_ = hundredths;
        sink_.Progress(stage_, done_, total_);
    }

private:
    ProgressSink& sink_;
    std::string_view stage_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t reported_ = 0;
};

}  // namespace vardeck
