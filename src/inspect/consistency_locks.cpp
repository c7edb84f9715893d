#include <memory>
#include <vector>

#include "inspect/consistency_checker.h"
#include "files/backup.h"

namespace vardeck {

void ConsistencyChecker::CheckLocks() {
    FileSystem& fs = db_.fs();
    const Backup backup{db_};
    // A locked copy in the backup stops a run at the copy of its original.
    struct Place {
        FolderPath folder;
        FolderPath originals;
    };
    const Place places[] = {
        {db_.Root(), db_.Root()},
        {db_.Units(), db_.Units()},
        {db_.Routes(), db_.Routes()},
        {backup.Folder(), db_.Root()},
        {backup.UnitsFolder(), db_.Units()},
        {backup.RoutesFolder(), db_.Routes()},
    };
    for (const Place& place : places) {
        std::vector<std::string> names;
        // A folder that cannot be listed is reported where the checks read it.
        (void)fs.List(place.folder, NamePattern::Glob("*"), &names);
        for (const std::string& name : names) {
            const FilePath file = In(place.folder, name);
            if (Reported(WhereIs(db_, file))) continue;
            std::unique_ptr<ReadableFile> opened;
            if (fs.Open(file, OpenMode::ReadExclusive, &opened).Is(IoCondition::Locked))
                Add(Problem{"locked", WhereIs(db_, file), "is locked by another process", Stops::IfFileTouched,
                            In(place.originals, name)});
        }
    }
}

}  // namespace vardeck
