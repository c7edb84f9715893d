#include "deletion/route_files.h"

#include <unordered_set>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/formats.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/backup_barrier.h"
#include "files/backup.h"
#include "files/list_helpers.h"

namespace vardeck {
void RouteFiles::ListOnce(RunContext& run) {
    if (listed_) return;
    listed_ = true;
    // Within one run only the run's own deletions change this listing.
    for (const std::string& name : ListFiles(run.fs(), names::RouteFiles(run.database))) routes_.push_back(Route{name, std::nullopt, true});
    present_ = routes_.size();
}

void RouteFiles::Know(std::size_t index, std::int32_t section) {
    routes_[index].section = section;
    bySection_[section].push_back(index);
    ++headsKnown_;
}

std::optional<std::int32_t> RouteFiles::TryReadHead(RunContext& run, std::size_t index) {
    const CountedRead read = ReadFileHead(run.fs(), In(run.database.Routes(), routes_[index].name),
                                          OpenMode::ReadExclusive, kRouteHeadBytes);
    if (!read.ok()) return std::nullopt;
    return RouteSectionOf(read.entries.data());
}

void RouteFiles::ReadHead(RunContext& run, std::size_t index) {
    const std::optional<std::int32_t> section = TryReadHead(run, index);
    if (!section) throw Failure("rdtab");
    Know(index, *section);
}

std::vector<FilePath> RouteFiles::Naming(RunContext& run, const StringList& sections) {
    ListOnce(run);
    std::unordered_set<std::int32_t> numbers;
    for (const std::string& section : sections) {
        try {
            numbers.insert(StrToInt(section));
        } catch (const Failure&) {
            // No number: its removal stops the run before any route file goes.
        }
    }
    std::vector<FilePath> naming;
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        if (!routes_[i].section)
            if (const std::optional<std::int32_t> section = TryReadHead(run, i)) Know(i, *section);
        if (routes_[i].section && numbers.count(*routes_[i].section))
            naming.push_back(In(run.database.Routes(), routes_[i].name));
    }
    return naming;
}

void RouteFiles::Delete(RunContext& run, FirstCopies& copied, std::size_t index) {
    const FilePath file = In(run.database.Routes(), routes_[index].name);
    // Copied with the rest of the footprint, unless it was not foreseen.
    if (BackupFileOnce(run.backup(), run.Copies(), file, copied)) SecureBackup(run);
    // A file that cannot be deleted stays, and is tried again if its section is removed again.
    if (DeleteCopied(run.fs(), &run.copies, file)) {
        routes_[index].present = false;
        --present_;
    }
}

void RouteFiles::RemoveRoutesOf(RunContext& run, FirstCopies& copied, const std::string& section) {
    ListOnce(run);
    // The section's number is needed, and may fail to convert, only once a route file is there to compare.
    std::optional<std::int32_t> number;
    auto sectionNumber = [&] {
        if (!number) number = StrToInt(section);
        return *number;
    };

    if (headsKnown_ < routes_.size()) {
        // Not every head is known yet: walk the files as listed, reading heads as they come.
        for (std::size_t i = 0; i < routes_.size(); ++i) {
            if (!routes_[i].present) continue;
            if (!routes_[i].section) ReadHead(run, i);
            if (*routes_[i].section == sectionNumber()) Delete(run, copied, i);
        }
        return;
    }
    if (present_ == 0) return;
    auto found = bySection_.find(sectionNumber());
    if (found == bySection_.end()) return;
    for (std::size_t i : found->second)
        if (routes_[i].present) Delete(run, copied, i);
}

}  // namespace vardeck
