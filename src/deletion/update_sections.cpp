#include <utility>
#include <vector>

#include "db/names.h"
#include "deletion/deletion.h"
#include "deletion/progress_reporter.h"
#include "files/list_helpers.h"
#include "files/stop_point.h"

namespace vardeck {
namespace {

struct ValueList {
    FilePath file;
    StringList values;  // value i belongs to member i
};

void UpdateSection(RunContext& run, CleanupRun& cleanup, const FoldedTextSet& sections, const std::string& section) {
    FileSystem& fs = run.fs();
    const DatabaseFolder& db = run.database;

    std::vector<ValueList> valueLists;
    for (const std::string& name : ListFiles(fs, names::SectionValueFiles(db, section))) {
        FilePath file = db.File(name);
        StringList values = LoadNumberList(fs, file);
        valueLists.push_back({std::move(file), std::move(values)});
    }

    // The first section of that number (a number listed twice is edited
    // through its first slot). A slot without a list has nothing to take out.
    const int index = sections.IndexOf(section);
    if (index < 0) return;
    auto& slot = run.model.SectionMembers[static_cast<std::size_t>(index)];
    if (!slot) return;
    StringList& members = *slot;

    // Backward, so that a deletion never shifts an index still to be visited.
    // A value list shorter than the member list fails here with the index.
    for (int i = members.Count() - 1; i >= 0; --i) {
        if (!cleanup.selected.Contains(members.Get(i))) continue;
        members.Delete(i);
        for (ValueList& list : valueLists) list.values.Delete(i);
    }

    if (members.Empty()) return RemoveSection(run, cleanup, section);
    SaveCodeList(fs, names::SectionMemberFile(db, section), members, &run.copies);
    for (const ValueList& list : valueLists) SaveNumberList(fs, list.file, list.values, &run.copies);
}

}  // namespace

void UpdateSections(RunContext& run, CleanupRun& cleanup) {
    const StringList& touchedSections = run.plan.TouchedSections;
    const FoldedTextSet sections(run.model.Sections);
    ProgressReporter progress(run, "Cleaning up sections", static_cast<std::size_t>(touchedSections.Count()));
    for (const std::string& section : touchedSections) {
        StopIfAsked(run);
        UpdateSection(run, cleanup, sections, section);
        progress.Step();
    }
}

}  // namespace vardeck
