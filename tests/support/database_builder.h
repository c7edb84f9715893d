#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace vardeck::test {

// A scratch folder "<tmp>/vardeck-test-XXXXXX" removed when the test ends. The
// database goes into its "data" sub-folder, the route files into "divr" beside it.
// Tests that run a deletion hundreds of times, each syncing the file system,
// ask for it in memory (/dev/shm, where there is one), where a sync costs nothing.
class ScratchFolder {
public:
    enum class Place { Temporary, InMemory };
    explicit ScratchFolder(Place place = Place::Temporary);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    std::filesystem::path divr() const { return root_ / "divr"; }

private:
    std::filesystem::path root_;
};

// Writes a small database folder byte by byte, so a test shows the exact bytes
// it starts from:
//   DatabaseBuilder(dir).units({{"0012", "0001"}}).detector(12, "0012").dets({12})
class DatabaseBuilder {
public:
    explicit DatabaseBuilder(std::filesystem::path dataFolder);

    // units.dir from (code, status) pairs; struct.dir from codes with 4 filler bytes.
    DatabaseBuilder& units(const std::vector<std::pair<std::string, std::string>>& codeAndStatus);
    DatabaseBuilder& structs(const std::vector<std::string>& codes);
    DatabaseBuilder& dets(const std::vector<std::int32_t>& numbers);
    DatabaseBuilder& links(const std::vector<std::int32_t>& numbers);
    // det0NNNN.dta owned by the unit, with a few bytes of filler after the owner.
    DatabaseBuilder& detector(std::int32_t number, const std::string& owner);
    // linkNNNN.dta: 4 filler bytes, then the owner, then filler.
    DatabaseBuilder& link(std::int32_t number, const std::string& owner);
    // scf0SSSS.cfg with the members.
    DatabaseBuilder& section(const std::string& number, const std::vector<std::string>& members);
    // A number list file under any name (member value files, configuration lists).
    DatabaseBuilder& numberList(const std::string& name, const std::vector<std::int32_t>& values);
    // hist.dir from (slot byte, configuration byte) pairs, both raw BCD bytes.
    DatabaseBuilder& history(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& slotAndConfig);
    DatabaseBuilder& todh(const Bytes& slots);
    // A diversion route file in the sibling "divr" folder, naming the section at offset 20.
    DatabaseBuilder& route(const std::string& name, std::int32_t section);
    // Any file, by a name relative to the data folder ("units/int00012.unt").
    DatabaseBuilder& file(const std::string& relativeName, const Bytes& content);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

void WriteBytes(const std::filesystem::path& path, const Bytes& content);
Bytes ReadBytes(const std::filesystem::path& path);

// Every regular file below the folder, by relative name, with its bytes.
using TreeSnapshot = std::map<std::string, Bytes>;
TreeSnapshot Snapshot(const std::filesystem::path& folder);
// The copies of a backup folder, without the history of runs it keeps.
TreeSnapshot BackupCopies(const std::filesystem::path& backupFolder);

}  // namespace vardeck::test
