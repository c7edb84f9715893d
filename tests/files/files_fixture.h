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
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "support/held_lock.h"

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
    test::NativeFileSystem fs;
    DatabaseFolder db{fs, scratch.data()};
    Backup backup{db};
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
