#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace vardeck {

// A file system whose checked changes (WriteFileIfSame, DeleteFileIfSame) are
// staged in a WriteBatch of the inner one: each is written or checked at its
// call, and fails there as the inner call would, but made only by Commit,
// after one flush shared by all of them, in the order they were staged. Until
// then every later call sees them: a staged file is read, identified and
// listed with its new content, a staged deletion as gone. Any other change
// passes through; one that touches a name with staged changes first commits
// them, so that it finds the name as the caller left it.
class StagingFileSystem : public ForwardingFileSystem {
public:
    // A change Commit could not make, and why.
    struct Unmade {
        FilePath file;
        bool deletion = false;
        IoStatus status;
    };

    StagingFileSystem(FileSystem& inner, std::unique_ptr<WriteBatch> batch)
        : ForwardingFileSystem(inner), batch_(std::move(batch)) {}

    // Makes the staged changes in order after one flush. A write that cannot
    // be made, or a deletion that finds another file at its name (Changed),
    // stops it: that change and every later one are dropped, their files
    // untouched, and it is returned. A deletion that fails otherwise is passed
    // over, as a deletion one at a time passes over a file it cannot delete.
    // A commit that an earlier call forced and that stopped is returned here.
    std::optional<Unmade> Commit();

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    // One by one through Open, which sees the staged files.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }
    IoStatus LookForFile(const FilePath& file, bool* exists) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    // Each through Identify above.
    std::vector<Identified> IdentifyAll(std::span<const FilePath> files) override { return IdentifiesOneByOne(files); }
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    IoStatus WriteFileIfSame(const FilePath& file, std::span<const std::uint8_t> data,
                             const std::optional<FileIdentity>& expected, FileIdentity* written) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    // Each through LinkFile above.
    std::unique_ptr<LinkQueue> StartLinking() override { return LinksWhenTaken(); }
    // Batches of copies go to the inner file system (a run copies only files
    // it has not changed); batches of changes do not nest in this one.
    std::unique_ptr<WriteBatch> StartWriteBatch() override { return nullptr; }
    IoStatus DeleteFile(const FilePath& file) override;
    IoStatus DeleteFileIfSame(const FilePath& file, const FileIdentity& expected) override;
    // A staged deletion opens its file when it is made: none is opened ahead.
    void DeletionsToCome(std::span<const FilePath>) override {}
    // The inner listing without the files staged as deleted, followed by those
    // a staged write creates.
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;

private:
    using Content = std::shared_ptr<const std::vector<std::uint8_t>>;

    // What a name holds once its staged changes are made: new content, or no file.
    struct Staged {
        FilePath file;
        Content content;  // null: deleted
        FileIdentity identity;
        bool listed = false;  // in stagedIn_: staged as written at some time
    };

    struct Change {
        FilePath file;
        bool deletion = false;
    };

    static std::string KeyOf(const FilePath& file);
    static std::string KeyOf(const FolderPath& folder);
    const Staged* Find(const FilePath& file) const;
    void Stage(Staged staged);
    // Commits the staged changes when the name has any; the failure of a commit that stopped.
    IoStatus CommitBefore(const FilePath& file);

    std::unique_ptr<WriteBatch> batch_;
    std::unordered_map<std::string, Staged> staged_;
    // Each folder's names staged as written, in the order first staged so: a
    // listing looks at its own folder's, not at every change staged.
    std::unordered_map<std::string, std::vector<const Staged*>> stagedIn_;
    std::vector<Change> changes_;
    std::optional<Unmade> unmade_;
};

}  // namespace vardeck
