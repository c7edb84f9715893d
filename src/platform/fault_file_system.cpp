/*
 * Wraps a file system so that calls are recorded, numbered and made to fail or crash on demand.
 * The overrides that record go through Enter, which appends to calls_, throws once the crash point
 * is passed, runs a matching hook and returns the fault to report; without a fault the call goes
 * on to inner(). Opened files and batches are wrapped in classes that call the same Enter, so
 * their reads, copies and changes share one numbering. A partial temporary has to be written
 * before Enter, because Enter throws.
 */
#include "platform/fault_file_system.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/temporary_name.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// Upper end of a rule that does not expire, as no call number exceeds it.
constexpr std::size_t kNoEnd = std::numeric_limits<std::size_t>::max();

// Faults without a condition of their own leave the switch and share Other. There is no default
// label, so a compiler that checks enum switches can point out a fault added later.
IoStatus ErrorOf(Fault fault) {
    switch (fault) {
        case Fault::CannotOpen:
        case Fault::FolderFails:
        case Fault::ListFails: return IoStatus::Failed(IoCondition::AccessDenied);
        case Fault::Locked: return IoStatus::Failed(IoCondition::Locked);
        case Fault::DiskFull: return IoStatus::Failed(IoCondition::NoRoom);
        case Fault::RenameFails:
        case Fault::ShortRead:
        case Fault::ReadError:
        case Fault::WriteError:
        case Fault::DeleteFails:
        case Fault::CopyFails: break;
    }
    return IoStatus::Failed(IoCondition::Other);
}

// A failed read gives an empty result and a short one is trimmed to the bytes received, so the
// caller sees no zero padding.
std::vector<std::uint8_t> ReadAll(ReadableFile& file) {
    std::vector<std::uint8_t> content(file.Size());
    std::size_t got = 0;
    if (!file.Read(content.data(), content.size(), &got).ok()) got = 0;
    content.resize(got);
    return content;
}

}  // namespace

// The arrays are static because the returned span only points at them and must outlive this call.
std::span<const Fault> FaultsFor(CallKind kind) {
    static constexpr Fault open[] = {Fault::CannotOpen, Fault::Locked};
    static constexpr Fault openShared[] = {Fault::CannotOpen};
    static constexpr Fault read[] = {Fault::ShortRead, Fault::ReadError};
    static constexpr Fault write[] = {Fault::CannotOpen, Fault::Locked, Fault::WriteError, Fault::DiskFull,
                                      Fault::RenameFails};
    static constexpr Fault copy[] = {Fault::Locked, Fault::DiskFull, Fault::CopyFails};
    static constexpr Fault remove[] = {Fault::DeleteFails};
    static constexpr Fault createFolder[] = {Fault::FolderFails};
    static constexpr Fault sync[] = {Fault::WriteError};
    static constexpr Fault finishCopies[] = {Fault::WriteError, Fault::RenameFails};
    static constexpr Fault link[] = {Fault::DiskFull, Fault::CopyFails};
    static constexpr Fault list[] = {Fault::ListFails};
    static constexpr Fault makeWrite[] = {Fault::WriteError, Fault::RenameFails};
    switch (kind) {
        case CallKind::Open: return open;
        case CallKind::OpenShared: return openShared;
        case CallKind::Read: return read;
        case CallKind::WriteFile: return write;
        case CallKind::CopyFile: return copy;
        case CallKind::DeleteFile: return remove;
        case CallKind::CreateFolder: return createFolder;
        case CallKind::Sync: return sync;
        case CallKind::FinishCopies: return finishCopies;
        case CallKind::LinkFile: return link;
        case CallKind::List: return list;
        case CallKind::MakeWrite: return makeWrite;
        case CallKind::MakeDeletion: return remove;
        // With an empty span, Enter can still record, crash or run a hook for these calls but
        // returns no fault, which is why their callers ignore its result.
        case CallKind::FlushWrites:
        case CallKind::FileExists:
        case CallKind::FolderExists:
        case CallKind::FolderSession:
        case CallKind::RemoveLeftovers:
        case CallKind::Identify: return {};
    }
    return {};
}

