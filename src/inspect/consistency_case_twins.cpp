#include "inspect/consistency_checker.h"
#include "db/failure.h"
#include "files/backup.h"
#include "files/case_twins.h"

namespace vardeck {

// A run or a restore that meets two such names stops before its first change,
// so each pair is named here with the text the run would stop with.
void ConsistencyChecker::CheckCaseTwins() {
    FileSystem& fs = db_.fs();
    const Backup backup{db_};
    for (const FolderPath& folder : {db_.Root(), db_.Units(), db_.Routes(), backup.Folder(), backup.UnitsFolder(),
                                     backup.RoutesFolder()}) {
        std::vector<CaseTwins> found;
        try {
            found = CaseTwinsIn(fs, folder);
        } catch (const Failure& failure) {
            Add(Problem{"unreadable-folder", WhereIs(db_, folder), failure.what(), Stops::Never, {}});
            continue;
        }
        // Named by the later of the two names, whatever order the folder lists them in.
        for (const CaseTwins& twins : found)
            AddAbout(twins.first.leaf < twins.second.leaf ? twins.second : twins.first, "case-twins",
                     CaseTwinsText(twins), Stops::IfFileTouched);
    }
}

}  // namespace vardeck
