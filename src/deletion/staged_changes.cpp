#include "deletion/staged_changes.h"

#include <string>
#include <utility>

#include "db/failure.h"
#include "db/names.h"
#include "deletion/directory_rewrites.h"
#include "files/copied_files.h"
#include "files/stop_point.h"
#include "platform/staging_file_system.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// The text the step that staged a write raises when the write fails.
const char* WriteFailureText(const DatabaseFolder& db, const FilePath& file) {
    const std::pair<FilePath, const char*> texts[] = {
        {names::UnitsDir(db), kUnitsDirText}, {names::DetsDir(db), kDetsDirText},
        {names::LinksDir(db), kLinksDirText}, {names::StructDir(db), kStructDirText},
        {names::HistDir(db), "edhist"},       {names::TodhTab(db), "wrttab"},
    };
    for (const auto& [named, text] : texts)
        if (SameTextIgnoringCase(named.Display(), file.Display())) return text;
    return "SavList";  // configuration lists, section member and value files
}

void Commit(const DatabaseFolder& db, StagingFileSystem& staging) {
    const std::optional<StagingFileSystem::Unmade> unmade = staging.Commit();
    if (!unmade) return;
    if (unmade->status.Is(IoCondition::Changed)) throw Failure(ChangedDuringRunText(unmade->file, unmade->deletion ? "deleted" : "changed"));
    throw Failure(WriteFailureText(db, unmade->file));
}

}  // namespace

void WithChangesStaged(const RunContext& run, const std::function<void(RunContext&)>& steps) {
    std::unique_ptr<WriteBatch> batch = run.fs().StartWriteBatch();
    if (!batch) {
        RunContext unstaged = run;
        return steps(unstaged);
    }
    StagingFileSystem staging(run.fs(), std::move(batch));
    const DatabaseFolder staged(run.database, staging);
    RunContext working = run.Through(staged);
    try {
        steps(working);
    } catch (const StopAsked&) {
        // Asked to stop between two steps: what they staged is not made.
        throw;
    } catch (const Failure&) {
        // The changes staged before the failing step are made, as one at a time
        // would have made them. Should one of them fail too (a disk going bad),
        // the step's own failure is still the one reported: it came first.
        try {
            Commit(run.database, staging);
        } catch (const Failure&) {
        }
        throw;
    }
    Commit(run.database, staging);
}

}  // namespace vardeck
