#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace vardeck {

// A dry run: files are read through the inner (real) file system, so locks and
// read failures are real, while every write, copy, deletion and folder creation
// is kept in memory, seen by the later calls and recorded in order. The inner
// file system is never changed. A change the real one would refuse (its target
// held by another process) is refused the same way, so a dry run stops where
// the real run would.
class OverlayFileSystem : public FileSystem {
public:
    enum class ChangeKind { WriteFile, CopyFile, DeleteFile, CreateFolder };

    struct Change {
        ChangeKind kind;
        std::string path;                 // as FilePath::Display (FolderPath::Display) shows it, in its actual letter case
        std::string source;               // copies: the file copied
        std::vector<std::uint8_t> bytes;  // writes: the new content
    };

    explicit OverlayFileSystem(FileSystem& inner) : inner_(inner) {}

    const std::vector<Change>& changes() const { return changes_; }

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    bool FileExists(const FilePath& file) override;
    // A file the dry run wrote is known by its size alone.
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    bool FolderExists(const FolderPath& folder) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    // For a dry run a second name is a copy.
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    bool DeleteFile(const FilePath& file) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override;
    // Nothing is written, so there is nothing to make durable.
    IoStatus Sync(const FolderPath& folder) override;
    // Passed on to the inner file system; the dry run's own state is kept.
    void ForgetListings() override;
    // A dry run removes nothing.
    void RemoveLeftovers(const FolderPath& folder) override;

private:
    using Content = std::shared_ptr<const std::vector<std::uint8_t>>;

    // What the dry run knows of one folder: its ordinary files in listing
    // order (the real ones, then those it created), the content it gave to
    // files, and the folded names of the files it deleted.
    struct FolderState {
        bool exists = false;
        int listError = 0;  // the real folder is there but cannot be read
        FolderListing files;
        std::unordered_map<std::string, Content> written;
        std::unordered_set<std::string> deletedFolded;
    };

    // Where a name leads.
    struct Resolved {
        enum Kind { Written, Real, Deleted, Unknown, NoFolder } kind;
        std::string name;  // the actual name (Written, Real)
        FolderState* folder = nullptr;
    };

    FolderState& StateOf(const FolderPath& folder);
    Resolved Resolve(const FilePath& file);
    // EWOULDBLOCK when another process holds the real file, else 0.
    int LockedByOthers(const FilePath& realFile);
    void Store(FolderState& folder, const std::string& name, Content content);

    FileSystem& inner_;
    std::unordered_map<std::string, FolderState> folders_;
    std::vector<Change> changes_;
};

}  // namespace vardeck
