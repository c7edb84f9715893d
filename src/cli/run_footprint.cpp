/*
 * Predicts which files a deletion run will involve, so that problems known beforehand can be
 * sorted into those that would stop it and those that would not. The constructor turns the
 * workspace's selection and resolved dependents into exact names and masks; Meets() then asks
 * Touches() about a problem's file, or looks at removesSections_. The object keeps a reference to
 * the workspace's database, which must outlive it.
 */
#include "cli/run_footprint.h"

#include "db/names.h"
#include "platform/text_case.h"

namespace vardeck::cli {
namespace {

// A section missing from the model or without a member list gives false, while an empty member
// list gives true, as no member outside the selection is left.
bool OnlySelectedMembers(const Workspace& ws, const FoldedTextSet& selected, const std::string& section) {
    const int index = ws.model.Sections.IndexOf(section);
    if (index < 0) return false;
    const auto& members = ws.model.SectionMembers[static_cast<std::size_t>(index)];
    if (!members) return false;
    for (const auto& member : *members)
        if (!selected.Contains(member)) return false;
    return true;
}

// The base is normalized but keeps its letter case; the folders below it are folded, so "Units"
// and "UNITS" under one base give the same key.
std::string FolderKey(const FolderPath& folder) {
    std::string key = folder.base.lexically_normal().generic_string();
    // Appended in two steps: g++ 12 at -O3 takes "/" + name for an overlapping copy (-Wrestrict).
    for (const auto& name : folder.folders) {
        key += '/';
        key += FoldCase(name);
    }
    return key;
}

}  // namespace

RunFootprint::RunFootprint(const Workspace& resolved) : db_(resolved.database) {
    const DatabaseFolder& db = resolved.database;
    const StringList selection = resolved.Selection.value_or(StringList());
    const FoldedTextSet selected(selection);

    auto name = [&](const FilePath& file) { exactNames_.insert(FoldCase(file.Display())); };
    for (const FilePath& file :
         {names::UnitsDir(db), names::DetsDir(db), names::LinksDir(db), names::StructDir(db), names::HistDir(db)})
        name(file);
    masks_.push_back(names::TableFiles(db));
    for (const auto& unit : selection) {
        name(names::UnitIntersectionFile(db, unit));
        masks_.push_back(names::UnitPhaseFiles(db, unit));
        masks_.push_back(names::UnitTimePlanFiles(db, unit));
    }
    for (const auto& detector : resolved.DoomedDets) name(names::DetectorFile(db, detector));
    for (const auto& link : resolved.DoomedLinks) {
        name(names::LinkFile(db, link));
        masks_.push_back(names::LinkHistoryFiles(db, link));
    }
    for (const auto& section : resolved.TouchedSections) {
        name(names::SectionMemberFile(db, section));
        masks_.push_back(names::SectionValueFiles(db, section));
        masks_.push_back(names::SectionHistoryFiles(db, section));
        if (OnlySelectedMembers(resolved, selected, section)) removesSections_ = true;
    }
    removalMasks_ = {names::ConfigurationLists(db), names::RouteFiles(db)};
}

bool RunFootprint::InFolder(const FilePath& file, const FolderPath& folder) const {
    return FolderKey(file.folder) == FolderKey(folder);
}

bool RunFootprint::AnyMatches(const std::vector<FileMask>& masks, const FilePath& file) const {
    for (const FileMask& mask : masks)
        if (InFolder(file, mask.folder) && mask.pattern.Matches(file.leaf)) return true;
    return false;
}

bool RunFootprint::Touches(const FilePath& file) const {
    // Exact names and masks_ count only for files directly in these two folders. The removal masks
    // bring their own folders, so they are tried outside this check, and only when a section goes.
    if (InFolder(file, db_.Root()) || InFolder(file, db_.Units())) {
        if (exactNames_.count(FoldCase(file.Display()))) return true;
        if (AnyMatches(masks_, file)) return true;
    }
    return removesSections_ && AnyMatches(removalMasks_, file);
}

bool RunFootprint::Meets(const Problem& problem) const {
    switch (problem.stops) {
        case Stops::Never: return false;
        // A problem that names no file cannot be matched to the run, so it does not meet it.
        case Stops::IfFileTouched: return problem.file && Touches(*problem.file);
        case Stops::IfSectionRemoved: return removesSections_;
    }
    return false;
}

}  // namespace vardeck::cli
