#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/database_model.h"
#include "db/string_list.h"

namespace vardeck {

// The rules of the unit check list, which the window shows and the
// command-line tool follows for the codes it is given, so both select alike.

// The units in the order the check list shows them: ascending by their text
// with ASCII letter case folded, compared byte by byte; units that compare
// equal keep the order they are given in (units.dir's).
std::vector<UnitCode> CheckListOrder(const StringList& units);

struct Ticks {
    std::vector<std::size_t> items;      // the ticked items' places in the check list, ascending
    StringList selection;                // the same items' codes, in check-list order
    std::vector<std::string> unmatched;  // codes that ticked nothing, as given
};

// Ticks the check list as advance ticks do: each code ticks the first item
// equal to it without regard to letter case; a code given twice ticks once.
Ticks TickCodes(const std::vector<UnitCode>& checkList, const std::vector<std::string>& codes);

}  // namespace vardeck
