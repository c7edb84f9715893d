#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/forwarding_file_system.h"
#include "platform/folder_listing.h"

namespace vardeck {

// A dry run: files are read through the inner (real) file system, so locks and
// read failures are real, while every write, copy, deletion and folder creation
// is kept in memory, seen by the later calls and recorded in order (a copy of a
// real file as that file, read again when the copy is read). The inner file
// system is never changed. A change the real one would refuse (its target
// held by another process) is refused the same way, so a dry run stops where
// the real run would. Every call that could change the inner file system is
// answered here; only the sessions of folders pass through.
class OverlayFileSystem : public ForwardingFileSystem {
public:
    enum class ChangeKind { WriteFile, CopyFile, DeleteFile, CreateFolder };

    struct Change {
        ChangeKind kind;
        std::string path;  // as FilePath::Display (FolderPath::Display) shows it, in its actual letter case
    };

    // What a caller reads of the dry run: its changes, or only where it stops.
    enum class Record { Changes, NoChanges };

    explicit OverlayFileSystem(FileSystem& inner, Record record = Record::Changes)
        : ForwardingFileSystem(inner), record_(record) {}

    // Empty when made with Record::NoChanges.
    const std::deque<Change>& changes() const { return changes_; }
    // The dry run is over: its changes, in order. What it kept of the files
    // it wrote, copied and deleted is let go; the real ones are as they were.
    std::deque<Change> End();

    // Opens the real files the dry run is about to copy, several at a time
    // where the inner file system can, as a copy opens them (and closes them
    // again); a copy of one of them then takes what its opening found here.
    void ForeseeCopies(std::span<const FilePath> sources);

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t headBytes) override;
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    // A file the dry run wrote is known by its size alone.
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    // Each through Identify above.
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    // For a dry run a second name is a copy.
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Each through LinkFile above.
    std::unique_ptr<LinkQueue> StartLinking() override { return LinksWhenTaken(); }
    // Each copy is made at once: nothing is written that would need to be made durable.
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    // None: each change is kept in memory as it is made.
    std::unique_ptr<WriteBatch> StartWriteBatch() override { return nullptr; }
    IoStatus DeleteFile(const FilePath& file) override;
    // A real file the dry run copied is taken to be as its copy found it.
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    // The real files are not deleted: none is opened ahead.
    void DeletionsToCome(std::span<const FilePath>) override {}
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    // Nothing is written, so there is nothing to make durable.
    IoStatus Sync(const FolderPath& folder) override;
    // It replaces no real file.
    IoStatus HoldUntilReplaced(const FilePath&, const FileIdentity&) override { return IoStatus::Ok(); }
    // A dry run removes nothing.
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    // A dry run changes nothing another instance depends on: granted at once.
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

private:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // The content the dry run gave a file: the bytes it wrote, or, for a copy
    // of a real file, that file, read again whenever the copy is read (so a
    // copy costs no memory for its bytes).
    struct Content {
        Bytes bytes;                             // null for a copy of a real file
        const FolderPath* realFolder = nullptr;  // a copy of a real file: its folder (a FolderState's path)
        std::string realName;                    // and its actual name there
        std::uint64_t size = 0;
    };

    // What opening a real file as a copy found.
    struct Opening {
        IoStatus status;
        FileIdentity identity;
    };

    // What the dry run knows of one folder: whether it is there, the files it
    // created (in the order it created them), the content it gave to files
    // (created or real), and the real files it deleted. The real folder's
    // names are asked of the real file system when needed, which keeps its
    // own listing: a folder of tens of thousands of files is not held twice.
    struct FolderState {
        FolderPath path;  // as first asked for
        bool exists = false;
        bool real = false;  // the real folder is there: the dry run did not make it
        FolderListing created;
        std::unordered_map<std::string, Content> written;
        std::unordered_set<std::string> deletedReal;  // actual names
        std::unordered_set<std::string> deletedFolded;  // of the deleted ones the listing did not show
        // Real files a copy opened as a deletion opens them, with what it
        // found: their deletion is not refused, and predicting it needs no
        // second opening.
        std::unordered_map<std::string, FileIdentity> openedForCopy;
        std::unordered_map<std::string, Opening> foreseen;  // by the name asked for, taken by the copy
    };

    // Where a name leads.
    struct Resolved {
        // Absent: no file, the dry run having deleted it or made its folder.
        enum Kind { Written, Real, Absent, Unknown, NoFolder } kind;
        std::string name;  // the actual name (Written, Real)
        FolderState* folder = nullptr;
    };

    FolderState& StateOf(const FolderPath& folder);
    struct RealMatch {
        std::optional<std::string> name;
        bool allDeleted = false;  // the listing has the name, in each letter case deleted by the dry run
    };
    // The real ordinary file the name leads to, not deleted by the dry run:
    // the exact name first, then the first of another letter case in listing order.
    RealMatch RealName(const FolderState& folder, const std::string& leaf);
    Resolved Resolve(const FilePath& file);
    // Opens a real file as a copy does, or takes what ForeseeCopies found.
    Opening OpenForCopy(FolderState& folder, const FilePath& realFile);
    // Locked when another process holds the real file, else Ok.
    IoStatus LockedByOthers(const FilePath& realFile);
    // `target` is what the name led to before: a file new to the folder goes to the end of its listings.
    void Store(const Resolved& target, const std::string& name, Content content);
    IoStatus ReadContent(const Content& content, Bytes* bytes);
    void Recorded(ChangeKind kind, const FolderPath& folder, const std::string& name);

    const Record record_;
    std::unordered_map<std::string, FolderState> folders_;
    std::deque<Change> changes_;  // tens of thousands: no vector's doubling
};

}  // namespace vardeck
