#include "deletion/route_files.h"

#include <array>
#include <optional>

#include "db/formats.h"
#include "db/names.h"
#include "db/numbers.h"
#include "deletion/backup_barrier.h"
#include "files/backup.h"
#include "files/list_helpers.h"

namespace vardeck {
void RouteFiles::ListOnce(Workspace& ws) {
    if (listed_) return;
    listed_ = true;
    // Within one run only the run's own deletions change this listing.
    for (const std::string& name : ListFiles(ws.fs(), names::RouteFiles(ws.database))) routes_.push_back(Route{name});
    present_ = routes_.size();
}

void RouteFiles::ReadHead(Workspace& ws, std::size_t index) {
    std::array<std::uint8_t, kRouteHeadBytes> head;
    ReadBlock(ws.fs(), In(ws.database.Routes(), routes_[index].name), head);
    routes_[index].section = RouteSectionOf(head.data());
    bySection_[routes_[index].section].push_back(index);
    headsRead_ = index + 1;
}

void RouteFiles::Delete(Workspace& ws, std::size_t index) {
    const FilePath file = In(ws.database.Routes(), routes_[index].name);
    BackupRouteFile(ws.backup(), file);
    SecureBackup(ws);
    // A file that cannot be deleted stays, and is tried again if its section is removed again.
    if (DeleteCopied(ws.fs(), ws.copies, file)) {
        routes_[index].present = false;
        --present_;
    }
}

void RouteFiles::RemoveRoutesOf(Workspace& ws, const std::string& section) {
    ListOnce(ws);
    // The section's number is needed, and may fail to convert, only once a route file is there to compare.
    std::optional<std::int32_t> number;
    auto sectionNumber = [&] {
        if (!number) number = StrToInt(section);
        return *number;
    };

    if (headsRead_ < routes_.size()) {
        // Not every head is known yet: walk the files as listed, reading heads as they come.
        for (std::size_t i = 0; i < routes_.size(); ++i) {
            if (!routes_[i].present) continue;
            if (i >= headsRead_) ReadHead(ws, i);
            if (routes_[i].section == sectionNumber()) Delete(ws, i);
        }
        return;
    }
    if (present_ == 0) return;
    auto found = bySection_.find(sectionNumber());
    if (found == bySection_.end()) return;
    for (std::size_t i : found->second)
        if (routes_[i].present) Delete(ws, i);
}

}  // namespace vardeck
