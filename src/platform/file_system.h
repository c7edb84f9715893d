#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_path.h"
#include "platform/io_status.h"
#include "platform/name_pattern.h"

namespace vardeck {

// What tells one version of a file from another: a file replaced, rewritten
// or touched since has another identity. A file system that cannot tell more
// gives the size alone.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// What Identify gave for one file of a list.
struct Identified {
    IoStatus status;
    std::optional<FileIdentity> identity;
};

// A second name to give a file, as LinkFile(existing, link) gives it.
struct FileLink {
    FilePath existing;
    FilePath link;
};

// Second names given while the caller goes on, each as LinkFile gives it:
// Add hands a link over, to be made in the background where the file system
// can; Take gives the result of the oldest link not taken yet, in the order
// they were added, making it there and then where the background has not.
// Links made and not taken when the queue goes are removed again, so that a
// caller that stops at a failed Take leaves no link after it standing.
class LinkQueue {
public:
    virtual ~LinkQueue() = default;
    virtual void Add(const FileLink& link) = 0;
    // Called at most once for each Add.
    virtual IoStatus Take() = 0;
    // The oldest link not taken is settled already, so Take would not wait:
    // a caller with thousands to hand over takes them as they come, and the
    // queue holds only the links in the background's hands.
    virtual bool Ready() { return false; }
};

// A file opened for reading; closed (and its lock released) when destroyed.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // The file's size when it was opened.
    virtual std::uint64_t Size() const = 0;
    // The identity of the opened file, as its descriptor saw it when opened.
    virtual FileIdentity Identity() const { return FileIdentity{.size = Size()}; }
    // Reads up to count bytes at the current position into buffer; *got is
    // the number read, fewer than count only at the end of the file.
    virtual IoStatus Read(void* buffer, std::size_t count, std::size_t* got) = 0;
};

// Held by one instance of the program while it changes a folder.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

enum class OpenMode {
    ReadExclusive,    // fails while another process holds a lock on the file
    ReadWriteShared,  // read and write access, no lock taken or respected
};

enum class CopyOutcome { Copied, SourceMissing, Failed };

struct CopyResult {
    CopyResult() = default;
    CopyResult(CopyOutcome outcome, IoStatus status) : outcome(outcome), status(status) {}

    CopyOutcome outcome = CopyOutcome::Copied;
    IoStatus status;
    // Of a copy made: the identity of the source as the descriptor it was
    // copied from saw it, and the name the source bears in its folder (which
    // may differ in letter case from the name asked for).
    FileIdentity identity;
    std::string actualName;
    // The copy is a second name of the source (CopyBatch::CopyBeforeReplacing):
    // its naming, and any later link or rename of either name, changes the
    // status time of both; identify it again after those.
    bool secondName = false;
    // A copy of a batch that takes its name only when the batch is finished.
    bool namedAtFinish = false;
};

// Copies whose data is made durable together. Each copy is written in full
// under a hidden temporary name; Finish makes the data of all of them durable
// at once and then gives them their names, in the order they were made. As
// with CopyFile, a copy that bears its name is complete, also after a power
// failure, but a thousand copies cost one flush in place of a thousand.
class CopyBatch {
public:
    // The copies not yet named are dropped.
    virtual ~CopyBatch() = default;

    // Fails as CopyFile would, leaving the copies before it in the batch.
    virtual CopyResult Copy(const FilePath& source, const FilePath& target) = 0;

    // The same for a file the caller deletes, or replaces by renaming a new
    // file over its name, once the batch is finished: the copy may then be a
    // second name of the very file, which writes no data and, where no file
    // bears its name, takes that name at once. Until the original is deleted
    // or replaced, a change made to it in place shows in the copy too; the
    // caller's identity check before deleting or replacing meets it.
    virtual CopyResult CopyBeforeReplacing(const FilePath& source, const FilePath& target) {
        return Copy(source, target);
    }

