#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"

namespace vardeck {

// Changes on the real file system whose flush is shared: each write goes to a
// hidden temporary in its target's folder at once, unflushed; Flush makes the
// data of all of them durable with several flushes in flight; MakeNext renames
// or deletes, one change at a time in the order staged.
class PosixWriteBatch : public WriteBatch {
public:
    explicit PosixWriteBatch(PosixFileSystem& fs) : fs_(fs) {}
    ~PosixWriteBatch() override;
    PosixWriteBatch(const PosixWriteBatch&) = delete;
    PosixWriteBatch& operator=(const PosixWriteBatch&) = delete;

    IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data, const std::optional<FileIdentity>* expected,
                   FileIdentity* staged) override;
    IoStatus Delete(const FilePath& file, const FileIdentity& expected) override;
    void Flush() override;
    IoStatus MakeNext() override;
    void SkipNext() override;
    bool Done() const override { return next_ == changes_.size(); }

private:
    struct Change {
        std::string folderKey;
        std::shared_ptr<posix::Descriptor> folder;  // kept open until the change is made
        std::string name;                           // the name it changes in the folder
        std::string temporary;                      // a write's new content; empty for a deletion
        bool checked = false;                       // `expected` must stand at the name when it is made
        std::optional<FileIdentity> expected;
        bool afterOwnChange = false;  // an earlier change of the batch puts the expected file there
        bool flushed = false;
        int flushError = 0;
    };

    // What a name will hold once the changes staged on it are made.
    struct Outcome {
        std::string name;
        std::optional<FileIdentity> identity;
    };

    static Change Begin(const PosixFileSystem::Folder& folder, const std::optional<FileIdentity>* expected);
    IoStatus Rename(Change& change);
    IoStatus Remove(Change& change);
    void Drop(const Change& change);
    // A batch whose changes are all made starts afresh: what it knew of names is now on disk.
    void ForgetIfDone();
    void Stage(Change change, const std::string& key, std::optional<FileIdentity> leaves);

    PosixFileSystem& fs_;
    std::vector<Change> changes_;
    std::size_t next_ = 0;
    std::unordered_map<std::string, Outcome> after_;
};

}  // namespace vardeck
