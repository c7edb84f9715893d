#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/string_list.h"
#include "deletion/workspace.h"
#include "fake_view.h"
#include "platform/fault_file_system.h"
#include "platform/forwarding_file_system.h"
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "window/form1.h"
#include "window/paced_file_system.h"
#include "window/view_message_sink.h"

namespace vardeck::test {

using Texts = std::vector<std::string>;

// The real disk, with as much free room as a test gives it.
class DiskWithRoom : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    IoStatus FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) override;

    std::optional<std::uint64_t> room;  // none: as the disk says
};

// The small database in `data`, and a folder `elsewhere` beside it without one.
struct Site {
    Site();
    ScratchFolder scratch;
    std::filesystem::path data = scratch.data();
    std::filesystem::path elsewhere = scratch.root() / "elsewhere";
};

// The window's logic over a fake view, on a real folder, as the program
// builds them: the workspace sees the file system through the steps, and
// through faults a test may arm.
struct Desk {
    explicit Desk(const std::filesystem::path& start, std::optional<StringList> selection = {});
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // A command as the view hands it over: through the default error handler.
    void Run(void (TForm1::*handler)()) { form.Run(handler); }

    test::NativeFileSystem posix;
    FaultFileSystem faults{posix};
    DiskWithRoom disk{faults};
    FakeView view;
    PacedFileSystem paced{disk, [this] { view.Step(); }};
    ViewMessageSink messages{view};
    Workspace ws;
    TForm1 form{ws, view};
};

}  // namespace vardeck::test
