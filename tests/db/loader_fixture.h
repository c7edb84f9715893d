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
#include "platform/forwarding_file_system.h"
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "support/held_lock.h"
#include "support/recording_sink.h"

namespace vardeck::test {

// Failures a test scripts, by the number the platform would report: access
// denied, or another failure whose number the text shows ("I/O error 5").
inline constexpr int kDenied = -1;
inline constexpr int kDeviceError = 5;
inline constexpr int kTooManyFiles = 24;

inline IoStatus ScriptedFailure(int code) {
    return code == kDenied ? IoStatus::Failed(IoCondition::AccessDenied) : IoStatus::Failed(IoCondition::Other, code);
}

// The real file system with scripted faults for single files (by leaf name):
// an open or a read that fails as ScriptedFailure gives it. Counts the calls a loader
// makes, so a test can see how often files are opened.
class ScriptedFileSystem : public ForwardingFileSystem {
public:
    explicit ScriptedFileSystem(FileSystem& real) : ForwardingFileSystem(real) {}

    std::map<std::string, int> openErrors;
    std::map<std::string, int> readErrors;
    int opens = 0;
    int existenceTests = 0;

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override {
        ++opens;
        if (auto fault = openErrors.find(file.leaf); fault != openErrors.end()) return ScriptedFailure(fault->second);
        IoStatus status = ForwardingFileSystem::Open(file, mode, opened);
        if (auto fault = readErrors.find(file.leaf); status.ok() && fault != readErrors.end())
            *opened = std::make_unique<FailingRead>(std::move(*opened), fault->second);
        return status;
    }
    // Through Open, so that every file opened ahead is counted and scripted.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }
    IoStatus LookForFile(const FilePath& file, bool* exists) override {
        ++existenceTests;
        return ForwardingFileSystem::LookForFile(file, exists);
    }

private:
    class FailingRead : public ReadableFile {
    public:
        FailingRead(std::unique_ptr<ReadableFile> file, int error) : file_(std::move(file)), error_(error) {}
        std::uint64_t Size() const override { return file_->Size(); }
        IoStatus Read(void*, std::size_t, std::size_t* got) override {
            *got = 0;
            return ScriptedFailure(error_);
        }

    private:
        std::unique_ptr<ReadableFile> file_;
        int error_;
    };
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
    test::NativeFileSystem real;
    ScriptedFileSystem fs{real};
    DatabaseFolder db{fs, scratch.data()};
    RecordingSink messages;
    DatabaseModel model;
};

}  // namespace vardeck::test
