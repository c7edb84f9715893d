/*
 * Predicts what a run would do to files while the real ones stay untouched. A call on a file turns
 * its path into a Resolved: the folder's state, and whether the name leads to content kept here,
 * to a real file, to nothing, or to something only the inner file system can tell. Reads then go
 * to the kept content or the inner file system; changes edit the FolderState and are recorded.
 * Copies also leave what they found for a later deletion of the same file, so calls must come in
 * the order of the run. End() drops all of this state.
 */
#include "platform/overlay_file_system.h"

#include <utility>

#include <algorithm>

#include "platform/memory_file.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// Folders are told apart by their base and their folded sub-folder names,
// as the real file system resolves sub-folders without regard to case.
std::string KeyOf(const FolderPath& folder) {
    // An empty base counts as ".", and one trailing slash is dropped so that "data/" and "data"
    // share a key; the size test keeps the root "/" whole.
    std::string key = folder.base.empty() ? std::string(".") : folder.base.normal();
    if (key.size() > 1 && key.back() == '/') key.pop_back();
    for (const auto& name : folder.folders) {
        key += '/';
        key += FoldCase(name);
    }
    return key;
}

// Reads a real file to its end, opened as `mode` asks.
IoStatus ReadToEnd(FileSystem& fs, const FilePath& file, OpenMode mode, std::vector<std::uint8_t>* content) {
    std::unique_ptr<ReadableFile> opened;
    if (IoStatus status = fs.Open(file, mode, &opened); !status.ok()) return status;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        std::size_t n = 0;
        if (IoStatus status = opened->Read(buffer, sizeof buffer, &n); !status.ok()) return status;
        // A read of no bytes is the end of the file. Bytes read before a failure stay in
        // `content`, which is only appended to.
        if (n == 0) return IoStatus::Ok();
        content->insert(content->end(), buffer, buffer + n);
    }
}

}  // namespace

// The inner file system is asked about a folder once, at its first use; later calls get the
// remembered answer. The reference stays good while other folders are added, since an
// unordered_map does not move its elements, but not past End().
OverlayFileSystem::FolderState& OverlayFileSystem::StateOf(const FolderPath& folder) {
    auto [it, inserted] = folders_.try_emplace(KeyOf(folder));
    FolderState& state = it->second;
    if (inserted) {
        state.path = folder;
        state.exists = state.real = inner().FolderExists(folder);
    }
    return state;
}

OverlayFileSystem::RealMatch OverlayFileSystem::RealName(const FolderState& folder, const std::string& leaf) {
    NamePattern sameName;
    sameName.Literal(leaf);
    std::vector<std::string> names;
    // A folder that cannot be listed leaves every name to the real file system.
    if (!inner().List(folder.path, sameName, &names).ok()) return {};
    RealMatch match;
    for (std::string& name : names) {
        if (folder.deletedReal.contains(name)) continue;
        if (name == leaf) return {std::move(name)};
        if (!match.name) match.name = std::move(name);
    }
    // With "A.txt" and "a.TXT" listed and the first deleted, "a.txt" leads to "a.TXT"; with both
    // deleted there is no match, yet the listing did have the name. Resolve needs that difference
    // to tell Absent from Unknown.
    match.allDeleted = !names.empty() && !match.name;
    return match;
}

