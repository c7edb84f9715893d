#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>

#include "app/busy_window.h"
#include "app/check_list_box.h"
#include "app/main_window.h"
#include "app/paced_file_system.h"
#include "app/user_dialogs.h"
#include "deletion/workspace.h"
#include "platform/posix_file_system.h"
#include "support/database_builder.h"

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
class ObservedFileSystem : public PosixFileSystem {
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

// One Form1 over a workspace on a real folder, as the program builds it: the
// workspace sees the file system through the steps that keep the window drawn.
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
    std::vector<std::string> TickedCodes() const;
    std::string Status() const;

    ScriptedDialogs dialogs;
    ObservedFileSystem fs;
    BusyWindow busy;
    PacedFileSystem pacedFs{fs, [this] { busy.BetweenSteps(); }};
    DialogMessageSink messages{dialogs};
    Workspace ws;
    std::unique_ptr<TForm1> form;
};

// Units 0012, ab7C and 0003 in service and 0040 out of service, in that file
// order; detector 12 and link 5 of 0012, detector 7 of ab7C; the unit file of 0012.
void WriteSmallDatabase(const std::filesystem::path& data);

// The files of a database folder without its backup folder.
TreeSnapshot WithoutBackup(TreeSnapshot snapshot);

}  // namespace vardeck::test
