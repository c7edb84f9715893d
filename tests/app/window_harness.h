#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>

#include "app/qt/busy_window.h"
#include "app/qt/check_list_box.h"
#include "app/qt/qt_form1.h"
#include "app/qt/user_dialogs.h"
#include "deletion/workspace.h"
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "support/small_database.h"
#include "window/form1.h"
#include "window/paced_file_system.h"
#include "window/view_message_sink.h"

namespace vardeck::test {

// Answers the window's dialogs without blocking and keeps what it was shown.
class ScriptedDialogs : public UserDialogs {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Gives the next queued folder, or `start` as a cancel does when none is queued.
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override;

    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> folderDialogStarts;
    std::deque<std::filesystem::path> chosenFolders;
};

// The real file system, letting the test look at the window whenever a file
// is opened, copied, written or deleted, which is in the middle of a load, a
// run or a restore.
class ObservedFileSystem : public test::NativeFileSystem {
public:
    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    // Through Open, so that the test sees each file of a load as it is opened.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    // A restore's copies and a run's staged changes are accesses too.
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    // A folder named in `unlistable` (as FolderPath::Display names it) cannot be
    // listed, as one without read permission for an ordinary user.
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;

    std::function<void()> onFileAccess;
    std::vector<std::string> unlistable;
};

// One Qt window and its logic over a workspace on a real folder, as the
// program builds them: the workspace sees the file system through the steps
// that keep the window drawn.
class WindowHarness {
public:
    explicit WindowHarness(const std::filesystem::path& startFolder, std::optional<StringList> selection = {});

    // Shows the window; its first show runs FormShow.
    void Show();
    // Chooses a menu command as the user would; fails the test when the menu
    // does not offer it at the moment.
    void Choose(const char* actionName);

    QAction& Action(const char* name) const;
    // Captions of the top-level menu items on the bar, left to right.
    std::vector<std::string> VisibleMenu() const;
    CheckListBox& List() const;
    std::vector<std::string> ItemTexts() const;
    // Ticks the items showing these texts, as a click on each does.
    void Tick(const std::vector<std::string>& texts);
    // The codes of the ticked items, as the window's logic reads them.
    std::vector<std::string> TickedCodes() const;
    std::string Status() const;

    ScriptedDialogs dialogs;
    ObservedFileSystem fs;
    BusyWindow busy;
    PacedFileSystem pacedFs{fs, [this] { busy.BetweenSteps(); }};
    std::unique_ptr<QtForm1> form;
    ViewMessageSink messages{*form};
    Workspace ws;
    TForm1 presenter{ws, *form};
};

}  // namespace vardeck::test
