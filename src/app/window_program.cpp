/*
 * Turns the command line into an optional advance selection and builds the objects of one run
 * around it.
 */
#include "app/window_program.h"

namespace vardeck {

std::optional<StringList> SelectionFromArguments(int argc, const char* const* argv) {
    if (argc <= 1) return std::nullopt;
    StringList selection;
    // Index 0 is the program's name.
    for (int i = 1; i < argc; ++i) selection.Add(argv[i]);
    return selection;
}

WindowProgram::WindowProgram(std::optional<StringList> selection, const std::filesystem::path& startFolder)
    : ws_(pacedFs_, messages_, startFolder) {
    form1_ = std::make_unique<TForm1>(ws_, dialogs_, busy_);
    form1_->Selection = std::move(selection);
}

}  // namespace vardeck
