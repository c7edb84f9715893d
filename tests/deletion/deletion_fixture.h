#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "db/loaders.h"
#include "deletion/deletion.h"
#include "files/files_fixture.h"
#include "platform/fault_file_system.h"
#include "support/native_file_system.h"
#include "support/database_builder.h"
#include "support/recording_sink.h"

namespace vardeck::test {

// A scratch database "data" with "divr" beside it, worked on through a file
// system that can be told to fail, as the command does it: load, resolve, run.
class DeletionTest : public ::testing::Test {
protected:
    DeletionTest() { std::filesystem::create_directories(divr()); }

    std::filesystem::path data() const { return scratch.data(); }
    std::filesystem::path divr() const { return scratch.divr(); }
    std::filesystem::path restore() const { return scratch.data() / "restore"; }
    Bytes Read(const std::string& name) const { return ReadBytes(data() / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(data() / name); }

    void Load() {
        LoadDatabase(ws.database, messages, ws.model);
        ASSERT_TRUE(messages.messages.empty());
    }

    // Loads the database and deletes the units as "Go!" does.
    void Delete(const StringList& codes) {
        Load();
        DeleteUnits(codes, ws);
    }

    // The same, giving the text of the failure that ended the run ("" when none did).
    std::string DeleteFailing(const StringList& codes) {
        return FailureText([&] { Delete(codes); });
    }

    // The database folder without the backup folder.
    TreeSnapshot Database() const {
        TreeSnapshot all = Snapshot(data());
        std::erase_if(all, [](const auto& entry) { return entry.first.starts_with("restore/"); });
        return all;
    }

    // Puts the database and route folders back as they were (the backup folder goes).
    void Reset(const TreeSnapshot& database, const TreeSnapshot& routes) {
        std::filesystem::remove_all(data());
        std::filesystem::remove_all(divr());
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(divr());
        for (const auto& [name, bytes] : database) WriteBytes(data() / name, bytes);
        for (const auto& [name, bytes] : routes) WriteBytes(divr() / name, bytes);
        fs.Disarm();
    }

    ScratchFolder scratch;
    DatabaseBuilder build{scratch.data()};
    test::NativeFileSystem posix;
    FaultFileSystem fs{posix};
    RecordingSink messages;
    Workspace ws{fs, messages, scratch.data()};
};

// A todh.tab of 672 slots, all zero but the given ones.
inline Bytes TimeOfDay(std::initializer_list<std::pair<int, std::uint8_t>> slots) {
    Bytes table(672, 0);
    for (auto [slot, value] : slots) table[static_cast<std::size_t>(slot)] = value;
    return table;
}

}  // namespace vardeck::test
