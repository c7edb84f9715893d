/*
 * Builds a small database for the command line tests, reads its files back and compares whole
 * folder trees. The readers decode the bytes themselves, so what they report does not depend on
 * the tool under test; only ListedUnits runs it. Names are compared through one ASCII case folding
 * wherever case must not matter.
 */
#include "cli_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "run_tool.h"

namespace vardeck::test {

// Changes only A to Z, by adding 32 ('A' 65 becomes 'a' 97), so other bytes, those of UTF-8 names
// included, stay as they are in any locale.
std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
}

// Unit 0012 has detector 12 and is the sole member of section 0001, while AB01 is listed with
// neither.
void OneSection(const ScratchFolder& folder) {
    DatabaseBuilder(folder.data())
        .units({{"0012", "0001"}, {"AB01", "0001"}})
        .structs({"0012", "AB01"})
        .dets({12})
        .detector(12, "0012")
        .links({})
        .section("0001", {"0012"})
        .numberList("scp00001.val", {100});
    std::filesystem::create_directories(folder.divr());
}

std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (Folded(entry.path().filename().string()) == Folded(name)) return entry.path();
    // Without a match the name comes back as asked for, so the caller gets a path that does not
    // exist rather than an error.
    return folder / name;
}

std::vector<std::string> MembersOf(const std::filesystem::path& memberFile) {
    const Bytes bytes = ReadBytes(memberFile);
    std::vector<std::string> members;
    // Skips the first four bytes, then takes whole four-byte codes, zero bytes included. A 10-byte
    // file gives one member: 4 + 4 fits, 8 + 4 does not, and the two bytes left over are dropped.
    for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4)
        members.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), 4);
    return members;
}

std::vector<std::int32_t> NumbersOf(const std::filesystem::path& listFile) {
    const Bytes bytes = ReadBytes(listFile);
    std::vector<std::int32_t> numbers;
    // Little-endian, after the same four skipped bytes: 64 00 00 00 in hex gives 100. The top byte
    // is widened to unsigned before its shift so that negative numbers, such as FF FF FF FF for
    // -1, come out right.
    for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4)
        numbers.push_back(static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                                    static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    return numbers;
}

std::vector<std::string> ListedUnits(const std::filesystem::path& data) {
    const ToolRun run = RunTool({"list", "--json", "--db", data.string()});
    if (run.exitStatus != 0) throw std::runtime_error("list failed: " + run.err);
    return run.Json()["units"].get<std::vector<std::string>>();
}

std::set<std::string> FoldedKeys(const TreeSnapshot& snapshot) {
    std::set<std::string> keys;
    for (const auto& [key, bytes] : snapshot) keys.insert(Folded(key));
    return keys;
}

TreeSnapshot SnapshotWithoutBackup(const ScratchFolder& folder) {
    TreeSnapshot snapshot = Snapshot(folder.root());
    // The closing slash limits this to what lies inside the folder; a sibling such as
    // data/restore.txt is kept.
    std::erase_if(snapshot, [](const auto& entry) { return Folded(entry.first).starts_with("data/restore/"); });
    return snapshot;
}

std::vector<std::string> Differences(const TreeSnapshot& expected, const TreeSnapshot& actual, bool ignoringCase) {
    auto keyed = [&](const TreeSnapshot& tree) {
        std::map<std::string, const Bytes*> byName;
        // Holds pointers into the caller's snapshots, which is why the lambda takes the tree by
        // reference. When case is ignored, names that fold alike share one entry and the last one
        // wins.
        for (const auto& [name, bytes] : tree) byName[ignoringCase ? Folded(name) : name] = &bytes;
        return byName;
    };
    const auto want = keyed(expected), got = keyed(actual);
    std::vector<std::string> differences;
    for (const auto& [name, bytes] : want) {
        const auto found = got.find(name);
        if (found == got.end())
            differences.push_back(name + " is missing");
        else if (*found->second != *bytes)
            differences.push_back(name + " differs");
    }
    // A second pass is needed because the first walks only the expected names and cannot notice an
    // extra file.
    for (const auto& [name, bytes] : got)
        if (!want.count(name)) differences.push_back(name + " is new");
    return differences;
}

}  // namespace vardeck::test
