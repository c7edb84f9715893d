#pragma once

#include <filesystem>
#include <optional>

#include "app/qt/busy_window.h"
#include "app/qt/qt_form1.h"
#include "app/qt/qt_user_dialogs.h"
#include "db/string_list.h"
#include "deletion/workspace.h"
#include "platform/native_file_system.h"
#include "window/form1.h"
#include "window/paced_file_system.h"
#include "window/view_message_sink.h"

namespace vardeck {

// Everything one run of the window owns: the real file system, seen through
// the steps that keep the window drawn, the dialogs, the Qt window, the
// workspace on the starting folder, and the window's logic. Needs a QApplication.
class WindowProgram {
public:
    WindowProgram(std::optional<StringList> selection, const std::filesystem::path& startFolder);

    QtForm1& Window() { return window_; }
    TForm1& Form1() { return form1_; }

private:
    std::unique_ptr<FileSystem> fs_ = MakeNativeFileSystem();
    BusyWindow busy_;
    PacedFileSystem pacedFs_{*fs_, [this] { busy_.BetweenSteps(); }};
    QtUserDialogs dialogs_;
    QtForm1 window_{dialogs_, busy_};
    ViewMessageSink messages_{window_};
    Workspace ws_;
    TForm1 form1_{ws_, window_};
};

}  // namespace vardeck
