/*
 * Checked writes and deletions go into a write batch at their call and leave a record of what
 * their name will hold, keyed by folder and case-folded leaf. Opens and lookups ask that record
 * first and fall through to the inner file system for names it lacks. Unchecked changes commit
 * everything staged when they touch a staged name. Three collections move together: staged_ holds
 * the latest state of each name, stagedIn_ points into it by folder, and changes_ repeats the
 * batch's order so that Commit can step through both.
 */
#include "platform/staging_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/memory_file.h"
#include "platform/text_case.h"

namespace vardeck {

// Subfolders and leaves are folded, while the base is taken as normal() gives it. "Notes.TXT" and
// "notes.txt" in one folder thus share one record.
std::string StagingFileSystem::KeyOf(const FolderPath& folder) {
    std::string key = folder.base.normal();
    for (const std::string& sub : folder.folders) {
        key += '/';
        key += FoldCase(sub);
    }
    return key;
}

std::string StagingFileSystem::KeyOf(const FilePath& file) { return KeyOf(file.folder) + "/" + FoldCase(file.leaf); }

const StagingFileSystem::Staged* StagingFileSystem::Find(const FilePath& file) const {
    if (staged_.empty()) return nullptr;
    auto found = staged_.find(KeyOf(file));
    return found == staged_.end() ? nullptr : &found->second;
}

IoStatus StagingFileSystem::Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) {
    const Staged* staged = Find(file);
    if (!staged) return inner().Open(file, mode, opened);
    // The inner file system may still have the file until Commit, so the answer has to be given
    // here.
    if (!staged->content) return IoStatus::Failed(IoCondition::NotFound);
    *opened = std::make_unique<MemoryFile>(staged->content, staged->identity);
    return IoStatus::Ok();
}

IoStatus StagingFileSystem::LookForFile(const FilePath& file, bool* exists) {
    const Staged* staged = Find(file);
    if (!staged) return inner().LookForFile(file, exists);
    *exists = staged->content != nullptr;
    return IoStatus::Ok();
}

IoStatus StagingFileSystem::Identify(const FilePath& file, std::optional<FileIdentity>* identity) {
    const Staged* staged = Find(file);
    if (!staged) return inner().Identify(file, identity);
    identity->reset();
    if (staged->content) *identity = staged->identity;
    return IoStatus::Ok();
}

// The batch goes first: a refused write leaves no record, and changes_ gains one entry for each
// change the batch accepted. The record's identity is read from written afterwards, so written
// must not be null.
IoStatus StagingFileSystem::WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                                            const std::optional<FileIdentity>& expected, FileIdentity* written) {
    if (IoStatus status = batch_->Write(file, data, &expected, written); !status.ok()) return status;
    Stage({file, std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end()), *written});
    changes_.push_back({file, false});
    return IoStatus::Ok();
}

IoStatus StagingFileSystem::DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) {
    if (IoStatus status = batch_->Delete(file, expected); !status.ok()) return status;
    Stage({file, nullptr, {}});
    changes_.push_back({file, true});
    return IoStatus::Ok();
}

void StagingFileSystem::Stage(Staged staged) {
    const std::string key = KeyOf(staged.file);
    const auto before = staged_.find(key);
    const bool listed = before != staged_.end() && before->second.listed;
    // Assigning replaces the whole value, listed included, so the old flag is put back. A name
    // written, deleted and written again keeps its single entry in stagedIn_.
    auto [it, inserted] = staged_.insert_or_assign(key, std::move(staged));
    it->second.listed = listed;
    // Only a name a staged write creates is added to a listing: a folder's
    // staged deletions (tens of thousands) are not read again at each listing.
    if (listed || !it->second.content) return;
    it->second.listed = true;
    // Elements of an unordered_map stay where they are through a rehash or an assignment, so the
    // pointer holds until staged_ is cleared.
    stagedIn_[KeyOf(it->second.file.folder)].push_back(&it->second);
}

// Commits everything staged, not this name's changes alone. A failure goes to the caller and is
// also kept in unmade_, for the next Commit to return.
IoStatus StagingFileSystem::CommitBefore(const FilePath& file) {
    if (!Find(file)) return IoStatus::Ok();
    if (std::optional<Unmade> unmade = Commit()) {
        const IoStatus status = unmade->status;
        unmade_ = std::move(unmade);
        return status;
    }
    return IoStatus::Ok();
}

IoStatus StagingFileSystem::WriteFile(const FilePath& file, std::span<const std::uint8_t> data) {
    if (IoStatus committed = CommitBefore(file); !committed.ok()) return committed;
    return inner().WriteFile(file, data);
}

CopyResult StagingFileSystem::CopyFile(const FilePath& source, const FilePath& target) {
    // A commit for the source empties staged_, so the target then needs none.
    for (const FilePath* file : {&source, &target})
        if (IoStatus committed = CommitBefore(*file); !committed.ok()) return {CopyOutcome::Failed, committed};
    return inner().CopyFile(source, target);
}

IoStatus StagingFileSystem::LinkFile(const FilePath& existing, const FilePath& link) {
    for (const FilePath* file : {&existing, &link})
        if (IoStatus committed = CommitBefore(*file); !committed.ok()) return committed;
    return inner().LinkFile(existing, link);
}

IoStatus StagingFileSystem::DeleteFile(const FilePath& file) {
    if (IoStatus committed = CommitBefore(file); !committed.ok()) return committed;
    return inner().DeleteFile(file);
}

IoStatus StagingFileSystem::List(const FolderPath& folder, const NamePattern& pattern,
                                 std::vector<std::string>* names) {
    const IoStatus listed = inner().List(folder, pattern, names);
    if (!listed.ok() || staged_.empty()) return listed;
    const std::string folderKey = KeyOf(folder);
    const auto stagedHere = stagedIn_.find(folderKey);
    if (stagedHere == stagedIn_.end()) return listed;
    std::erase_if(*names, [&](const std::string& name) {
        auto found = staged_.find(folderKey + "/" + FoldCase(name));
        return found != staged_.end() && !found->second.content;
    });
    // In the order they were first staged, which keeps the listing the same from one run to the next.
    for (const Staged* staged : stagedHere->second) {
        const FilePath& file = staged->file;
        // Staged as written once, deleted since.
        if (!staged->content) continue;
        if (file.leaf.starts_with(".") || !pattern.Matches(file.leaf)) continue;
        // A name the inner listing has already is a file rewritten, not one created.
        const bool listedAlready = std::any_of(names->begin(), names->end(), [&](const std::string& name) {
            return SameTextIgnoringCase(name, file.leaf);
        });
        if (!listedAlready) names->push_back(file.leaf);
    }
    return IoStatus::Ok();
}

std::optional<StagingFileSystem::Unmade> StagingFileSystem::Commit() {
    // A failure kept from a forced commit counts as this one's: every change staged since is
    // skipped.
    std::optional<Unmade> unmade = std::exchange(unmade_, std::nullopt);
    if (changes_.empty()) return unmade;
    batch_->Flush();
    for (const Change& change : changes_) {
        if (unmade) {
            // The batch is stepped past dropped changes too, which keeps it level with changes_.
            // If the second of three fails, the third is skipped.
            batch_->SkipNext();
            continue;
        }
        const IoStatus made = batch_->MakeNext();
        if (made.ok() || (change.deletion && !made.Is(IoCondition::Changed))) continue;
        unmade = Unmade{change.file, change.deletion, made};
    }
    // stagedIn_ points into staged_, so neither may outlive the other.
    changes_.clear();
    stagedIn_.clear();
    staged_.clear();
    return unmade;
}

}  // namespace vardeck
