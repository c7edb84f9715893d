#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "db/database_folder.h"
#include "db/failure.h"
#include "files/backup.h"
#include "platform/posix_file_system.h"
#include "support/database_builder.h"

namespace vardeck::test {

// A scratch database folder "data" with the route folder "divr" beside it,
// seen through the real file system.
class FilesTest : public ::testing::Test {
protected:
    std::filesystem::path data() const { return scratch.data(); }
    std::filesystem::path divr() const { return scratch.divr(); }
    std::filesystem::path restore() const { return scratch.data() / "restore"; }
    bool Exists(const std::filesystem::path& path) const { return std::filesystem::exists(path); }

    ScratchFolder scratch;
    DatabaseBuilder build{scratch.data()};
    PosixFileSystem fs;
    DatabaseFolder db{fs, scratch.data()};
    Backup backup{db};
};

// Another process holding a file open with sharing denied, for as long as it lives.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock " + path.string());
    }
    ~HeldLock() { close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

// Runs the call and gives the text of the Failure it raised, or "" when it raised none.
template <typename Call>
std::string FailureText(Call&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace vardeck::test