// Looks for the name as spelled among the written files, which needs no listing, then among the
// real files, then among the created ones in any letter case. The name found is looked up in
// `written` once more at the end: if the run rewrote the real "Save.dat" and "SAVE.DAT" is asked
// for, the first lookup misses, RealName gives "Save.dat", and the result is Written under that
// name.
OverlayFileSystem::Resolved OverlayFileSystem::Resolve(const FilePath& file) {
    FolderState& state = StateOf(file.folder);
    if (!state.exists) return {Resolved::NoFolder, {}, &state};
    if (state.written.contains(file.leaf)) return {Resolved::Written, file.leaf, &state};
    RealMatch real = state.real ? RealName(state, file.leaf) : RealMatch{};
    std::optional<std::string>& name = real.name;
    if (!name) name = state.created.FindIgnoringCase(file.leaf);
    if (!name) {
        // Here the answer is known without asking: the folder exists only in the dry run, or the
        // name was deleted in it. Falling through to Unknown would let the inner file system show
        // the deleted file again.
        if (!state.real || real.allDeleted || state.deletedFolded.contains(FoldCase(file.leaf)))
            return {Resolved::Absent, {}, &state};
        // Not an ordinary file of the folder (hidden, a folder, a link, or
        // nothing at all): the real file system answers for it.
        return {Resolved::Unknown, file.leaf, &state};
    }
    return {state.written.contains(*name) ? Resolved::Written : Resolved::Real, *name, &state};
}

IoStatus OverlayFileSystem::LockedByOthers(const FilePath& realFile) {
    std::unique_ptr<ReadableFile> opened;
    IoStatus status = inner().Open(realFile, OpenMode::ReadExclusive, &opened);
    // Failures other than a lock count as Ok here, since only a holder of the file is being looked
    // for. The file is closed again on return.
    return status.Is(IoCondition::Locked) ? status : IoStatus::Ok();
}

void OverlayFileSystem::Store(const Resolved& target, const std::string& name, Content content) {
    FolderState& folder = *target.folder;
    // A Real target keeps its place in the real listing and a Written one the place it already
    // has, so neither is added to `created`; adding them would list the name twice.
    if (target.kind == Resolved::Unknown || target.kind == Resolved::Absent)
        folder.created.Added(name, FolderListing::Type::Regular);
    folder.written[name] = std::move(content);
}

// A copy of a real file is read from that file when the copy is read, not when
// it was made: the prediction reads it late, as another process may have
// changed it by then. The copy would be a file of its own, which no one holds,
// so a lock on the real file (this process's own included) does not keep it
// from being read.
IoStatus OverlayFileSystem::ReadContent(const Content& content, Bytes* bytes) {
    if (content.bytes) {
        *bytes = content.bytes;
        return IoStatus::Ok();
    }
    // This goes straight to the inner file system, not through Resolve, so the copy can still be
    // read after the dry run has deleted or overwritten its source. The folder pointer leads into
    // folders_ and is good until End().
    const FilePath real = In(*content.realFolder, content.realName);
    auto read = std::make_shared<std::vector<std::uint8_t>>();
    IoStatus status = ReadToEnd(inner(), real, OpenMode::ReadExclusive, read.get());
    if (status.Is(IoCondition::Locked)) {
        // ReadToEnd appends, so bytes from a first try that met the lock midway would otherwise
        // stand twice in the result.
        read->clear();
        status = ReadToEnd(inner(), real, OpenMode::ReadWriteShared, read.get());
    }
    if (status.ok()) *bytes = std::move(read);
    return status;
}

IoStatus OverlayFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    if (IsUnsafeComponent(file.leaf)) return IoStatus::Failed(IoCondition::NotFound);
    Resolved resolved = Resolve(file);
    switch (resolved.kind) {
        case Resolved::Written: {
            Bytes bytes;
            // A later write puts a new buffer under the name and leaves this one alone, so a file
            // already open keeps the bytes it was opened with.
            if (IoStatus status = ReadContent(resolved.folder->written.at(resolved.name), &bytes); !status.ok())
                return status;
            *opened = std::make_unique<MemoryFile>(std::move(bytes));
            return IoStatus::Ok();
        }
        // The actual name is passed on, not the one asked for: if "A.txt" was deleted here and
        // "a.txt" remains, asking the inner file system for "A.txt" would open the deleted file.
        case Resolved::Real: return inner().Open(In(file.folder, resolved.name), mode, opened);
        case Resolved::Unknown: return inner().Open(file, mode, opened);
        case Resolved::Absent:
        case Resolved::NoFolder: return IoStatus::Failed(IoCondition::NotFound);
    }
    return IoStatus::Failed(IoCondition::NotFound);
}