    // Names the copies made since the last Finish. On failure the copies not
    // yet named are dropped, and no file they were to replace is touched.
    virtual IoStatus Finish() = 0;

    // Of a batch that brings copies back (FileSystem::StartCopyBackBatch): the
    // copies a Finish could not flush or name, each left out alone while the
    // others took their names; their targets as given to Copy. A second call
    // gives only those left out since the first.
    virtual std::vector<FilePath> TakeLeftOut() { return {}; }

    // The sources of the copies to come next, in the order they will be
    // copied (a few may be passed over), so that a batch that can opens them
    // ahead. Each copy still fails or succeeds as it would have. Files held
    // ahead are let go by the next call, by Finish and with the batch.
    virtual void SourcesToCome(std::span<const FilePath> sources) { (void)sources; }

    // The same for copies to come by CopyBeforeReplacing, each with its
    // target: a batch that can also gives ahead each second name that takes
    // its name at once. A second name given ahead for a copy passed over, or
    // not made by the time the batch lets go of it, is taken away again.
    virtual void CopiesToCome(std::span<const FileLink> copies) {
        std::vector<FilePath> sources;
        sources.reserve(copies.size());
        for (const FileLink& copy : copies) sources.push_back(copy.existing);
        SourcesToCome(sources);
    }
};

// Changes to files whose flush is shared. Each write is made in full at once
// under a hidden temporary name, and fails there as WriteFileIfSame would;
// each deletion is checked at once as DeleteFileIfSame would check it. Flush
// then makes the data of every write durable together, and MakeNext makes the
// changes one at a time in the order they were staged, each after a last look
// that its name still leads to the file expected. A change staged on a name
// with changes still to be made expects what those leave. Wherever a crash
// cuts the batch, each name holds its old file or its whole new one.
class WriteBatch {
public:
    // The changes not yet made are dropped: no file they were to change is touched.
    virtual ~WriteBatch() = default;

    // As WriteFileIfSame (without `expected`, unchecked as WriteFile); *staged
    // is the identity the file will have once the change is made.
    virtual IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data,
                           const std::optional<FileIdentity>* expected, FileIdentity* staged) = 0;
    // Checks the deletion as DeleteFileIfSame would (NotFound, Changed, Locked by
    // another process), deleting nothing yet.
    virtual IoStatus Delete(const FilePath& file, const FileIdentity& expected) = 0;

    // Makes the data of every write staged so far durable.
    virtual void Flush() = 0;
    // Makes the next change, with the errors of WriteFileIfSame or
    // DeleteFileIfSame; a write whose data could not be flushed fails with
    // that status. A change that fails is dropped, its file untouched.
    virtual IoStatus MakeNext() = 0;
    // Drops the next change, unmade.
    virtual void SkipNext() = 0;
    // True when no staged change is left to make.
    virtual bool Done() const = 0;
};

// Files of a list opened ahead of their use, so that a file system that can
// have several requests in flight need not wait for each in turn. Each is
// handed out in the order of the list, as Open would give it at that point.
class FilesAhead {
public:
    // Files opened and not yet handed out are closed.
    virtual ~FilesAhead() = default;
    // The next file of the list: what Open reports for it, and the file.
    // The file handed out before should be closed first, as it would be
    // before the next Open of a loop that reads one file at a time.
    virtual IoStatus Next(std::unique_ptr<ReadableFile>* opened) = 0;
    // The next file of the list closed again at once: what Open reports for
    // it, and its identity when it was opened. For a caller that only needs
    // to know how its opening would go.
    virtual IoStatus NextClosed(FileIdentity* identity);
};

