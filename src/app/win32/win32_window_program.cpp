/*
 * Wires the parts of one window run together; the header's declaration order matters, since later
 * members are built from earlier ones.
 */
#include "app/win32/win32_window_program.h"

#include "platform/native_file_system.h"

namespace vardeck {

Win32WindowProgram::Win32WindowProgram(HINSTANCE instance, std::optional<StringList> selection,
                                       const std::filesystem::path& startFolder)
    : fs_(MakeNativeFileSystem()),
      pacedFs_(*fs_, [this] { busy_.BetweenSteps(); }),
      window_(instance, busy_),
      ws_(pacedFs_, messages_, startFolder) {
    form1_.Selection = std::move(selection);
    window_.Attach(form1_);
}

}  // namespace vardeck
