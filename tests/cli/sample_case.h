#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/database_builder.h"

namespace vardeck::test {

// A generated database in a scratch folder, with one section whose members
// are all in service, so that a run can empty it and remove it.
class SampleCase {
public:
    explicit SampleCase(std::uint64_t seed, bool upperCaseNames = false, int units = 24);

    std::filesystem::path data() const { return folder.data(); }
    std::filesystem::path File(const std::string& name) const;  // in data, any letter case

    // Every step-th unit in service, then the members of the emptiable section.
    std::vector<std::string> Codes(std::size_t step) const;

    // A configuration list "cfg00042.dta" holding only the emptiable section,
    // and two history records of configuration 42 whose slot value 7 fills ten
    // time-of-day slots: emptying the section then drops the configuration.
    void AddConfigurationOfSection() const;

    ScratchFolder folder;
    std::vector<std::string> units;    // in service, in check-list order
    std::string section;               // the emptiable section's number
    std::vector<std::string> members;  // its members
};

}  // namespace vardeck::test
