/*
 * Puts a real Qt window over a workspace on a real folder and gives a test the means to drive it
 * and read it back. Commands go in through the form's named actions, and dialogs are answered from
 * a queue the test fills. File calls run the test's onFileAccess hook first and then the native
 * file system, so the test can look at the window in the middle of an operation. Looking up an
 * action or list the form lacks throws.
 */
#include "window_harness.h"

#include "platform/hooked_batches.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QWindow>

namespace vardeck::test {

std::filesystem::path ScriptedDialogs::ChooseFolder(const std::filesystem::path& start) {
    // Recorded before the queue is looked at, so a dialog that ends as a cancel still leaves its
    // start folder behind for the test.
    folderDialogStarts.push_back(start);
    if (chosenFolders.empty()) return start;
    std::filesystem::path chosen = chosenFolders.front();
    chosenFolders.pop_front();
    return chosen;
}

IoStatus ObservedFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    // The hook runs before the file is touched, and an unset one is skipped. The base class is
    // named in the call because a plain Open would come straight back here.
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::Open(file, mode, opened);
}

CopyResult ObservedFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::CopyFile(source, target);
}

IoStatus ObservedFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::WriteFile(file, data);
}

IoStatus ObservedFileSystem::DeleteFile(const FilePath& file) {
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::DeleteFile(file);
}

IoStatus ObservedFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                             const std::optional<FileIdentity>& expected, FileIdentity* written) {
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::WriteFileIfSame(file, data, expected, written);
}

IoStatus ObservedFileSystem::List(const FolderPath& folder, const NamePattern& pattern,
                                  std::vector<std::string>* names) {
    // The match is on the exact Display text. The names are cleared so that a refused listing
    // cannot leave entries from an earlier call in the caller's vector.
    if (std::find(unlistable.begin(), unlistable.end(), folder.Display()) != unlistable.end()) {
        names->clear();
        return IoStatus::Failed(IoCondition::AccessDenied);
    }
    return NativeFileSystem::List(folder, pattern, names);
}

IoStatus ObservedFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    if (onFileAccess) onFileAccess();
    return NativeFileSystem::DeleteFileIfSame(file, expected);
}

std::unique_ptr<CopyBatch> ObservedFileSystem::StartCopyBackBatch() {
    // The native class makes the batch, so the hook is wrapped around it here instead of being
    // called once at the start.
    return HookCopyBatch(NativeFileSystem::StartCopyBackBatch(), onFileAccess, HookedCalls::FileAccess);
}

std::unique_ptr<WriteBatch> ObservedFileSystem::StartWriteBatch() {
    return HookWriteBatch(NativeFileSystem::StartWriteBatch(), onFileAccess, HookedCalls::FileAccess);
}

// Members are built in the order the header declares them, so form exists before messages and
// presenter bind to *form. Moving form below either of them would make them dereference an empty
// pointer.
WindowHarness::WindowHarness(const std::filesystem::path& startFolder, std::optional<StringList> selection)
    : form(std::make_unique<QtForm1>(dialogs, busy)), ws(pacedFs, messages, startFolder) {
    presenter.Selection = std::move(selection);
    form->Attach(presenter);
}

void WindowHarness::Show() {
    form->show();
    // As on a desktop, the window is on the screen before the user chooses a command.
    QDeadlineTimer deadline(5000);
    // Gives up quietly after five seconds: a window that never gets exposed does not fail the test
    // here.
    while (!form->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// An unknown name throws from Action, while a known but hidden or disabled one records a failure
// and returns untriggered, so the test carries on after it.
void WindowHarness::Choose(const char* actionName) {
    QAction& action = Action(actionName);
    bool offered = action.isVisible() && action.isEnabled();
    // An entry of the drop-down is offered only while "Check" is on the bar.
    if (!form->menuBar()->actions().contains(&action)) offered = offered && Action("CheckAll1").isVisible();
    if (!offered) {
        ADD_FAILURE() << "the menu does not offer " << actionName;
        return;
    }
    action.trigger();
}

QAction& WindowHarness::Action(const char* name) const {
    auto* action = form->findChild<QAction*>(QString::fromLatin1(name));
    if (!action) throw std::runtime_error(std::string("no action ") + name);
    return *action;
}

std::vector<std::string> WindowHarness::VisibleMenu() const {
    std::vector<std::string> captions;
    for (QAction* action : form->menuBar()->actions())
        if (action->isVisible()) captions.push_back(action->text().toStdString());
    return captions;
}

CheckListBox& WindowHarness::List() const {
    auto* list = form->findChild<CheckListBox*>(QStringLiteral("CB"));
    if (!list) throw std::runtime_error("no check list CB");
    return *list;
}

std::vector<std::string> WindowHarness::ItemTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < List().count(); ++row) texts.push_back(List().item(row)->text().toStdString());
    return texts;
}

// Only adds ticks: rows with other texts keep their state, and a text that no row shows is passed
// over without a failure.
void WindowHarness::Tick(const std::vector<std::string>& texts) {
    for (int row = 0; row < List().count(); ++row)
        if (std::find(texts.begin(), texts.end(), List().item(row)->text().toStdString()) != texts.end())
            List().item(row)->setCheckState(Qt::Checked);
}

// Row i of the list stands for items[i] of the presenter, so the result holds unit codes and not
// the texts shown. The loop stops at the shorter of the two.
std::vector<std::string> WindowHarness::TickedCodes() const {
    const std::vector<bool> ticks = form->Ticks();
    const std::vector<UnitCode>& items = presenter.State().items;
    std::vector<std::string> ticked;
    for (std::size_t i = 0; i < ticks.size() && i < items.size(); ++i)
        if (ticks[i]) ticked.push_back(items[i]);
    return ticked;
}

std::string WindowHarness::Status() const { return form->StatusText().toStdString(); }

}  // namespace vardeck::test