const char* NameOf(CallKind kind) {
    switch (kind) {
        case CallKind::Open: return "Open";
        case CallKind::OpenShared: return "OpenShared";
        case CallKind::Read: return "Read";
        case CallKind::FileExists: return "FileExists";
        case CallKind::FolderExists: return "FolderExists";
        case CallKind::WriteFile: return "WriteFile";
        case CallKind::CopyFile: return "CopyFile";
        case CallKind::LinkFile: return "LinkFile";
        case CallKind::Identify: return "Identify";
        case CallKind::DeleteFile: return "DeleteFile";
        case CallKind::CreateFolder: return "CreateFolder";
        case CallKind::List: return "List";
        case CallKind::Sync: return "Sync";
        case CallKind::FinishCopies: return "FinishCopies";
        case CallKind::FolderSession: return "FolderSession";
        case CallKind::RemoveLeftovers: return "RemoveLeftovers";
        case CallKind::FlushWrites: return "FlushWrites";
        case CallKind::MakeWrite: return "MakeWrite";
        case CallKind::MakeDeletion: return "MakeDeletion";
    }
    return "?";
}

const char* NameOf(Fault fault) {
    switch (fault) {
        case Fault::CannotOpen: return "CannotOpen";
        case Fault::Locked: return "Locked";
        case Fault::ShortRead: return "ShortRead";
        case Fault::ReadError: return "ReadError";
        case Fault::WriteError: return "WriteError";
        case Fault::DiskFull: return "DiskFull";
        case Fault::RenameFails: return "RenameFails";
        case Fault::DeleteFails: return "DeleteFails";
        case Fault::CopyFails: return "CopyFails";
        case Fault::FolderFails: return "FolderFails";
        case Fault::ListFails: return "ListFails";
    }
    return "?";
}

// An opened file whose reads are recorded and can be faulted like any call.
class FaultReadableFile : public ReadableFile {
public:
    FaultReadableFile(FaultFileSystem& owner, std::unique_ptr<ReadableFile> inner, std::string path)
        : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

    std::uint64_t Size() const override { return inner_->Size(); }
    FileIdentity Identity() const override { return inner_->Identity(); }

    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        *got = 0;
        // Each read takes a number of its own under the path the file was opened by, so a fault
        // can hit the second read of a file and spare the first.
        auto fault = owner_.Enter(CallKind::Read, path_);
        if (fault == Fault::ReadError) return IoStatus::Failed(IoCondition::Other);
        // Half is rounded down: a request for 9 bytes reads at most 4, and one for 1 byte reads
        // none. The status is the inner read's, so a caller has to compare *got with what it asked
        // for.
        if (fault == Fault::ShortRead) return inner_->Read(buffer, count / 2, got);
        return inner_->Read(buffer, count, got);
    }

private:
    FaultFileSystem& owner_;
    std::unique_ptr<ReadableFile> inner_;
    std::string path_;
};

// The rule has no kind, so it matches by number alone: call 5 gives the range 5 to 5, or 5 to
// kNoEnd with FromThisCallOn.
void FaultFileSystem::FailCall(std::size_t call, Fault fault, Span span) {
    rules_.push_back({fault, call, span == Span::OnlyThisCall ? call : kNoEnd, std::nullopt, {}});
}

// The range covers all numbers, so kind and path alone decide. Calls already made are not
// affected.
void FaultFileSystem::FailEvery(CallKind kind, std::string path, Fault fault) {
    rules_.push_back({fault, 1, kNoEnd, kind, std::move(path)});
}

// The count includes calls recorded before this one, since calls_ is not cleared; 0 on a new
// object makes the very first call crash.
void FaultFileSystem::CrashAfter(std::size_t call, bool leavePartialTemporary) {
    crashAfter_ = call;
    leavePartialTemporary_ = leavePartialTemporary;
}

void FaultFileSystem::Before(CallKind kind, std::string path, std::function<void()> action) {
    hooks_.push_back({kind, std::move(path), std::move(action)});
}

// calls_ stays, so numbering continues after disarming. leavePartialTemporary_ may stay set too,
// because it is consulted only when a crash point exists.
void FaultFileSystem::Disarm() {
    rules_.clear();
    hooks_.clear();
    crashAfter_.reset();
}

// Equality limits this to the first call past the crash point: after CrashAfter(2) it holds with 2
// calls recorded, but no longer once call 3 has been recorded and thrown, so later calls leave no
// further temporary.
bool FaultFileSystem::NextCallCrashes() const { return crashAfter_ && calls_.size() == *crashAfter_; }

