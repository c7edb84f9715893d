#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/win32/win32_busy_window.h"
#include "app/win32/win32_form1.h"
#include "db/string_list.h"
#include "deletion/workspace.h"
#include "platform/file_system.h"
#include "window/form1.h"
#include "window/paced_file_system.h"
#include "window/view_message_sink.h"

namespace vardeck {

// Everything one run of the window owns on Windows: the real file system,
// seen through the steps that keep the window drawn, the window, the
// workspace on the starting folder, and the window's logic.
class Win32WindowProgram {
public:
    Win32WindowProgram(HINSTANCE instance, std::optional<StringList> selection, const std::filesystem::path& startFolder);

    Win32Form1& Window() { return window_; }

private:
    std::unique_ptr<FileSystem> fs_;
    Win32BusyWindow busy_;
    PacedFileSystem pacedFs_;
    Win32Form1 window_;
    ViewMessageSink messages_{window_};
    Workspace ws_;
    TForm1 form1_{ws_, window_};
};

}  // namespace vardeck
