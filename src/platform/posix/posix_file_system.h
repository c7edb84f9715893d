#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/posix/posix_io.h"
#include "platform/temporary_name.h"

namespace vardeck {

class PosixLockedAhead;

// The real file system. Share-denying opens take flock(LOCK_EX | LOCK_NB);
// every write goes to a hidden temporary file in the target folder that is
// renamed over the target, so a failure never leaves a target half-written.
//
// Each folder is opened once per FolderSession (see there) and every
// call inside it goes through that descriptor with the *at calls and
// O_NOFOLLOW on the last component: a folder renamed or swapped for a link
// after it was opened is never followed. Only the base folder the user chose
// is opened by its path, following links; kParentFolder among the sub-folders
// is ".." of the folder actually opened.
class PosixFileSystem : public FileSystem {
public:
    // Where a thread of a list is to look for a file: its folder's descriptor
    // (shared, so the thread needs nothing else of this file system) and the
    // name first guessed; no folder where only the caller's own call can tell.
    struct ThreadLookup {
        std::shared_ptr<posix::Descriptor> folder;
        std::string name;
    };

    PosixFileSystem();
    ~PosixFileSystem() override;

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    // Several files in flight at once (see posix_files_ahead.cpp).
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t headBytes) override;
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override;
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Made by a thread beside the caller (see posix_link_queue.cpp).
    std::unique_ptr<LinkQueue> StartLinking() override;
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    // Opened and locked by a few threads ahead of their deletion.
    void DeletionsToCome(std::span<const FilePath> files) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus ListEntries(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) override;
    // An advisory lock keeps no other program from opening the file: nothing to hold.
    IoStatus HoldUntilReplaced(const FilePath&, const FileIdentity&) override { return IoStatus::Ok(); }
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

protected:
    // A session starts with no folder open; the folders opened in it are
    // closed when the outermost session ends.
    void BeginFolderSession() override;
    void EndFolderSession() override;

private:
    friend class PosixCopyBatch;
    friend class PosixLinkQueue;
    friend class PosixWriteBatch;
    friend class PosixLockedAhead;

    // One folder of the command, opened once (O_PATH) and listed at most once.
    struct Folder {
        std::string key;
        std::shared_ptr<posix::Descriptor> fd;  // shared with copies still to be named
        std::optional<FolderListing> listing;
        int fdNumber() const { return fd->get(); }
    };

    // A name looked up in a folder: the entry that has it (exact name first,
    // then ignoring case), or the name itself when no entry has it.
    struct Entry {
        std::string name;
        bool exists = false;
        struct stat st {};
    };

    // The folder opened for this command, or null with the errno: ENOENT when
    // it (or a folder above it) is missing, a symlink or no folder.
    Folder* FolderOf(const FolderPath& folder, int* error);
    Folder* Known(const std::string& key);
    // The folder's listing, read once; null with the errno when it cannot be read.
    FolderListing* ListingOf(Folder& folder, int* error);
    IoStatus ListWith(const FolderPath& folder, std::vector<std::string>* names,
                      const std::function<std::vector<std::string>(FolderListing&, const Folder&)>& matching);
    // The name to try first: where the folder's listing has been read and
    // holds the name only in another letter case, that entry's name, which
    // saves a failed lookup per file in a folder copied with upper-case names;
    // otherwise the name itself. A miss on the guess goes on as for any name.
    std::string FirstGuess(const Folder& folder, const std::string& leaf) const;
    Entry LookUp(Folder& folder, const std::string& leaf);
    // What the folder's listing, where read, tells of the name without a
    // system call: no entry of any letter case (an Entry that does not
    // exist), or a regular file of exactly that name (its st holds only the
    // type). Nullopt where only a lookup tells.
    std::optional<Entry> Listed(const Folder& folder, const std::string& leaf) const;
    // A name about to be written: looked up only where the listing does not
    // show it free (a file that took it since meets the write or link itself).
    Entry LookUpTarget(Folder& folder, const std::string& leaf);
    // Called on the caller's thread, which alone touches the folders opened.
    ThreadLookup LookupForThread(const FilePath& file);
    // Opens folder/leaf, falling back to an entry of another letter case.
    // Returns the descriptor or -errno; a link or a folder counts as missing.
    int OpenResolved(Folder& folder, const std::string& leaf, int flags, std::string* actualName);
    int CreateTemporary(Folder& folder, std::string* temporaryName);
    // A second name for the open file fd: the given one, or a hidden
    // temporary one; 0 or an errno (EEXIST: the name is taken).
    int LinkOpenFile(Folder& folder, int fd, const std::string& name);
    int LinkTemporary(Folder& folder, int fd, std::string* temporaryName);
    // The given name for the file found as `leaf` in `from`, whose status was
    // *st, linked by that name: one step of a path, against four through
    // /proc. True where the name still led to that very file (*st is then its
    // status after the link); else no new name is left.
    bool LinkByName(Folder& folder, const std::string& name, const Folder& from, const std::string& leaf,
                    struct stat* st);
    IoStatus Replace(const FilePath& file, std::span<const std::uint8_t> data,
                     const std::optional<FileIdentity>* expected, FileIdentity* written);
    IoStatus Delete(const FilePath& file, const FileIdentity* expected);
    void NoteCreated(const std::string& folderKey, const std::string& name, FolderListing::Type type);
    void NoteRemoved(const std::string& folderKey, const std::string& name);

    std::unordered_map<std::string, Folder> folders_;
    // Folders whose names changed since the last Sync, kept open for it also
    // past the end of the folder session.
    std::unordered_map<std::string, std::shared_ptr<posix::Descriptor>> changedFolders_;
    int sessions_ = 0;  // sessions begun and not yet ended
    std::mt19937_64 random_;
    std::unique_ptr<PosixLockedAhead> deletionsAhead_;  // see DeletionsToCome
};

}  // namespace vardeck
