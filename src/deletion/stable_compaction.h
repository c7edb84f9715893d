#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vardeck {

// Drops the entries for which drop(entry) holds, in one pass: the entries kept
// move to the front in their order, and their count is returned. The vector
// keeps its length; behind the kept entries it holds what moving the entries
// down one place at each drop would leave there, copies of the last entry.
template <typename T, typename Drop>
std::size_t CompactInPlace(std::vector<T>& entries, Drop drop) {
    if (entries.empty()) return 0;
    const T last = entries.back();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!drop(entries[i])) entries[kept++] = entries[i];
    std::fill(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), last);
    return kept;
}

}  // namespace vardeck
