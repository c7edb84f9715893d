#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/win32/win32_io.h"

namespace vardeck {

// The real file system on Windows, in the form the traffic system's own
// programs use it. Share-denying opens are CreateFileW with share mode 0, so a
// file another process holds is refused at once; every write goes to a hidden
// temporary in the target's folder, is flushed and then moved over the target
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so a failure never
// leaves a target half-written. Names are the system's own, without regard
// to letter case; reparse points (links of every kind) are never followed.
//
// Each folder is opened once per FolderSession and held open, without sharing
// its deletion, until the session ends: a folder cannot be renamed or swapped
// for a link while a command works in it. Only the base folder the user chose
// is reached by its path, following links; kParentFolder among the sub-folders
// is the parent of the folder actually reached. Every path is in the \\?\ form.
class Win32FileSystem : public FileSystem {
public:
    Win32FileSystem();
    ~Win32FileSystem() override;

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    // Opened (and small ones read) by a few threads ahead of their use (win32_files_ahead.cpp).
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                          std::size_t headBytes) override;
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    // Several at a time, on a few threads (win32_identify_all.cpp).
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override;
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    std::unique_ptr<LinkQueue> StartLinking() override { return LinksWhenTaken(); }
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    void DeletionsToCome(std::span<const FilePath> files) override;
    IoStatus HoldUntilReplaced(const FilePath& file, const FileIdentity& identity) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus ListEntries(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) override;
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

    // The hidden file in a folder whose byte range holds the folder for one
    // run; it stays after the run (an empty hidden file no search finds).
    static constexpr const wchar_t* kLockFileName = L".vardeck-lock";

protected:
    void BeginFolderSession() override;
    void EndFolderSession() override;

private:
    friend class Win32CopyBatch;
    friend class Win32FilesAhead;
    friend class Win32WriteBatch;

    // One folder of the command: its path and the handle that keeps it there.
    struct Folder {
        std::string key;
        std::wstring path;  // \\?\ form
        win32::Handle handle;
        std::uint64_t volume = 0;  // its volume's serial number, which its files share
        std::optional<FolderListing> listing;
    };

    // A file of a folder, as the calls address it.
    struct Target {
        Folder* folder = nullptr;
        std::wstring path;
        std::string name;  // as the folder lists it, where it exists in another letter case
    };

    Folder* FolderOf(const FolderPath& folder, IoStatus* failure);
    // Identify's part after Locate: Win32 calls only, so any thread may make them.
    static IoStatus IdentifyLocated(const Target& target, std::optional<FileIdentity>* identity);
    Folder* Opened(std::string key, std::wstring path, IoStatus* failure);
    FolderListing* ListingOf(Folder& folder, IoStatus* failure);
    // The listing of a folder named by its path: none (and Ok) where the folder is missing.
    IoStatus ListingOfFolder(const FolderPath& folder, FolderListing** listing);
    // The file's folder and path; nullopt (NotFound) where the folder is
    // missing or the leaf names no file on Windows.
    std::optional<Target> Locate(const FilePath& file, IoStatus* failure);
    // The name an existing file bears in its folder (the leaf in another
    // letter case, perhaps); nullopt where no entry has it.
    std::optional<std::string> ActualName(Folder& folder, const std::string& leaf);

    // Opens the file with sharing denied, as the one thing that may touch it
    // until it is closed; an ordinary file only (a folder or a reparse point
    // at the name is no file: NotFound). A file held until it is replaced is
    // read through a second handle of the one that holds it.
    IoStatus OpenDenyingSharing(const Target& target, DWORD access, win32::Handle* opened);
    // The handle that holds the file until it is replaced (see
    // HoldUntilReplaced), handed over to the change that replaces or deletes
    // it; an empty handle where none holds it.
    win32::Handle TakeHeld(const Target& target);
    std::string HeldKey(const Target& target) const;
    // The existing target of a replacement, held so that it is known that no
    // other process has it open; nothing held where no file bears the name.
    // A file held since its backup is taken over, or with takeHeld false (a
    // look ahead of the replacement) looked at and left held.
    IoStatus GuardTarget(const Target& target, win32::Handle* held, std::optional<FileIdentity>* found,
                         DWORD* attributes, bool takeHeld = true);
    // A new hidden temporary in the folder, opened for writing.
    IoStatus CreateTemporary(const Folder& folder, win32::Handle* file, std::wstring* path);
    // Flushes the temporary, gives it the attributes of what it replaces and
    // closes it; then moves it over the target (the guard let go first).
    IoStatus PutInPlace(win32::Handle& temporary, const std::wstring& temporaryPath, win32::Handle& guard,
                        DWORD attributes, const Target& target);
    IoStatus Replace(const FilePath& file, std::span<const std::uint8_t> data,
                     const std::optional<FileIdentity>* expected, FileIdentity* written);
    // How a deletion compares the file it holds with the one expected: by
    // its whole identity, or (a file the caller itself put there, whose
    // renaming touched its times) only as the same file of the volume.
    enum class Compare { WholeIdentity, SameFile };
    IoStatus Delete(const FilePath& file, const FileIdentity* expected, Compare compare = Compare::WholeIdentity);
    // The file held for its deletion (DELETE access, sharing denied) and
    // compared: NotFound, Changed or Locked as the deletion would fail.
    // A file held since its backup is compared through the handle that holds
    // it: taken over (the deletion's own), or a second handle of it (a look
    // ahead of the deletion, which leaves it held).
    IoStatus HeldForDeletion(const Target& target, const FileIdentity* expected, Compare compare, bool takeHeld,
                             win32::Handle* held);
    void NoteCreated(Folder& folder, const std::string& name, FolderListing::Type type);
    void NoteRemoved(Folder& folder, const std::string& name);

    std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
    // Files held with sharing denied from their backup to their replacement, by HeldKey.
    std::unordered_map<std::string, win32::Handle> held_;
    int sessions_ = 0;
    std::mt19937_64 random_;
};

}  // namespace vardeck