// Order matters here: the call is recorded first, so even a crashing call appears in calls(), and
// the hook runs before the rules are checked, so a call that is about to be faulted still triggers
// it. For copies and links, path is the source, and hooks and rules compare with that, not with
// destination.
std::optional<Fault> FaultFileSystem::Enter(CallKind kind, std::string path, std::string destination) {
    calls_.push_back({kind, std::move(path), std::move(destination)});
    const std::size_t number = calls_.size();
    // Later calls report the same number as the first: after CrashAfter(2), calls 3 and 4 both
    // throw 3.
    if (crashAfter_ && number > *crashAfter_) throw SimulatedCrash{*crashAfter_ + 1};
    for (auto hook = hooks_.begin(); hook != hooks_.end(); ++hook) {
        if (hook->kind != kind || !SameTextIgnoringCase(hook->path, calls_.back().path)) continue;
        // The action is moved out and its hook erased before it runs, so it runs once even if it
        // throws, and it may itself add or clear hooks.
        const std::function<void()> action = std::move(hook->action);
        hooks_.erase(hook);
        action();
        // One hook per call: two hooks for the same kind and path run on the first and second
        // matching call. The erase has also made the iterator invalid, so the loop must not go on.
        break;
    }
    const auto applicable = FaultsFor(kind);
    // Rules are tried in the order they were added. One whose fault does not apply to this kind is
    // passed over, and a later rule can still match.
    for (const Rule& rule : rules_) {
        if (number < rule.first || number > rule.last) continue;
        if (rule.kind && (*rule.kind != kind || !SameTextIgnoringCase(rule.path, calls_.back().path))) continue;
        if (std::find(applicable.begin(), applicable.end(), rule.fault) != applicable.end()) return rule.fault;
    }
    return std::nullopt;
}

void FaultFileSystem::LeavePartialTemporary(const FolderPath& folder, std::span<const std::uint8_t> content) {
    if (!leavePartialTemporary_) return;
    // Written through inner() so that it takes no call number. The name uses the number of the
    // call about to crash, and 9 bytes of content leave 4.
    inner().WriteFile(In(folder, TemporaryName(calls_.size() + 1)), content.first(content.size() / 2));
}

IoStatus FaultFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    auto fault = Enter(mode == OpenMode::ReadExclusive ? CallKind::Open : CallKind::OpenShared, file.Display());
    if (fault) return ErrorOf(*fault);
    std::unique_ptr<ReadableFile> real;
    IoStatus status = inner().Open(file, mode, &real);
    // The wrapper is made only on success; after a fault or a failed open, *opened is left as the
    // caller passed it.
    if (status.ok()) *opened = std::make_unique<FaultReadableFile>(*this, std::move(real), file.Display());
    return status;
}

std::unique_ptr<FilesAhead> FaultFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) {
    return OpensOneByOne(files, mode);
}

IoStatus FaultFileSystem::LookForFile(const FilePath& file, bool* exists) {
    Enter(CallKind::FileExists, file.Display());
    return inner().LookForFile(file, exists);
}

IoStatus FaultFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    Enter(CallKind::Identify, file.Display());
    return inner().Identify(file, identity);
}

IoStatus FaultFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    Enter(CallKind::FolderExists, folder.Display());
    return inner().LookForFolder(folder, exists);
}

IoStatus FaultFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    // Must come before Enter, which throws for this very call. The file itself is untouched; only
    // the temporary appears.
    if (NextCallCrashes()) LeavePartialTemporary(file.folder, data);
    if (auto fault = Enter(CallKind::WriteFile, file.Display())) return ErrorOf(*fault);
    return inner().WriteFile(file, data);
}

IoStatus FaultFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                          const std::optional<FileIdentity>& expected, FileIdentity* written) {
    if (NextCallCrashes()) LeavePartialTemporary(file.folder, data);
    if (auto fault = Enter(CallKind::WriteFile, file.Display())) return ErrorOf(*fault);
    return inner().WriteFileIfSame(file, data, expected, written);
}

IoStatus FaultFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    if (auto fault = Enter(CallKind::LinkFile, existing.Display(), link.Display())) return ErrorOf(*fault);
    return inner().LinkFile(existing, link);
}

