#pragma once

#include <string>
#include <vector>

#include "db/database_model.h"
#include "db/string_list.h"

namespace vardeck::cli {

// The units in service in the order the window's check list shows them:
// ascending by their text with ASCII letter case folded, compared byte by
// byte; units that compare equal keep their units.dir order.
std::vector<UnitCode> CheckListOrder(const StringList& activeUnits);

struct Ticks {
    StringList selection;                // the ticked items, in check-list order
    std::vector<std::string> unmatched;  // codes that ticked nothing, as given
};

// Ticks the check list as the window's advance ticks do: each code ticks the
// first item equal to it without regard to letter case; a code given twice
// ticks once.
Ticks TickCodes(const std::vector<UnitCode>& checkList, const std::vector<std::string>& codes);

}  // namespace vardeck::cli
