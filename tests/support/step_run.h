#pragma once

#include <string>
#include <vector>

#include "deletion/run_context.h"
#include "deletion/workspace.h"
#include "platform/name_pattern.h"
#include "support/folders_afresh.h"

namespace vardeck::test {

// The context of a run for calling one of its steps alone: as if the run's
// backup had copied every file of the database, units and route folders as
// they are now (identified through `files`, which a test does not make fail;
// its folders are opened afresh, as at the start of a command),
// so the step may change them. Its record keeps nothing and progress goes nowhere.
class StepRun {
public:
    StepRun(Workspace& ws, const RunFootprint& plan, FileSystem& files)
        : context{ws.database, ws.model, ws.messages, plan, copies, noRecord, noProgress, never, outcome} {
        // As a command starts: the test made the files behind the file system's back.
        OpenFoldersAfresh(files);
        for (const FolderPath& folder : {ws.database.Root(), ws.database.Units(), ws.database.Routes()}) {
            std::vector<std::string> names;
            if (!files.List(folder, NamePattern::Glob("*"), &names).ok()) continue;
            for (const std::string& name : names) {
                std::optional<FileIdentity> identity;
                if (files.Identify(In(folder, name), &identity).ok() && identity) copies.Copied(In(folder, name), *identity);
            }
        }
    }
    StepRun(const StepRun&) = delete;
    StepRun& operator=(const StepRun&) = delete;

    CopiedFiles copies;
    RecordsNothing noRecord;
    NoProgress noProgress;
    NeverStops never;
    RunOutcome outcome;
    RunContext context;
};

}  // namespace vardeck::test
