/*
 * Draws a whole synthetic database in memory, as records that refer to one another by index or
 * number. MakePlan runs the steps on one generator: units come first because detectors, links and
 * section members hold indices into them, and later steps pick from the sections and history made
 * before. A draw added, dropped or moved changes what is drawn after it for the same seed.
 */
#include "sample/sample_plan.h"

#include <algorithm>
#include <set>

#include "db/numbers.h"
#include "sample/split_mix.h"

namespace vardeck::sample {
namespace {

// A few of many, but at least one once the sample is big enough to show it.
std::size_t Few(std::size_t total, std::size_t oneIn, std::size_t threshold) {
    // Few(400, 40, 10) is 10; Few(12, 40, 10) divides to 0 and is raised to 1; Few(9, 40, 10) is
    // 0.
    return total >= threshold ? std::max<std::size_t>(1, total / oneIn) : 0;
}

void AddUnits(Plan& plan, int count, SplitMix64& rng) {
    std::vector<std::string> codes;
    for (std::size_t index : rng.Distinct(9999, static_cast<std::size_t>(count)))
        codes.push_back(NumberText(static_cast<std::int32_t>(index + 1)));

    // Some controllers carry a letter in their code.
    std::set<std::string> taken(codes.begin(), codes.end());
    for (std::size_t position : rng.Distinct(codes.size(), Few(codes.size(), 40, 10))) {
        std::string lettered = codes[position];
        lettered[0] = static_cast<char>('A' + rng.Below(26));
        // The old codes stay in taken, and a code changes only where its lettered form is new: if
        // 1234 and 2234 both draw A, the first becomes A234 and the second keeps its digits.
        if (taken.insert(lettered).second) codes[position] = lettered;
    }
    // Owners and members are positions in plan.units, so the order must be settled before the
    // units are made.
    std::sort(codes.begin(), codes.end());

    for (const std::string& code : codes) {
        Unit unit;
        unit.code = code;
        // Both values have a '1' in fourth place: units start in service, and the last loop takes
        // some out.
        unit.status = rng.Percent(95) ? "0001" : "0101";
        unit.hasIntersectionFile = rng.Percent(95);
        unit.phaseFiles = rng.Percent(90) ? rng.Between(1, 3) : 0;
        unit.timePlanFiles = rng.Between(0, 2);
        plan.units.push_back(std::move(unit));
    }
    // "1000" has a 1, but not in the fourth place: out of service too.
    static const char* const kOutOfService[] = {"0000", "0002", "1000"};
    for (std::size_t position : rng.Distinct(plan.units.size(), Few(plan.units.size(), 10, 10)))
        plan.units[position].status = kOutOfService[rng.Below(3)];
}

void AddDetectors(Plan& plan, SplitMix64& rng) {
    std::int32_t number = 0;
    for (std::size_t owner = 0; owner < plan.units.size(); ++owner)
        for (int count = rng.Between(8, 16); count > 0; --count) {
            number += rng.Percent(5) ? rng.Between(2, 4) : 1;
            plan.detectors.push_back({number, owner});
        }
    // A few detectors numbered above all others, with five digits or more.
    std::int32_t high = std::max<std::int32_t>(10000, (number / 10000 + 1) * 10000);
    // high starts above the last number given (23456 leads to 30000) and only grows, so a
    // renumbered detector can't clash with another.
    for (std::size_t position : rng.Distinct(plan.detectors.size(), Few(plan.detectors.size(), 50, 1))) {
        high += rng.Between(1, 40);
        plan.detectors[position].number = high;
    }
}

void AddLinks(Plan& plan, SplitMix64& rng) {
    std::int32_t number = 0;
    for (std::size_t owner = 0; owner < plan.units.size(); ++owner)
        for (int count = rng.Between(1, 3); count > 0; --count) {
            number += rng.Percent(10) ? 2 : 1;
            plan.links.push_back({number, owner, rng.Percent(30) ? rng.Between(1, 2) : 0});
        }
}

// Nine in ten units are grouped into sections of 3 to 8; one section in ten
// also takes in a unit that already belongs to another.
void AddSections(Plan& plan, SplitMix64& rng) {
    std::vector<std::size_t> order(plan.units.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    rng.Shuffle(order);
    // 25 units leave 22 to group; 3 units leave 2, too few for a section.
    order.resize(order.size() * 9 / 10);

    std::int32_t number = 0;
    // At least 3 units remain at each turn, so a clipped last section still has 3 members. At the
    // limit of 9000 units, 8100 are grouped into at most 2700 sections, and steps of up to 3 keep
    // the numbers within four digits.
    for (std::size_t next = 0; next + 3 <= order.size();) {
        Section section;
        number += rng.Between(1, 3);
        section.number = number;
        const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(rng.Between(3, 8)), order.size() - next);
        section.members.assign(order.begin() + static_cast<std::ptrdiff_t>(next),
                               order.begin() + static_cast<std::ptrdiff_t>(next + size));
        next += size;
        // The extra member is drawn from all units, dropped if already in the section, and never
        // makes more than 8.
        if (section.members.size() < 8 && rng.Percent(10)) {
            const std::size_t extra = rng.Below(static_cast<std::uint32_t>(plan.units.size()));
            if (std::find(section.members.begin(), section.members.end(), extra) == section.members.end())
                section.members.push_back(extra);
        }
        section.valueFiles = rng.Between(0, 2);
        section.historyFiles = rng.Between(1, 2);
        section.hasTable = rng.Percent(90);
        plan.sections.push_back(std::move(section));
    }
}

void AddConfigurations(Plan& plan, SplitMix64& rng) {
    if (plan.sections.empty()) return;
    const int count = std::max<int>(2, static_cast<int>(plan.units.size() / 25));
    for (int number = 1; number <= count; ++number) {
        Configuration configuration{number, {}};
        // Distinct cuts the count to the sections there are: a draw of 20 with 8 sections lists
        // all 8.
        for (std::size_t index : rng.Distinct(plan.sections.size(), static_cast<std::size_t>(rng.Between(5, 20))))
            configuration.sections.push_back(plan.sections[index].number);
        std::sort(configuration.sections.begin(), configuration.sections.end());
        plan.configurations.push_back(std::move(configuration));
    }
}

// Two BCD digits reach 99, so configurations above it have no history.
void AddHistory(Plan& plan, SplitMix64& rng) {
    for (const Configuration& configuration : plan.configurations) {
        if (configuration.number > 99 || !rng.Percent(80)) continue;
        for (int count = rng.Between(1, 3); count > 0; --count)
            plan.history.push_back({rng.Between(1, 99), configuration.number});
    }
}

// Runs of quarter hours that share one history slot value, with empty stretches.
void FillTimeOfDay(Plan& plan, SplitMix64& rng) {
    for (std::size_t slot = 0; slot < kTimeOfDaySlots;) {
        const std::size_t run = static_cast<std::size_t>(rng.Between(4, 16));
        std::uint8_t value = 0;
        // Values are taken from history records, which start at 1, so 0 is left to mark an empty
        // stretch.
        if (!plan.history.empty() && !rng.Percent(25))
            value = static_cast<std::uint8_t>(plan.history[rng.Below(static_cast<std::uint32_t>(plan.history.size()))].slotValue);
        // This loop moves slot on for the outer one, and min cuts the last run at the table's end.
        for (std::size_t end = std::min(slot + run, kTimeOfDaySlots); slot < end; ++slot) plan.timeOfDay[slot] = value;
    }
}

void AddRoutes(Plan& plan, SplitMix64& rng) {
    if (plan.sections.empty()) return;
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const Section& named = plan.sections[rng.Below(static_cast<std::uint32_t>(plan.sections.size()))];
        plan.routes.push_back({static_cast<std::int32_t>(i + 1), named.number});
    }
}

}  // namespace

Plan MakePlan(const SampleOptions& options) {
    SplitMix64 rng(options.seed);
    Plan plan;
    AddUnits(plan, options.units, rng);
    AddDetectors(plan, rng);
    AddLinks(plan, rng);
    AddSections(plan, rng);
    AddConfigurations(plan, rng);
    AddHistory(plan, rng);
    FillTimeOfDay(plan, rng);
    AddRoutes(plan, rng);
    return plan;
}

}  // namespace vardeck::sample
