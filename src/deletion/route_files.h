#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/string_list.h"
#include "deletion/run_context.h"
#include "files/backup.h"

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
    // Deletes every route file naming the section, in listing order, each
    // copied into the backup first unless `copied` holds it already. Fails with "rdtab" when a head cannot be read, and
    // with the conversion error when the section is no number and a route file
    // exists.
    void RemoveRoutesOf(RunContext& run, FirstCopies& copied, const std::string& section);

    // The route files whose heads name one of the sections, in listing order,
    // for the backup before the run's first change. A head that cannot be
    // read is passed over here; the removal that meets it fails as above.
    std::vector<FilePath> Naming(RunContext& run, const StringList& sections);

private:
    struct Route {
        std::string name;  // as the folder listed it
        std::optional<std::int32_t> section;  // from its head, once read
        bool present = true;  // false once this run deleted the file
    };

    void ListOnce(RunContext& run);
    void ReadHead(RunContext& run, std::size_t index);
    std::optional<std::int32_t> TryReadHead(RunContext& run, std::size_t index);
    void Know(std::size_t index, std::int32_t section);
    void Delete(RunContext& run, FirstCopies& copied, std::size_t index);

    bool listed_ = false;
    std::vector<Route> routes_;
    std::size_t headsKnown_ = 0;
    std::size_t present_ = 0;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> bySection_;  // in listing order
};

}  // namespace vardeck