std::unique_ptr<FilesAhead> OverlayFileSystem::OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) {
    return OpensOneByOne(files, mode);
}

IoStatus OverlayFileSystem::LookForFile(const FilePath& file, bool* exists) {
    *exists = false;
    if (IsUnsafeComponent(file.leaf)) return IoStatus::Ok();
    Resolved resolved = Resolve(file);
    switch (resolved.kind) {
        case Resolved::Written: *exists = true; return IoStatus::Ok();
        case Resolved::Real: return inner().LookForFile(In(file.folder, resolved.name), exists);
        case Resolved::Unknown: return inner().LookForFile(file, exists);
        case Resolved::Absent:
        case Resolved::NoFolder: return IoStatus::Ok();
    }
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    identity->reset();
    if (IsUnsafeComponent(file.leaf)) return IoStatus::Ok();
    Resolved resolved = Resolve(file);
    switch (resolved.kind) {
        case Resolved::Written:
            *identity = FileIdentity{.size = resolved.folder->written.at(resolved.name).size};
            return IoStatus::Ok();
        case Resolved::Real: return inner().Identify(In(file.folder, resolved.name), identity);
        case Resolved::Unknown: return inner().Identify(file, identity);
        case Resolved::Absent:
        case Resolved::NoFolder: return IoStatus::Ok();
    }
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::LookForFolder(const FolderPath& folder, bool* exists) {
    *exists = StateOf(folder).exists;
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    Resolved target = Resolve(file);
    // Tested before the name, so a missing folder is reported as NotFound even when the leaf is
    // unsafe too.
    if (target.kind == Resolved::NoFolder) return IoStatus::Failed(IoCondition::NotFound);
    if (IsUnsafeComponent(file.leaf)) return IoStatus::NameRefused();
    if (target.kind == Resolved::Real)
        if (IoStatus locked = LockedByOthers(In(file.folder, target.name)); !locked.ok()) return locked;
    if (target.kind == Resolved::Unknown && inner().FolderExists(file.folder.Sub(file.leaf)))
        return IoStatus::FolderInTheWay();
    // An existing file keeps its letter case: writing "SAVE.bin" over a real "save.bin" stores and
    // records "save.bin".
    const std::string name = target.kind == Resolved::Absent ? file.leaf : target.name;
    Content content;
    content.bytes = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    content.size = data.size();
    Store(target, name, std::move(content));
    Recorded(ChangeKind::WriteFile, file.folder, name);
    return IoStatus::Ok();
}

CopyResult OverlayFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    if (IsUnsafeComponent(source.leaf)) return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
    Resolved from = Resolve(source);
    Content content;
    std::string sourceName = source.leaf;
    FileIdentity identity;
    switch (from.kind) {
        case Resolved::Written:
            // Copies the description, not the bytes: both names share one buffer, or refer to the
            // same real file. Buffers are const, so writing to one name cannot alter the other.
            content = from.folder->written.at(from.name);
            sourceName = from.name;
            identity.size = content.size;
            break;
        case Resolved::Absent:
        case Resolved::NoFolder: return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
        case Resolved::Real:
        case Resolved::Unknown: {
            sourceName = from.name;
            // Opened as a copy opens it, with sharing denied (a file held by
            // another process cannot be copied), so that it fails as a copy
            // would; not read: the backup of a file the run deletes reads none of
            // it, and its bytes are read when the copy is read.
            const Opening opening = OpenForCopy(*from.folder, In(source.folder, sourceName));
            if (opening.status.Is(IoCondition::NotFound)) return {CopyOutcome::SourceMissing, IoStatus::Failed(IoCondition::NotFound)};
            if (!opening.status.ok()) return {CopyOutcome::Failed, opening.status};
            // Kept under the actual name, which is how DeleteFile and DeleteFileIfSame look it up.
            // It stays even if the copy is refused below because of its target.
            from.folder->openedForCopy.insert_or_assign(sourceName, opening.identity);
            identity = opening.identity;
            content.size = identity.size;
            content.realFolder = &from.folder->path;
            content.realName = sourceName;
            break;
        }
    }

    // The target is looked at only after the source has been opened, so when both would fail, the
    // source's failure is the one reported. Resolving it may add a folder state, which leaves
    // from.folder valid.
    Resolved to = Resolve(target);
    if (to.kind == Resolved::NoFolder) return {CopyOutcome::Failed, IoStatus::Failed(IoCondition::NotFound)};
    if (IsUnsafeComponent(target.leaf)) return {CopyOutcome::Failed, IoStatus::NameRefused()};
    if (to.kind == Resolved::Real)
        if (IoStatus locked = LockedByOthers(In(target.folder, to.name)); !locked.ok())
            return {CopyOutcome::Failed, locked};
    if (to.kind == Resolved::Unknown && inner().FolderExists(target.folder.Sub(target.leaf)))
        return {CopyOutcome::Failed, IoStatus::FolderInTheWay()};
    // A copy under the source's own name bears the letter case the source bears.
    const std::string asked = SameTextIgnoringCase(target.leaf, source.leaf) ? sourceName : target.leaf;
    // Only a name new to the folder takes the spelling chosen above. Copying "save.bin", really
    // "Save.bin", to "SAVE.bin" elsewhere makes "Save.bin" there; if that folder already has
    // "save.bin", the copy goes under that name instead.
    const std::string name = to.kind == Resolved::Absent || to.kind == Resolved::Unknown ? asked : to.name;
    Store(to, name, std::move(content));
    Recorded(ChangeKind::CopyFile, target.folder, name);
    CopyResult result{CopyOutcome::Copied, IoStatus::Ok()};
    result.identity = identity;
    result.actualName = sourceName;
    return result;
}

