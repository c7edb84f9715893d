#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "deletion/workspace.h"

namespace vardeck {

// The diversion route files ("div0*.rte" in the route folder) and the section
// each one's head names, as one deletion run has left them.
//
// Every section removal walks all route files, reading each head, and deletes
// those that name the section. A head cannot change within the run, so each is
// read once, at the first removal that reaches it; after that a removal goes
// straight to the files that name its section.
class RouteFiles {
public:
    // Copies every route file naming the section into the backup and deletes
    // it, in listing order. Fails with "rdtab" when a head cannot be read, and
    // with the conversion error when the section is no number and a route file
    // exists.
    void RemoveRoutesOf(Workspace& ws, const std::string& section);

private:
    struct Route {
        std::string name;  // as the folder listed it
        std::int32_t section = 0;
        bool present = true;  // false once this run deleted the file
    };

    void ListOnce(Workspace& ws);
    void ReadHead(Workspace& ws, std::size_t index);
    void Delete(Workspace& ws, std::size_t index);

    bool listed_ = false;
    std::vector<Route> routes_;
    std::size_t headsRead_ = 0;  // routes_[0, headsRead_) have their section
    std::size_t present_ = 0;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> bySection_;  // in listing order
};

}  // namespace vardeck
