#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/posix_io.h"

namespace vardeck {

// The real file system. Share-denying opens take flock(LOCK_EX | LOCK_NB);
// every write goes to a hidden temporary file in the target folder that is
// renamed over the target, so a failure never leaves a target half-written.
class PosixFileSystem : public FileSystem {
public:
    PosixFileSystem();

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override;
    bool FileExists(const FilePath& file) override;
    IoStatus Identify(const FilePath& file, std::optional<FileIdentity>* identity) override;
    bool FolderExists(const FolderPath& folder) override;
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override;
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override;
    std::unique_ptr<CopyBatch> StartCopyBatch() override;
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override;
    bool DeleteFile(const FilePath& file) override;
    IoStatus CreateFolder(const FolderPath& folder) override;
    std::vector<std::string> List(const FolderPath& folder, const NamePattern& pattern) override;
    IoStatus Sync(const FolderPath& folder) override;
    void ForgetListings() override;
    void RemoveLeftovers(const FolderPath& folder) override;
    IoStatus LockFolder(const FolderPath& folder, std::unique_ptr<FolderLock>* lock) override;

    // Temporary files are named with this prefix; no search finds them, and
    // leftovers of an interrupted run can be recognised by it.
    static constexpr const char* kTemporaryPrefix = ".vardeck-tmp-";

private:
    friend class PosixCopyBatch;

    // A name looked up in a folder: the entry that has it (exact name first,
    // then ignoring case), or the name itself when no entry has it.
    struct Entry {
        std::string name;
        std::string path;
        bool exists = false;
        struct stat st {};
    };

    FolderListing* ListingOf(const std::string& folderPath);
    std::optional<std::string> ResolveFolder(const FolderPath& folder);
    // The name to try first: where the folder's listing has been read and
    // holds the name only in another letter case, that entry's name, which
    // saves a failed lookup per file in a folder copied with upper-case names;
    // otherwise the name itself. A miss on the guess goes on as for any name.
    std::string FirstGuess(const std::string& folderPath, const std::string& leaf) const;
    Entry LookUp(const std::string& folderPath, const std::string& leaf);
    // Opens folder/leaf, falling back to an entry of another letter case.
    // Returns the descriptor or -errno; a link or a folder counts as missing.
    int OpenResolved(const std::string& folderPath, const std::string& leaf, int flags, std::string* actualName);
    // open(2) of a name in a folder, through a descriptor of the folder kept
    // for the command, which spares walking the folder's whole path per file.
    int OpenIn(const std::string& folderPath, const std::string& name, int flags);
    int CreateTemporary(const std::string& folderPath, std::string* temporaryPath);
    void NoteCreated(const std::string& folderPath, const std::string& name, FolderListing::Type type);
    void NoteRemoved(const std::string& folderPath, const std::string& name);

    std::unordered_map<std::string, FolderListing> listings_;
    std::unordered_map<std::string, posix::Descriptor> folders_;
    std::mt19937_64 random_;
};

}  // namespace vardeck