void OverlayFileSystem::ForeseeCopies(std::span<const FilePath> sources) {
    const std::unique_ptr<FilesAhead> ahead = inner().OpenAhead(sources, OpenMode::ReadExclusive, 0);
    for (const FilePath& source : sources) {
        Opening opening;
        // The nth result is kept for the nth source, failures included: a file found locked here
        // makes its copy fail later without another opening. Nothing is added to openedForCopy
        // until the copy itself is made.
        opening.status = ahead->NextClosed(&opening.identity);
        StateOf(source.folder).foreseen.insert_or_assign(source.leaf, opening);
    }
}

OverlayFileSystem::Opening OverlayFileSystem::OpenForCopy(FolderState& folder, const FilePath& realFile) {
    // The key is the name as ForeseeCopies was given it, while this looks for the actual name. If
    // they differ in letter case the entry is not found and the file is simply opened now, which
    // costs time but gives a proper answer.
    if (const auto found = folder.foreseen.find(realFile.leaf); found != folder.foreseen.end()) {
        // Once: a second copy of the file opens it again, as the run's would.
        const Opening opening = found->second;
        folder.foreseen.erase(found);
        return opening;
    }
    std::unique_ptr<ReadableFile> opened;
    Opening opening{inner().Open(realFile, OpenMode::ReadExclusive, &opened), {}};
    if (opened) opening.identity = opened->Identity();
    return opening;
}

void OverlayFileSystem::Recorded(ChangeKind kind, const FolderPath& folder, const std::string& name) {
    if (record_ == Record::Changes) changes_.push_back({kind, In(folder, name).Display()});
}

std::deque<OverlayFileSystem::Change> OverlayFileSystem::End() {
    // Kept copies of real files point into these states, so they must go together. Afterwards
    // folders are asked of the inner file system anew, and the list of changes starts empty.
    folders_.clear();
    return std::exchange(changes_, {});
}

