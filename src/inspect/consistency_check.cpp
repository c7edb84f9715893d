/*
 * Runs the checks in turn on one checker and hands back what they gathered. CheckLoading goes
 * first because it fills the model and the loaded flags that later checks read. Add drops repeats
 * and notes each place, which Reported then looks up.
 */
#include "inspect/consistency_check.h"

#include "inspect/consistency_checker.h"
#include "platform/text_case.h"

namespace vardeck {

std::vector<Problem> CheckConsistency(FileSystem& fs, const std::filesystem::path& folder) {
    ConsistencyChecker checker(fs, folder);
    checker.CheckLoading();
    checker.CheckOwners();
    checker.CheckOrphans();
    checker.CheckSectionFiles();
    checker.CheckConfigurations();
    checker.CheckHistory();
    checker.CheckRoutes();
    checker.CheckCaseTwins();
    checker.CheckLocks();  // last, so a file already named for another reason is not named again
    return checker.TakeProblems();
}

void ConsistencyChecker::Add(Problem problem) {
    // The key includes kind and text, so one file can still carry several different problems.
    if (!reported_.insert(FoldCase(problem.kind + '\n' + problem.where + '\n' + problem.text)).second) return;
    reportedFiles_.insert(FoldCase(problem.where));
    problems_.push_back(std::move(problem));
}

void ConsistencyChecker::AddAbout(const FilePath& file, std::string kind, std::string text, Stops stops) {
    Add(Problem{std::move(kind), WhereIs(db_, file), std::move(text), stops, file});
}

bool ConsistencyChecker::Reported(const std::string& where) const { return reportedFiles_.count(FoldCase(where)) > 0; }

}  // namespace vardeck
