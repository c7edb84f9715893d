#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/string_list.h"
#include "deletion/run_context.h"
#include "files/backup.h"

namespace vardeck {

// The configuration lists ("cfg*.dta") as one deletion run has left them.
//
// Every section removal takes the section out of every list, rewriting each
// list that keeps entries and deleting (and dropping the configuration of)
// each list left empty. Once this run has written a list, its file holds
// exactly the list kept here, so rewriting it unchanged would only write the
// same bytes again: from then on a list is only touched by the removal of a
// section it holds. A list whose file may differ from what is kept here (not
// yet read, or an emptied list whose file could not be deleted) is read again
// at every removal, as the listing order has it.
class ConfigurationLists {
public:
    // Takes the first occurrence of the section out of every list, in listing
    // order. Fails with "ldList", "SavList", the conversion error, or a
    // failure of DropConfig; the lists before the failing one are done.
    void RemoveSection(RunContext& run, FirstCopies& copied, const std::string& section);

private:
    struct List {
        std::string name;     // as the folder listed it
        StringList numbers;   // as last read or written
        bool present = true;  // false once this run deleted the file
    };

    void ListOnce(RunContext& run);
    // Lists to visit for the section, in listing order.
    std::vector<std::size_t> Candidates(const std::string& section) const;
    void Remember(std::size_t index);

    bool listed_ = false;
    std::vector<List> lists_;
    std::set<std::size_t> unread_;  // the file may differ from numbers
    // Case-folded number text -> lists that held it when last written.
    std::unordered_map<std::string, std::vector<std::size_t>> holders_;
};

}  // namespace vardeck