// Every file and folder operation of the program goes through this interface,
// so that tests can make any single call fail. Names are resolved without
// regard to letter case inside each folder; an unsafe leaf names no file.
//
// Every call reports its outcome as an IoStatus and gives what it found
// through its other parameters. Every call is pure here, so a file system
// that wraps another (see ForwardingFileSystem) cannot miss one; the generic
// ways below serve one that has nothing better.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing regular file (never through a symlink). NotFound when it
    // does not exist, Locked when another process holds a lock on it.
    virtual IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) = 0;

    // Opens the files of the list as Open does, several at a time where the
    // file system can, reading ahead each no longer than headBytes; they are handed
    // out in the order of the list (see FilesAhead), which must outlive them.
    virtual std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode,
                                                  std::size_t headBytes) = 0;

    // *exists tells whether a regular file bears the name. A folder that is
    // missing (or a symlink) holds no file: Ok.
    virtual IoStatus LookForFile(const FilePath& file, bool* exists) = 0;
    bool FileExists(const FilePath& file) {
        bool exists = false;
        return LookForFile(file, &exists).ok() && exists;
    }

    // The identity of the file as it is now, without a lock taken or
    // respected; nullopt (and Ok) when no file bears the name.
    virtual IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) = 0;
    // Identify for each file of the list, several at a time where the file
    // system can; each result is what Identify gives for it.
    virtual std::vector<Identified> IdentifyAll(std::span<const FilePath> files) = 0;

    // *exists tells whether the folder is there (a symlink in its place is no folder).
    virtual IoStatus LookForFolder(const FolderPath& folder, bool* exists) = 0;
    bool FolderExists(const FolderPath& folder) {
        bool exists = false;
        return LookForFolder(folder, &exists).ok() && exists;
    }

    // Replaces the file's content atomically: on failure the old file is intact.
    // Fails as Locked while another process holds a lock on the old file.
    virtual IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) = 0;

    // Replaces the file as WriteFile does, but only when what stands at the
    // name is what the caller expects: the file of that identity, or (with
    // nullopt) no file at all. Changed, with nothing written, otherwise. On
    // success *written is the new file's identity, which the next change of
    // the same name then expects.
    virtual IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                     const std::optional<FileIdentity>& expected, FileIdentity* written) = 0;

    // Copies a whole file onto the target, replacing an existing target
    // atomically. A target whose leaf is the source's leaf in another letter
    // case takes the name the source actually bears, so that a copy never
    // renames what it stands for.
    virtual CopyResult CopyFile(const FilePath& source, const FilePath& target) = 0;

    // Gives the existing file a second name (a hard link, never through a
    // symlink), replacing a file at that name atomically; where the file
    // system has no hard links, an atomic copy stands in for it.
    virtual IoStatus LinkFile(const FilePath& existing, const FilePath& link) = 0;
    // Second names given beside the caller's work (see LinkQueue).
    virtual std::unique_ptr<LinkQueue> StartLinking() = 0;

    // Starts a batch of copies (see CopyBatch).
    virtual std::unique_ptr<CopyBatch> StartCopyBatch() = 0;
    // Starts a batch that brings copies back (a restore): its Finish names
    // every copy it can, and leaves out alone one it cannot flush or name
    // (see CopyBatch::TakeLeftOut).
    virtual std::unique_ptr<CopyBatch> StartCopyBackBatch() = 0;
    // Starts a batch of changes (see WriteBatch); null where the file system
    // has no cheaper way than one change at a time.
    virtual std::unique_ptr<WriteBatch> StartWriteBatch() = 0;

    // Deletes a regular file; a missing, locked or undeletable file stays.
    // NotFound when no file bears the name.
    virtual IoStatus DeleteFile(const FilePath& file) = 0;

    // Deletes the file only when it is the one expected (by identity, as the
    // descriptor opened and locked for the deletion sees it). Ok when deleted;
    // NotFound when no file bears the name; Changed, with nothing deleted, when
    // another file stands there; another failure when it could not be deleted.
    virtual IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) = 0;
    // The files the next deletions name, in their order (a few may be passed
    // over or deleted otherwise), so that a file system that can opens them
    // ahead. Each deletion still goes or fails as it would have. Files held
    // ahead are let go by the next call; an empty list lets go of all.
    virtual void DeletionsToCome(std::span<const FilePath> files) = 0;

    // Keeps the file, which the caller has just copied and will replace or
    // delete through this file system, from every other program until then
    // (or until the folder session ends): where opens deny sharing, it stays
    // open so, and Locked tells that another program has it open now;
    // Changed, holding nothing, that it is no longer the file of that
    // identity. A file system whose opens deny no sharing holds nothing (Ok).
    virtual IoStatus HoldUntilReplaced(const FilePath& file, const FileIdentity& identity) = 0;

    // Creates the folder; succeeds also when it exists already as a folder.
    virtual IoStatus CreateFolder(const FolderPath& folder) = 0;

    // Bare names of the ordinary files of the folder that match the pattern, in
    // the order the file system lists them: regular files, no symlinks, no names
    // beginning with ".". A missing folder (or a symlink in its place) gives Ok
    // and an empty list; a folder that is there but cannot be read gives its
    // failure, and no names, never an empty list that looks like one.
    virtual IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) = 0;
    // The same for every entry whose name matches, whatever it is (a file, a
    // folder, a symlink, a FIFO): for a caller that must tell a name that is
    // there but is no file from a name that is not there.
    virtual IoStatus ListEntries(const FolderPath& folder, const NamePattern& pattern,
                                 std::vector<std::string>* names) = 0;

    // Makes everything written so far durable before the caller goes on to
    // destroy what it protects.
    virtual IoStatus Sync(const FolderPath& folder) = 0;

    // The room left for new files on the folder's file system, to this
    // process, and the size of its blocks. A file system with no such limit
    // gives the largest number.
    virtual IoStatus FreeSpace(const FolderPath& folder, std::uint64_t* bytes, std::uint64_t* blockSize) = 0;

    // Removes the hidden temporary files that a write or copy cut short by a
    // crash may have left in the folder; nothing else is touched. Call at the
    // start of a run and of a restore. A file system that writes no temporary
    // files has nothing to remove.
    virtual IoStatus RemoveLeftovers(const FolderPath& folder) = 0;

    // Takes the folder for one command that changes it, so that a second
    // instance cannot start changing it (and replace the backup copies the first
    // depends on) until the first is done. Locked while another holds it;
    // released when the lock is destroyed. A file system without such locks
    // grants it at once (with no lock object).
    virtual IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) = 0;

