#pragma once

#include <cstddef>
#include <string_view>

#include "deletion/progress_sink.h"

namespace vardeck {

// The stages of a dry run named for what it works out: it backs up, deletes
// and saves nothing, so it must not say it does.
class PlanProgress : public ProgressSink {
public:
    explicit PlanProgress(ProgressSink& shown) : shown_(shown) {}
    void Progress(std::string_view stage, std::size_t done, std::size_t total) override;

private:
    ProgressSink& shown_;
};

}  // namespace vardeck
