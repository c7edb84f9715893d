#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/busy_window.h"
#include "app/main_window.h"
#include "app/paced_file_system.h"
#include "app/qt_user_dialogs.h"
#include "db/string_list.h"
#include "deletion/workspace.h"
#include "platform/posix_file_system.h"

namespace vardeck {

// The advance selection from the command line: every argument after the
// program's name, unaltered and in order; absent when there is none.
std::optional<StringList> SelectionFromArguments(int argc, const char* const* argv);

// Everything one run of the window owns: the real file system, seen through
// the steps that keep the window drawn, the dialogs, the workspace on the
// starting folder, and Form1. Needs a QApplication.
class WindowProgram {
public:
    WindowProgram(std::optional<StringList> selection, const std::filesystem::path& startFolder);

    TForm1& Form1() { return *form1_; }

private:
    PosixFileSystem fs_;
    BusyWindow busy_;
    PacedFileSystem pacedFs_{fs_, [this] { busy_.BetweenSteps(); }};
    QtUserDialogs dialogs_;
    DialogMessageSink messages_{dialogs_};
    Workspace ws_;
    std::unique_ptr<TForm1> form1_;
};

}  // namespace vardeck
