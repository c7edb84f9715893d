/*
 * Hands the selection to form1_ before attaching it to window_, whose commands then reach it.
 */
#include "app/qt/window_program.h"

namespace vardeck {

WindowProgram::WindowProgram(std::optional<StringList> selection, const std::filesystem::path& startFolder)
    : ws_(pacedFs_, messages_, startFolder) {
    form1_.Selection = std::move(selection);
    window_.Attach(form1_);
}

}  // namespace vardeck
