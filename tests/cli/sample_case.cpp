/*
 * Generates a sample database and picks from it a section that a test can empty. The constructor
 * accepts a section only if it lists at least three units and each is in service, then keeps its
 * number and members. Codes and AddConfigurationOfSection build on that choice, the latter by
 * rewriting files on disk.
 */
#include "sample_case.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "cli_fixture.h"
#include "sample/sample_database.h"
#include "support/bytes.h"

namespace vardeck::test {

SampleCase::SampleCase(std::uint64_t seed, bool upperCaseNames, int unitCount) {
    std::filesystem::remove_all(folder.data());
    WriteSampleDatabase(folder.root(), SampleOptions{unitCount, seed, upperCaseNames});
    units = ListedUnits(data());
    const std::set<std::string> inService(units.begin(), units.end());
    for (const auto& entry : std::filesystem::directory_iterator(data())) {
        const std::string name = entry.path().filename().string();
        // The length of 12 fits names such as scf00012.dta, where the four characters from index 4
        // give the section "0012".
        if (!Folded(name).starts_with("scf0") || name.size() != 12) continue;
        auto found = MembersOf(entry.path());
        if (found.size() < 3 || !std::all_of(found.begin(), found.end(), [&](auto& m) { return inService.count(m); }))
            continue;
        if (section.empty() || name < "scf0" + section) {
            section = name.substr(4, 4);
            members = found;
        }
    }
    if (section.empty()) throw std::runtime_error("the sample has no section of units in service");
}

std::filesystem::path SampleCase::File(const std::string& name) const { return FindIgnoringCase(data(), name); }

std::vector<std::string> SampleCase::Codes(std::size_t step) const {
    std::vector<std::string> codes;
    // `step` must be at least 1, or the loop never ends. Step 10 over 24 units takes items 0, 10
    // and 20; a member among them is listed twice.
    for (std::size_t i = 0; i < units.size(); i += step) codes.push_back(units[i]);
    codes.insert(codes.end(), members.begin(), members.end());
    return codes;
}

void SampleCase::AddConfigurationOfSection() const {
    WriteBytes(data() / "cfg00042.dta", NumberListFile({std::stoi(section)}));

    Bytes history = ReadBytes(File("hist.dir"));
    const Bytes added = {0x07, 0, 0, 0, 0x42, 0, 0, 0, 0x07, 1, 1, 1, 0x42, 1, 1, 1};
    const std::int32_t oldCount = history[0] | history[1] << 8 | history[2] << 16 | history[3] << 24;
    // Cuts the list to whole eight-byte records: a count of 20 keeps 16 bytes after the four count
    // bytes. With the two records added, the new count is 32.
    history.resize(4 + static_cast<std::size_t>(oldCount / 8) * 8);
    history.insert(history.end(), added.begin(), added.end());
    const Bytes count = Int32(static_cast<std::int32_t>(history.size() - 4));
    std::copy(count.begin(), count.end(), history.begin());
    WriteBytes(File("hist.dir"), history);

    Bytes table = ReadBytes(File("todh.tab"));
    std::fill(table.begin() + 600, table.begin() + 610, 0x07);
    WriteBytes(File("todh.tab"), table);
}

}  // namespace vardeck::test