// The actual copying is passed in as a function, so that single copies and both kinds of batch
// copy share the recording, the faults and the crash behaviour. It is not called when the call is
// faulted or crashes.
CopyResult FaultFileSystem::EnterCopy(const FilePath& source, const FilePath& target,
                                      const std::function<CopyResult()>& copy) {
    // The flag is tested here as well, to avoid reading the whole source when nothing is to be
    // left behind.
    if (NextCallCrashes() && leavePartialTemporary_) {
        std::unique_ptr<ReadableFile> file;
        // Opened through inner(), so this open and its read are not recorded and meet no fault. If
        // the source cannot be opened, no temporary is left.
        if (inner().Open(source, OpenMode::ReadWriteShared, &file).ok())
            LeavePartialTemporary(target.folder, ReadAll(*file));
    }
    if (auto fault = Enter(CallKind::CopyFile, source.Display(), target.Display()))
        return {CopyOutcome::Failed, ErrorOf(*fault)};
    return copy();
}

CopyResult FaultFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    return EnterCopy(source, target, [&] { return inner().CopyFile(source, target); });
}

// Sends each copy of an inner batch through EnterCopy and remembers the targets made since the
// last Finish, because a faulted Finish discards the inner batch and must account for its copies
// itself.
class FaultCopyBatch : public CopyBatch {
public:
    FaultCopyBatch(FaultFileSystem& owner, bool copyBack)
        : owner_(owner), copyBack_(copyBack), inner_(StartInner()) {}

    CopyResult Copy(const FilePath& source, const FilePath& target) override {
        return Made(target, owner_.EnterCopy(source, target, [&] { return inner_->Copy(source, target); }));
    }

    CopyResult CopyBeforeReplacing(const FilePath& source, const FilePath& target) override {
        return Made(target,
                    owner_.EnterCopy(source, target, [&] { return inner_->CopyBeforeReplacing(source, target); }));
    }

    IoStatus Finish() override {
        // Emptied whether or not Finish is faulted, so the next Finish answers only for copies
        // made after this one.
        std::vector<FilePath> made = std::exchange(made_, {});
        if (auto fault = owner_.Enter(CallKind::FinishCopies, "")) {
            // Taken before the inner batch is replaced, since its list would be lost with it.
            const std::vector<FilePath> before = inner_->TakeLeftOut();
            inner_ = StartInner();  // drops the copies made so far
            leftOut_.insert(leftOut_.end(), before.begin(), before.end());
            // If a copy-back batch made A and B, both are now reported by TakeLeftOut; a plain
            // batch adds neither.
            if (copyBack_) leftOut_.insert(leftOut_.end(), made.begin(), made.end());
            return ErrorOf(*fault);
        }
        return inner_->Finish();
    }

    // Joins the targets kept from faulted finishes with those the current inner batch reports, and
    // empties the kept list so that they are handed out once.
    std::vector<FilePath> TakeLeftOut() override {
        std::vector<FilePath> leftOut = std::exchange(leftOut_, {});
        const std::vector<FilePath> inner = inner_->TakeLeftOut();
        leftOut.insert(leftOut.end(), inner.begin(), inner.end());
        return leftOut;
    }

private:
    // Other outcomes are not remembered, as they put no copy into the batch.
    CopyResult Made(const FilePath& target, CopyResult result) {
        if (result.outcome == CopyOutcome::Copied) made_.push_back(target);
        return result;
    }

    std::unique_ptr<CopyBatch> StartInner() {
        return copyBack_ ? owner_.inner().StartCopyBackBatch() : owner_.inner().StartCopyBatch();
    }

    FaultFileSystem& owner_;
    bool copyBack_;
    // Has to be declared after owner_ and copyBack_, because its initializer calls StartInner,
    // which reads both.
    std::unique_ptr<CopyBatch> inner_;
    std::vector<FilePath> made_;     // since the last Finish
    std::vector<FilePath> leftOut_;  // by a faulted Finish
};

std::unique_ptr<CopyBatch> FaultFileSystem::StartCopyBatch() {
    return std::make_unique<FaultCopyBatch>(*this, /*copyBack=*/false);
}

std::unique_ptr<CopyBatch> FaultFileSystem::StartCopyBackBatch() {
    return std::make_unique<FaultCopyBatch>(*this, /*copyBack=*/true);
}