protected:
    friend class FolderSession;
    friend class ForwardingFileSystem;

    // The start and the end of a FolderSession.
    virtual void BeginFolderSession() = 0;
    virtual void EndFolderSession() = 0;

    // The generic ways, built on the calls above. Without a way to hold the
    // file while it is compared and changed, the comparison comes just before
    // the change.
    IoStatus WriteFileIfSameByLooking(const FilePath& file, std::span<const std::uint8_t> data,
                                      const std::optional<FileIdentity>& expected, FileIdentity* written);
    IoStatus DeleteFileIfSameByLooking(const FilePath& file, const FileIdentity& expected);
    // Identity of a file that can be opened, through Open.
    IoStatus IdentifyByOpening(const FilePath& file, std::optional<FileIdentity>* identity);
    // Each copy made at once with CopyFile; Finish has nothing left to do.
    std::unique_ptr<CopyBatch> CopiesOneByOne();
    // Each file opened through Open when it is asked for, so that every call
    // is made at the point it would be made without opening ahead.
    std::unique_ptr<FilesAhead> OpensOneByOne(std::span<const FilePath> files, OpenMode mode);
    // Each file identified through Identify, in turn.
    std::vector<Identified> IdentifiesOneByOne(std::span<const FilePath> files);
    // Each link made through LinkFile when it is taken.
    std::unique_ptr<LinkQueue> LinksWhenTaken();
};

}  // namespace vardeck
