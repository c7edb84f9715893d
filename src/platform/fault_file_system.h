#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace vardeck {

// Every kind of call a file system receives, reads of opened files included.
enum class CallKind {
    Open,        // OpenMode::ReadExclusive
    OpenShared,  // OpenMode::ReadWriteShared
    Read,
    FileExists,
    FolderExists,
    WriteFile,
    CopyFile,     // also a copy of a batch
    LinkFile,
    FinishCopies, // CopyBatch::Finish
    DeleteFile,
    CreateFolder,
    List,
    Sync,
    FolderSession,  // the start of a FolderSession
    RemoveLeftovers,
    Identify,
    FlushWrites,   // WriteBatch::Flush
    MakeWrite,     // WriteBatch::MakeNext of a write: its rename
    MakeDeletion,  // WriteBatch::MakeNext of a deletion
};

enum class Fault {
    CannotOpen,   // AccessDenied
    Locked,       // Locked: another process holds the file
    ShortRead,    // the read returns fewer bytes than asked
    ReadError,    // Other on a read (the platform's I/O error)
    WriteError,   // Other while writing (or syncing, also a batch's flush of that write)
    DiskFull,     // NoRoom
    RenameFails,  // the atomic replace fails at its last step (Other)
    DeleteFails,  // nothing is deleted
    CopyFails,    // the copy is not made (Other)
    FolderFails,  // the folder is not created (AccessDenied)
    ListFails,    // the folder cannot be read (AccessDenied)
};

// The faults a call of this kind can meet. An armed fault that does not apply
// to a call lets it pass through untouched.
std::span<const Fault> FaultsFor(CallKind kind);

const char* NameOf(CallKind kind);
const char* NameOf(Fault fault);

// One recorded call: its kind and the file or folder it names, as
// FilePath::Display shows it (a copy names its source in path).
struct Call {
    CallKind kind;
    std::string path;
    std::string destination;  // copies only
};

// Thrown by every call after a simulated crash. Deliberately neither a
// vardeck::Failure nor a std::exception, so that no handler of the program
// can catch it and carry on as if the process had survived.
struct SimulatedCrash {
    std::size_t call;  // the number of the first call that did not run
};

// Wraps a real file system: records every call in order and makes chosen calls
// fail, so that every failure a run can meet can be provoked deterministically
// (also as root). Calls are numbered from 1 in the order recorded. A faulted
// call changes nothing and reports the fault as the real call would. Files it
// opens must not outlive it.
class FaultFileSystem : public ForwardingFileSystem {
public:
    enum class Span { OnlyThisCall, FromThisCallOn };

    explicit FaultFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

    const std::vector<Call>& calls() const { return calls_; }
    std::size_t CallCount() const { return calls_.size(); }

    // Call number `call` (and, with FromThisCallOn, every later call) meets the fault.
    void FailCall(std::size_t call, Fault fault, Span span = Span::OnlyThisCall);
    // Every call of this kind on this path (ignoring letter case) meets the fault.
    void FailEvery(CallKind kind, std::string path, Fault fault);
    // Calls 1..call run; every later call throws SimulatedCrash without doing
    // anything. When the first call that does not run is a write or a copy and
    // leavePartialTemporary is set, half its content is left behind in a hidden
    // temporary file in the target folder, as a real crash mid-write may leave it.
    void CrashAfter(std::size_t call, bool leavePartialTemporary = false);
    // Runs the action once, just before the first call of this kind on this
    // path (ignoring letter case) reaches the inner file system: another
    // process changing the folder at a point the test chooses.
    void Before(CallKind kind, std::string path, std::function<void()> action);
    void Disarm();

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    // One by one, so that each open and read is recorded where it is used.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t headBytes) override;
    // Recorded as FileExists.
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    // Each through Identify above.
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    // Recorded as FolderExists.
    IoStatus LookForFolder(const FolderPath& folder, bool* exists) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    // Recorded and faulted as a WriteFile.
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Each through LinkFile above.
    std::unique_ptr<LinkQueue> StartLinking() override { return LinksWhenTaken(); }
    // A batch of the inner file system whose copies and Finish are recorded and
    // faulted like any call. A faulted Finish names none of the batch's copies.
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    // The same; a faulted Finish leaves out every copy it was to name.
    std::unique_ptr<CopyBatch> StartCopyBackBatch() override;
    // A batch of the inner file system (null where it has none): its writes are
    // recorded and faulted as WriteFile calls, its deletions as DeleteFile
    // calls, then Flush and each change made as calls of their own; a faulted
    // change is dropped unmade.
    std::unique_ptr<WriteBatch> StartWriteBatch() override;
    IoStatus DeleteFile(const FilePath& file) override;
    // Recorded and faulted as a DeleteFile.
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    // A ListFails fault makes the folder unreadable (AccessDenied).
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    IoStatus Sync(const FolderPath& folder) override;
    IoStatus RemoveLeftovers(const FolderPath& folder) override;
    // LockFolder passes through unrecorded: the lock guards against another
    // process, which no test fault stands for.

protected:
    // The start of a session is recorded; its end is not, so that it can
    // happen also while a simulated crash unwinds.
    void BeginFolderSession() override;

private:
    friend class FaultReadableFile;
    friend class FaultCopyBatch;
    friend class FaultWriteBatch;

    struct Rule {
        Fault fault;
        std::size_t first;
        std::size_t last;
        std::optional<CallKind> kind;
        std::string path;
    };

    struct Hook {
        CallKind kind;
        std::string path;
        std::function<void()> action;
    };

    // Records the call, throws after a crash, and returns the fault this call meets.
    std::optional<Fault> Enter(CallKind kind, std::string path, std::string destination = {});
    bool NextCallCrashes() const;
    // The copy `copy` makes, recorded and faulted as a CopyFile call.
    CopyResult EnterCopy(const FilePath& source, const FilePath& target,
                         const std::function<CopyResult()>& copy);
    void LeavePartialTemporary(const FolderPath& folder, std::span<const std::uint8_t> content);

    std::vector<Call> calls_;
    std::vector<Rule> rules_;
    std::vector<Hook> hooks_;
    std::optional<std::size_t> crashAfter_;
    bool leavePartialTemporary_ = false;
};

}  // namespace vardeck
