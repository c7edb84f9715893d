#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inspect/problem.h"
#include "db/database_folder.h"
#include "db/database_model.h"

namespace vardeck {

// The state of one CheckConsistency: the model as far as it loads, and the
// problems found so far. Each area of the check is one member function.
class ConsistencyChecker {
public:
    ConsistencyChecker(FileSystem& fs, const std::filesystem::path& folder) : db_(fs, folder) {}

    void CheckLoading();         // the loaders, one by one, so that every rejected file is named
    void CheckOwners();          // detectors and links and the units that own them
    void CheckOrphans();         // unit, detector and link files no directory file lists
    void CheckSectionFiles();    // member files and member value files
    void CheckConfigurations();  // configuration lists
    void CheckHistory();         // hist.dir and the time-of-day table it needs
    void CheckRoutes();          // the route folder and its files
    void CheckLocks();           // files another process holds locked
    void CheckCaseTwins();       // names that differ only in letter case, in every folder a run uses

    std::vector<Problem> TakeProblems() { return std::move(problems_); }

private:
    void Add(Problem problem);
    void AddAbout(const FilePath& file, std::string kind, std::string text, Stops stops);
    bool Reported(const std::string& where) const;
    // Runs one loader; its failure becomes a problem about the file. False when it failed.
    bool Load(const FilePath& file, Stops stops, const std::function<void()>& loader);
    // A member value file or configuration list as the clean-up reads it; when it
    // cannot be read, a problem about the file and nothing.
    std::optional<StringList> ReadNumberList(const FilePath& file);
    // A member value file or configuration list holding a value whose text does not convert back.
    void CheckWritable(const FilePath& file, const StringList& values);

    DatabaseFolder db_;
    DatabaseModel model_;
    bool unitsLoaded_ = false;
    bool detectorsLoaded_ = false;
    bool linksLoaded_ = false;
    bool historyLoaded_ = false;
    std::vector<Problem> problems_;
    std::set<std::string> reported_;       // every problem so far, case-folded, so none is named twice
    std::set<std::string> reportedFiles_;  // the case-folded `where` of every problem so far
};

}  // namespace vardeck
