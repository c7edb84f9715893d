#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/formats.h"
#include "sample/sample_database.h"

namespace vardeck::sample {

// What a sample database holds, before it is turned into files. Owners and
// members are indices into units.

struct Unit {
    std::string code;    // four characters
    std::string status;  // four characters; in service when the fourth is '1'
    bool hasIntersectionFile = true;
    int phaseFiles = 0;
    int timePlanFiles = 0;
};

struct Detector {
    std::int32_t number = 0;
    std::size_t owner = 0;
};

struct Link {
    std::int32_t number = 0;
    std::size_t owner = 0;
    int historyFiles = 0;
};

struct Section {
    std::int32_t number = 0;  // 1 to 9999: the name carries it as four digits
    std::vector<std::size_t> members;
    int valueFiles = 0;
    int historyFiles = 0;
    bool hasTable = true;
};

struct Configuration {
    std::int32_t number = 0;
    std::vector<std::int32_t> sections;  // section numbers
};

struct HistoryRecord {
    int slotValue = 0;      // 1 to 99, stored as two BCD digits
    int configuration = 0;  // 1 to 99, stored as two BCD digits
};

struct Route {
    std::int32_t number = 0;
    std::int32_t section = 0;
};

struct Plan {
    std::vector<Unit> units;
    std::vector<Detector> detectors;
    std::vector<Link> links;
    std::vector<Section> sections;
    std::vector<Configuration> configurations;
    std::vector<HistoryRecord> history;
    std::array<std::uint8_t, kTimeOfDaySlots> timeOfDay{};
    std::vector<Route> routes;
};

Plan MakePlan(const SampleOptions& options);

}  // namespace vardeck::sample
