#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace vardeck {

// Names already held once by a list of entries (tens of thousands of them),
// found again without a second copy of each: the index keeps the hash of a
// folded name, within an optional group (a folder, a place), and the number
// of the entry that holds it. The caller's entry decides a match, so an entry
// number reused after the list shrank never matches by mistake.
class FoldedNameIndex {
public:
    static std::size_t HashOf(std::string_view folded, std::uint32_t group = 0) {
        return std::hash<std::string_view>{}(folded) ^ (group * 0x9e3779b97f4a7c15ULL);
    }

    // True when some entry of that hash is `same`.
    template <typename Same>
    bool Holds(std::size_t hash, Same same) const {
        const auto [first, last] = entries_.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (same(it->second)) return true;
        return false;
    }

    void Add(std::size_t hash, std::uint32_t entry) { entries_.emplace(hash, entry); }

private:
    std::unordered_multimap<std::size_t, std::uint32_t> entries_;
};

}  // namespace vardeck