IoStatus OverlayFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                            const std::optional<FileIdentity>& expected, FileIdentity* written) {
    return WriteFileIfSameByLooking(file, data, expected, written);
}

IoStatus OverlayFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    // The change is therefore recorded as a CopyFile under the link's name, and all the refusals
    // of a copy apply to a link too.
    const CopyResult copied = CopyFile(existing, link);
    return copied.outcome == CopyOutcome::Copied ? IoStatus::Ok() : copied.status;
}

namespace {

// Copies made at once, as CopyFile makes them; the sources to come are
// opened beforehand, several at a time (see ForeseeCopies).
class ForeseeingCopyBatch : public CopyBatch {
public:
    ForeseeingCopyBatch(OverlayFileSystem& fs, std::unique_ptr<CopyBatch> copies)
        : fs_(fs), copies_(std::move(copies)) {}
    CopyResult Copy(const FilePath& source, const FilePath& target) override { return copies_->Copy(source, target); }
    CopyResult CopyBeforeReplacing(const FilePath& source, const FilePath& target) override {
        return copies_->CopyBeforeReplacing(source, target);
    }
    IoStatus Finish() override { return copies_->Finish(); }
    // Only a head start: a source not announced here is opened by OpenForCopy when its turn comes,
    // with the same checks.
    void SourcesToCome(std::span<const FilePath> sources) override { fs_.ForeseeCopies(sources); }

private:
    // Not owned: the overlay must outlive the batches it starts.
    OverlayFileSystem& fs_;
    std::unique_ptr<CopyBatch> copies_;
};

}  // namespace

std::unique_ptr<CopyBatch> OverlayFileSystem::StartCopyBatch() {
    return std::make_unique<ForeseeingCopyBatch>(*this, CopiesOneByOne());
}

std::unique_ptr<CopyBatch> OverlayFileSystem::StartCopyBackBatch() { return CopiesOneByOne(); }

IoStatus OverlayFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    if (!IsUnsafeComponent(file.leaf)) {
        const Resolved resolved = Resolve(file);
        if (resolved.kind == Resolved::Real || resolved.kind == Resolved::Unknown) {
            const auto copied = resolved.folder->openedForCopy.find(resolved.name);
            if (copied != resolved.folder->openedForCopy.end()) {
                // The identity the copy found is compared, not a fresh one. If the copy saw a file
                // of 10 bytes and the caller expects one of 8, the answer is Changed and nothing
                // is deleted.
                if (copied->second != expected) return IoStatus::Failed(IoCondition::Changed);
                // Whatever keeps DeleteFile from succeeding at this point is reported as Other,
                // not with its own status.
                return DeleteFile(file).ok() ? IoStatus::Ok() : IoStatus::Failed(IoCondition::Other);
            }
        }
    }
    return DeleteFileIfSameByLooking(file, expected);
}

