#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "db/database_folder.h"
#include "db/database_model.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "platform/posix_file_system.h"
#include "support/database_builder.h"
#include "support/held_lock.h"
#include "support/recording_sink.h"

namespace vardeck::test {

// The real file system with scripted faults for single files (by leaf name):
// an open or a read that fails with a chosen errno. Counts the calls a loader
// makes, so a test can see how often files are opened.
class ScriptedFileSystem : public FileSystem {
public:
    explicit ScriptedFileSystem(FileSystem& real) : real_(real) {}

    std::map<std::string, int> openErrors;
    std::map<std::string, int> readErrors;
    int opens = 0;
    int existenceTests = 0;

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override {
        ++opens;
        if (auto fault = openErrors.find(file.leaf); fault != openErrors.end()) return {fault->second};
        IoStatus status = real_.Open(file, mode, opened);
        if (auto fault = readErrors.find(file.leaf); status.ok() && fault != readErrors.end())
            *opened = std::make_unique<FailingRead>(std::move(*opened), fault->second);
        return status;
    }
    bool FileExists(const FilePath& file) override {
        ++existenceTests;
        return real_.FileExists(file);
    }
    bool FolderExists(const FolderPath& folder) override { return real_.FolderExists(folder); }
    IoStatus WriteFile(const FilePath& file, std::span<const std::uint8_t> data) override {
        return real_.WriteFile(file, data);
    }
    CopyResult CopyFile(const FilePath& source, const FilePath& target) override {
        return real_.CopyFile(source, target);
    }
    bool DeleteFile(const FilePath& file) override { return real_.DeleteFile(file); }
    IoStatus CreateFolder(const FolderPath& folder) override { return real_.CreateFolder(folder); }
    IoStatus List(const FolderPath& folder, const NamePattern& pattern, std::vector<std::string>* names) override {
        return real_.List(folder, pattern, names);
    }
    IoStatus LinkFile(const FilePath& existing, const FilePath& link) override { return real_.LinkFile(existing, link); }
    IoStatus Sync(const FolderPath& folder) override { return real_.Sync(folder); }
    void ForgetListings() override { real_.ForgetListings(); }
    void RemoveLeftovers(const FolderPath& folder) override { real_.RemoveLeftovers(folder); }

private:
    class FailingRead : public ReadableFile {
    public:
        FailingRead(std::unique_ptr<ReadableFile> file, int error) : file_(std::move(file)), error_(error) {}
        std::uint64_t Size() const override { return file_->Size(); }
        long Read(void*, std::size_t) override { return -error_; }

    private:
        std::unique_ptr<ReadableFile> file_;
        int error_;
    };

    FileSystem& real_;
};

// A database folder in a scratch folder, loaded through the scripted file system.
class LoaderTest : public ::testing::Test {
protected:
    std::filesystem::path Path(const std::string& leaf) const { return scratch.data() / leaf; }

    // The text of the Failure that the call raises, or "" when it raises none.
    template <typename Call>
    static std::string FailureOf(Call call) {
        try {
            call();
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "";
    }

    ScratchFolder scratch;
    DatabaseBuilder build{scratch.data()};
    PosixFileSystem real;
    ScriptedFileSystem fs{real};
    DatabaseFolder db{fs, scratch.data()};
    RecordingSink messages;
    DatabaseModel model;
};

}  // namespace vardeck::test
