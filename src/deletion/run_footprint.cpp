/*
 * Turns the plan's lists into the ordered steps that backup, deletion and progress counting share,
 * and tracks where dropped history records stood when loaded. ForEachStep is the single source of
 * the names: grouping and the Touches test both run on it, so a name added there reaches them too.
 * StepCount is worked out separately and has to be kept in line with it by hand.
 */
#include "deletion/run_footprint.h"

#include "db/names.h"
#include "db/numbers.h"
#include "files/file_keys.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

bool SameFolder(const FolderPath& a, const FolderPath& b) { return FileKeys::FolderKeyOf(a) == FileKeys::FolderKeyOf(b); }

bool Matches(const FootprintName& entry, const FilePath& file) {
    if (const auto* named = std::get_if<FilePath>(&entry.name))
        return SameFolder(named->folder, file.folder) && SameTextIgnoringCase(named->leaf, file.leaf);
    const auto& mask = std::get<FileMask>(entry.name);
    return SameFolder(mask.folder, file.folder) && mask.pattern.Matches(file.leaf);
}

}  // namespace

void RunOutcome::HistoryLoaded(std::size_t count) {
    historyIndexes_.resize(count);
    for (std::size_t i = 0; i < count; ++i) historyIndexes_[i] = static_cast<int>(i);
}

// Positions shift as records go, so the loaded place is looked up before its entry is erased. With
// four records loaded, dropping i = 1 twice reports 1, then 2. An i beyond the tracked entries is
// reported unchanged.
DroppedHistoryRecord RunOutcome::DropHistoryRecord(std::size_t i, const Record& record) {
    const int index = i < historyIndexes_.size() ? historyIndexes_[i] : static_cast<int>(i);
    if (i < historyIndexes_.size()) historyIndexes_.erase(historyIndexes_.begin() + static_cast<std::ptrdiff_t>(i));
    return {index, DecodeBcd(record[4]), DecodeBcd(record[0])};
}

// Two units, three detectors, one link and one touched section, with a section to remove, give 1 +
// 7 + 1 = 9 steps.
std::size_t RunFootprint::StepCount() const {
    const int named = Selection.Count() + DoomedDets.Count() + DoomedLinks.Count() + TouchedSections.Count();
    return 1 + static_cast<std::size_t>(named) + (RemovesSections() ? 1 : 0);
}

void RunFootprint::ForEachStep(const DatabaseFolder& db,
                               const std::function<void(const FootprintStep&)>& visit) const {
    constexpr auto deleted = FootprintChange::Deleted;
    constexpr auto rewritten = FootprintChange::Rewritten;
    // Each step is a temporary that ends with the call, so a visitor that needs it longer must
    // copy it.
    visit({{names::UnitsDir(db), rewritten},
           {names::DetsDir(db), rewritten},
           {names::LinksDir(db), rewritten},
           {names::StructDir(db), rewritten},
           {names::HistDir(db), rewritten},
           {names::TableFiles(db), rewritten}});
    for (const std::string& unit : Selection)
        visit({{names::UnitIntersectionFile(db, unit), deleted},
               {names::UnitPhaseFiles(db, unit), deleted},
               {names::UnitTimePlanFiles(db, unit), deleted}});
    for (const std::string& detector : DoomedDets) visit({{names::DetectorFile(db, detector), deleted}});
    for (const std::string& link : DoomedLinks)
        visit({{names::LinkFile(db, link), deleted}, {names::LinkHistoryFiles(db, link), deleted}});
    // Marked rewritten even for a section that will be removed, so the deletion step passes these
    // files over and leaves them to the clean-up.
    for (const std::string& section : TouchedSections)
        visit({{names::SectionMemberFile(db, section), rewritten},
               {names::SectionValueFiles(db, section), rewritten},
               {names::SectionHistoryFiles(db, section), rewritten}});
    // Every list is read and rewritten at the first removal, whether it holds the section or not.
    if (RemovesSections()) visit({{names::ConfigurationLists(db), rewritten}});
}

void RunFootprint::ForEachGroupOfSteps(const DatabaseFolder& db, std::size_t names,
                                       const std::function<void(std::span<const FootprintStep>)>& visit) const {
    std::vector<FootprintStep> group;
    std::size_t held = 0;
    ForEachStep(db, [&](const FootprintStep& step) {
        group.push_back(step);
        held += step.size();
        // A step is never split, and a mask counts as one name however many files it finds. With a
        // limit of 10, steps of 6, 3 and 3 names form one group of 12.
        if (held < names) return;
        visit(group);
        group.clear();
        held = 0;
    });
    if (!group.empty()) visit(group);
}

bool RunFootprint::Touches(const DatabaseFolder& db, const FilePath& file) const {
    bool touches = false;
    ForEachStep(db, [&](const FootprintStep& step) {
        for (const FootprintName& entry : step) touches = touches || Matches(entry, file);
    });
    if (touches) return true;
    // ForEachStep does not visit route files, so they are matched here by mask alone, whichever
    // section their heads name.
    return RemovesSections() && Matches({names::RouteFiles(db), FootprintChange::Rewritten}, file);
}

}  // namespace vardeck
