#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/win32/win32_file_system.h"

namespace vardeck {

// Changes on Windows whose flush is shared: each write goes to a hidden
// temporary in its target's folder at once, unflushed; Flush makes the data
// of all of them durable with several FlushFileBuffers in flight; MakeNext
// moves a temporary over its target (or deletes), one change at a time in
// the order staged, each after a last look with sharing denied.
class Win32WriteBatch : public WriteBatch {
public:
    explicit Win32WriteBatch(Win32FileSystem& fs) : fs_(fs) {}
    ~Win32WriteBatch() override;
    Win32WriteBatch(const Win32WriteBatch&) = delete;
    Win32WriteBatch& operator=(const Win32WriteBatch&) = delete;

    IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data, const std::optional<FileIdentity>* expected,
                   FileIdentity* staged) override;
    IoStatus Delete(const FilePath& file, const FileIdentity& expected) override;
    void Flush() override;
    IoStatus MakeNext() override;
    void SkipNext() override;
    bool Done() const override { return next_ == changes_.size(); }

private:
    struct Change {
        FilePath file;             // the name it changes, in the letter case the folder has it
        std::wstring path;         // of that name
        std::wstring temporary;    // a write's new content; empty for a deletion
        bool checked = false;      // `expected` must stand at the name when it is made
        std::optional<FileIdentity> expected;
        bool afterOwnChange = false;  // an earlier change of the batch puts the expected file there
        bool flushed = false;
        IoStatus flushStatus;
    };

    // What a name will hold once the changes staged on it are made.
    struct Outcome {
        std::string name;
        std::optional<FileIdentity> identity;
        DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // of the file it replaced first
    };

    IoStatus Rename(Change& change);
    IoStatus Remove(Change& change);
    static void Drop(const Change& change);
    // A batch whose changes are all made starts afresh: what it knew of names is now on disk.
    void ForgetIfDone();
    void Stage(Change change, const std::string& key, Outcome leaves);

    Win32FileSystem& fs_;
    std::vector<Change> changes_;
    std::size_t next_ = 0;
    std::unordered_map<std::string, Outcome> after_;
};

}  // namespace vardeck
