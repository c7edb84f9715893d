/*
 * Puts units in check-list order and matches given codes against such a list, in both cases by
 * their folded text. The places TickCodes() returns are indexes into the list it was given, so
 * they mean nothing for a list in another order.
 */
#include "db/check_list.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "platform/text_case.h"

namespace vardeck {

std::vector<UnitCode> CheckListOrder(const StringList& units) {
    std::vector<std::string> folded;
    folded.reserve(units.Items().size());
    for (const auto& code : units) folded.push_back(FoldCase(code));

    // Sorting indexes instead of codes lets each code be folded once and still returned in its
    // original spelling.
    std::vector<std::size_t> order(folded.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return folded[a] < folded[b]; });

    std::vector<UnitCode> sorted;
    sorted.reserve(order.size());
    for (std::size_t index : order) sorted.push_back(units.Items()[index]);
    return sorted;
}

Ticks TickCodes(const std::vector<UnitCode>& checkList, const std::vector<std::string>& codes) {
    std::unordered_map<std::string, std::size_t> firstItem;
    // emplace() keeps the first place for equal keys: in the list "0465", "A2", "a2", the code
    // "a2" ticks item 1.
    for (std::size_t i = 0; i < checkList.size(); ++i) firstItem.emplace(FoldCase(checkList[i]), i);

    Ticks ticks;
    std::vector<bool> ticked(checkList.size(), false);
    for (const auto& code : codes) {
        const auto item = firstItem.find(FoldCase(code));
        if (item == firstItem.end()) {
            ticks.unmatched.push_back(code);
        } else {
            ticked[item->second] = true;
        }
    }
    for (std::size_t i = 0; i < checkList.size(); ++i) {
        if (!ticked[i]) continue;
        ticks.items.push_back(i);
        ticks.selection.Add(checkList[i]);
    }
    return ticks;
}

}  // namespace vardeck