IoStatus OverlayFileSystem::DeleteFile(const FilePath& file) {
    if (IsUnsafeComponent(file.leaf)) return IoStatus::Failed(IoCondition::NotFound);
    Resolved resolved = Resolve(file);
    switch (resolved.kind) {
        // No lock is looked for here: if this content replaced a listed real file, WriteFile or
        // CopyFile already asked LockedByOthers before storing it.
        case Resolved::Written: break;
        case Resolved::Real:
        case Resolved::Unknown: {
            const FilePath real = In(file.folder, resolved.name);
            // Unknown may also be a folder or nothing at all, and neither may be recorded as a
            // deleted file.
            if (resolved.kind == Resolved::Unknown && !inner().FileExists(real)) return IoStatus::Failed(IoCondition::NotFound);
            if (resolved.folder->openedForCopy.contains(resolved.name)) break;
            // The real deletion passes over a file it cannot open for any
            // reason but missing read permission.
            std::unique_ptr<ReadableFile> opened;
            IoStatus status = inner().Open(real, OpenMode::ReadExclusive, &opened);
            if (!status.ok() && !status.Is(IoCondition::AccessDenied)) return status;
            break;
        }
        case Resolved::Absent:
        case Resolved::NoFolder: return IoStatus::Failed(IoCondition::NotFound);
    }
    FolderState& state = *resolved.folder;
    state.created.Removed(resolved.name);
    state.written.erase(resolved.name);
    // Gone from the dry run's view: that a copy opened it no longer counts.
    state.openedForCopy.erase(resolved.name);
    // Needed for a Written file as well: erasing its content alone would let the listed real file
    // it replaced show through again.
    state.deletedReal.insert(resolved.name);
    // A real file the listing shows is known deleted by its name there.
    if (resolved.kind == Resolved::Unknown) state.deletedFolded.insert(FoldCase(resolved.name));
    Recorded(ChangeKind::DeleteFile, file.folder, resolved.name);
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::CreateFolder(const FolderPath& folder) {
    if (FolderExists(folder)) return IoStatus::Ok();
    // The base itself cannot be made, and below it only one level at a time: the parent must be
    // there already, in the real folders or in the dry run.
    if (folder.folders.empty()) return IoStatus::Failed(IoCondition::NotFound);
    FolderPath parent = folder;
    const std::string leaf = parent.folders.back();
    parent.folders.pop_back();
    if (!FolderExists(parent)) return IoStatus::Failed(IoCondition::NotFound);
    if (IsUnsafeComponent(leaf)) return IoStatus::NameRefused();
    // A file of that name in any letter case stands in the way. Unknown has to be asked about, as
    // the file may be one the listing leaves out.
    Resolved existing = Resolve(In(parent, leaf));
    if (existing.kind == Resolved::Written || existing.kind == Resolved::Real) return IoStatus::NameTaken();
    if (existing.kind == Resolved::Unknown && inner().FileExists(In(parent, leaf))) return IoStatus::NameTaken();
    FolderState& state = StateOf(folder);
    // `real` stays false, so names in this folder are never sought in the inner file system: what
    // the dry run has not put there is Absent.
    state.exists = true;
    if (record_ == Record::Changes) changes_.push_back({ChangeKind::CreateFolder, folder.Display()});
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) {
    names->clear();
    FolderState& state = StateOf(folder);
    // A folder that does not exist lists as empty and is no error.
    if (!state.exists) return IoStatus::Ok();
    // The real files in their order, then the ones the dry run created in theirs.
    if (IoStatus status = state.real ? inner().List(folder, pattern, names) : IoStatus::Ok(); !status.ok()) {
        names->clear();
        return status;
    }
    // This must come before the created names are added. A real file deleted and then written
    // again is in both deletedReal and `created`: its old place is removed here and it comes back
    // at the end, as a new file would.
    std::erase_if(*names, [&](const std::string& name) { return state.deletedReal.contains(name); });
    // Every created entry is known to be a regular file: nothing needs asking.
    const auto noLookup = [](std::string_view) { return FolderListing::Type::Other; };
    for (std::string& name : state.created.Matching(pattern, noLookup)) names->push_back(std::move(name));
    return IoStatus::Ok();
}

IoStatus OverlayFileSystem::Sync(const FolderPath& folder) {
    return FolderExists(folder) ? IoStatus::Ok() : IoStatus::Failed(IoCondition::NotFound);
}

IoStatus OverlayFileSystem::RemoveLeftovers(const FolderPath&) { return IoStatus::Ok(); }

IoStatus OverlayFileSystem::LockFolder(const FolderPath&, std::unique_ptr<FolderLock>* lock) {
    // Ok comes with an empty lock, so callers must not count on having a lock object.
    lock->reset();
    return IoStatus::Ok();
}

}  // namespace vardeck