// Keeps changes_ in step with the queue of the inner batch, so that each change can be recorded by
// kind and path when it is made. A write thus counts twice, as WriteFile when staged and as
// MakeWrite when made; a deletion counts as DeleteFile and then MakeDeletion.
class FaultWriteBatch : public WriteBatch {
public:
    FaultWriteBatch(FaultFileSystem& owner, std::unique_ptr<WriteBatch> inner)
        : owner_(owner), inner_(std::move(inner)) {}

    IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data,
                   const std::optional<FileIdentity>* expected, FileIdentity* staged) override {
        if (owner_.NextCallCrashes()) owner_.LeavePartialTemporary(file.folder, data);
        if (auto fault = owner_.Enter(CallKind::WriteFile, file.Display())) return ErrorOf(*fault);
        return Staged(inner_->Write(file, data, expected, staged), file, CallKind::MakeWrite);
    }

    IoStatus Delete(const FilePath& file, const FileIdentity& expected) override {
        if (auto fault = owner_.Enter(CallKind::DeleteFile, file.Display())) return ErrorOf(*fault);
        return Staged(inner_->Delete(file, expected), file, CallKind::MakeDeletion);
    }

    void Flush() override {
        owner_.Enter(CallKind::FlushWrites, {});
        inner_->Flush();
    }

    // The entry leaves changes_ before the fault is known, so a faulted change must also be
    // skipped in the inner batch; otherwise the next call would record one change and make
    // another.
    IoStatus MakeNext() override {
        const auto [kind, path] = TakeNext();
        if (auto fault = owner_.Enter(kind, path)) {
            inner_->SkipNext();
            return ErrorOf(*fault);
        }
        return inner_->MakeNext();
    }

    void SkipNext() override {
        TakeNext();
        inner_->SkipNext();
    }

    bool Done() const override { return inner_->Done(); }

private:
    IoStatus Staged(const IoStatus& status, const FilePath& file, CallKind made) {
        // A change the inner batch refused is not queued there, so adding it here would shift
        // every later entry.
        if (status.ok()) changes_.push_back({made, file.Display()});
        return status;
    }

    // Takes the oldest staged change. At least one must be left, as front() on an empty vector is
    // undefined; callers can ask Done first.
    std::pair<CallKind, std::string> TakeNext() {
        std::pair<CallKind, std::string> next = std::move(changes_.front());
        changes_.erase(changes_.begin());
        return next;
    }

    FaultFileSystem& owner_;
    std::unique_ptr<WriteBatch> inner_;
    std::vector<std::pair<CallKind, std::string>> changes_;  // staged, not yet made: how each is recorded
};

std::unique_ptr<WriteBatch> FaultFileSystem::StartWriteBatch() {
    std::unique_ptr<WriteBatch> batch = inner().StartWriteBatch();
    if (!batch) return nullptr;
    return std::make_unique<FaultWriteBatch>(*this, std::move(batch));
}

IoStatus FaultFileSystem::DeleteFile(const FilePath& file) {
    if (auto fault = Enter(CallKind::DeleteFile, file.Display())) return ErrorOf(*fault);
    return inner().DeleteFile(file);
}

IoStatus FaultFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    if (auto fault = Enter(CallKind::DeleteFile, file.Display())) return ErrorOf(*fault);
    return inner().DeleteFileIfSame(file, expected);
}

IoStatus FaultFileSystem::CreateFolder(const FolderPath& folder) {
    if (auto fault = Enter(CallKind::CreateFolder, folder.Display())) return ErrorOf(*fault);
    return inner().CreateFolder(folder);
}

IoStatus FaultFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    // Cleared before Enter, so a faulted listing yields no names instead of those from an earlier
    // call.
    names->clear();
    if (auto fault = Enter(CallKind::List, folder.Display())) return ErrorOf(*fault);
    return inner().List(folder, pattern, names);
}

IoStatus FaultFileSystem::Sync(const FolderPath& folder) {
    if (auto fault = Enter(CallKind::Sync, folder.Display())) return ErrorOf(*fault);
    return inner().Sync(folder);
}

void FaultFileSystem::BeginFolderSession() {
    // Recorded first, so that a crash at this call throws before the session begins.
    Enter(CallKind::FolderSession, {});
    ForwardingFileSystem::BeginFolderSession();
}

IoStatus FaultFileSystem::RemoveLeftovers(const FolderPath& folder) {
    Enter(CallKind::RemoveLeftovers, folder.Display());
    return inner().RemoveLeftovers(folder);
}

}  // namespace vardeck
