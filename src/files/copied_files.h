#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "files/file_keys.h"
#include "platform/file_system.h"

namespace vardeck {

// What one run copied into the backup, file by file, and so what it may
// change: a file is deleted or rewritten only while it is still the file
// whose copy was made (or, after the run's own rewrite, the file the run
// wrote). A name the backup found no file at, or never looked at, must still
// name no file. Names are kept case-folded, which is sound because a run
// refuses folders holding two names that fold alike.
class CopiedFiles {
public:
    // The backup copied the file, as its descriptor saw it.
    void Copied(const FilePath& file, const FileIdentity& identity);
    // The run replaced the file; the next change expects the new one.
    void Rewritten(const FilePath& file, const FileIdentity& identity);
    // The run deleted the file, or found it gone.
    void Gone(const FilePath& file);
    // The backup's copy, in `copyFolder` under the file's own name, is a
    // second name of the file (a hard link): what the run may delete is the
    // file that name leads to, as it is once the run's record has linked the
    // copy too. ReidentifySecondNames takes it then. A file the run rewrites
    // from what it read of it is taken then only if its content did not
    // change since its copy: the links change no more than its status time.
    void CopiedAsSecondName(const FilePath& file, const FolderPath& copyFolder, bool rewritten);
    void ReidentifySecondNames(FileSystem& fs);
    // The room Restore needs to copy back every file whose copy is a second
    // name, in blocks of the given size: those files keep their blocks when
    // the run deletes them, and a copy back takes new ones.
    std::uint64_t RoomToCopyBackSecondNames(std::uint64_t blockSize) const;
    // The room Restore needs to copy back every file copied.
    std::uint64_t RoomToCopyBackAll(std::uint64_t blockSize) const;

    // What the run may find at the name: the identity of the file it may
    // change, or nullopt where no file may stand.
    std::optional<FileIdentity> Expected(const FilePath& file) const;

private:
    using Key = FileKeys::Key;
    // A copy that is a second name of its original: the two share the leaf
    // (the name the original bears), in their own folders.
    struct SecondName {
        std::uint32_t fileFolder = 0;
        std::uint32_t copyFolder = 0;
        std::string leaf;
        bool rewritten = false;
    };

    FileKeys keys_;
    std::unordered_map<Key, FileIdentity, FileKeys::Hash> files_;
    std::deque<SecondName> secondNames_;  // not identified again yet
    std::deque<std::uint64_t> secondNameSizes_;  // of every one the run met
    std::deque<std::uint64_t> sizes_;            // of every copy
};

// Deletes the file only while it is the one the run copied (unchecked without
// a record, outside a run). A file that is gone, locked or undeletable is
// passed over as ever; one that is not the file copied, or that stands where
// the backup found none, stops the run with a Failure naming it.
// True when no file is left at the name.
bool DeleteCopied(FileSystem& fs, CopiedFiles* copies, const FilePath& file);

// The text of the Failure that stops a run at a file that is not the one it
// copied: `whatStopped` is what nothing after it was ("deleted", "changed").
std::string ChangedDuringRunText(const FilePath& file, const char* whatStopped);

// Replaces the file only while it is the one the run copied (or last wrote),
// and remembers the new one. The same Failure when it is not; any other
// failure is returned for the caller's own text.
IoStatus WriteCopied(FileSystem& fs, CopiedFiles* copies, const FilePath& file, std::span<const std::uint8_t> data);

}  // namespace vardeck
