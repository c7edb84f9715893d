#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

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
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        const auto shortHash = static_cast<std::uint32_t>(hash);
        for (std::size_t i = shortHash & mask; slots_[i].entry != 0; i = (i + 1) & mask)
            if (slots_[i].hash == shortHash && same(slots_[i].entry - 1)) return true;
        return false;
    }

    void Add(std::size_t hash, std::uint32_t entry) {
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        Place({static_cast<std::uint32_t>(hash), entry + 1});
    }

private:
    // Open addressing, at most half full: eight bytes a slot, no node per
    // entry. A slot holds the hash's low half and the entry's number + 1 (0: free).
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };

    void Place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = slot;
        ++used_;
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& slot : old)
            if (slot.entry != 0) Place(slot);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace vardeck
