/*
 * Keeps a folder's names in memory and answers lookups by exact name, without regard to letter
 * case, and by prefix or pattern. An entry's number is its position in the list, and the names'
 * text is packed into one string; a hash table of folded names and a sorted index both refer to
 * entries by number. Entries are appended first, then Indexed builds the hash table. After that
 * Added and Removed keep the listing current, while the sorted index catches up during prefix
 * searches. Removal only marks an entry, so numbers stay valid.
 */
#include "platform/folder_listing.h"

#include <algorithm>
#include <iterator>

#include "platform/text_case.h"

namespace vardeck {
namespace {

// Orders two texts as their folded forms compare, without making them.
int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // Where one text begins the other, the shorter comes first, so a prefix sorts ahead of the
    // names that extend it.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The folded bytes from `from` on as one number of `count` bytes, in the
// same order as CompareFolded (a shorter name reads as padded with zero
// bytes, which no name holds).
std::uint64_t FoldedBytesAsNumber(std::string_view name, std::size_t from, std::size_t count) {
    // The first byte ends up highest: "12" read as four bytes gives 0x31320000. A count above 8
    // would shift the first bytes out.
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + count; ++i)
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(FoldAscii(name[i])) : 0u);
    return key;
}

// FNV-1a of the folded bytes: names alike in letter case hash alike.
std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(FoldAscii(c))) * 0x100000001b3ULL;
    return hash;
}

bool StartsWithFolded(std::string_view name, std::string_view foldedPrefix) {
    return name.size() >= foldedPrefix.size() && CompareFolded(name.substr(0, foldedPrefix.size()), foldedPrefix) == 0;
}

}  // namespace

void FolderListing::Indexed() {
    // Held for the whole command: no room left over from growing it.
    entries_.shrink_to_fit();
    names_.shrink_to_fit();
    // The first call sizes the table for the whole list, so the others cause no further growth:
    // 100 entries need 202 slots and get 256.
    for (std::uint32_t i = 0; i < entries_.size(); ++i) AddToNameTable(i);
}

void FolderListing::AddToNameTable(std::uint32_t index) {
    // Kept at most half full, so a probe always meets a free slot and ends. Removed entries still
    // count as used until the table is rebuilt.
    if ((nameTableUsed_ + 1) * 2 > nameTable_.size()) {
        // Grown to hold twice the entries now listed, the removed ones left out.
        std::size_t slots = 64;
        while (slots < 2 * (entries_.size() + 1)) slots *= 2;
        nameTable_.assign(slots, 0);
        nameTableUsed_ = 0;
        // Only entries before this one go back in: it is placed below, and Indexed adds the later
        // ones in turn.
        for (std::uint32_t i = 0; i < index; ++i)
            if (!entries_[i].removed) PlaceInNameTable(i);
    }
    PlaceInNameTable(index);
}

void FolderListing::PlaceInNameTable(std::uint32_t index) {
    const std::size_t mask = nameTable_.size() - 1;
    std::size_t slot = FoldedHash(NameOf(index)) & mask;
    while (nameTable_[slot] != 0) slot = (slot + 1) & mask;
    // Stored as number + 1, since 0 marks a free slot.
    nameTable_[slot] = index + 1;
    ++nameTableUsed_;
}

template <typename Visit>
void FolderListing::ForEachNamedIgnoringCase(std::string_view name, Visit visit) const {
    if (nameTable_.empty()) return;
    const std::size_t mask = nameTable_.size() - 1;
    for (std::size_t slot = FoldedHash(name) & mask; nameTable_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t i = nameTable_[slot] - 1;
        // A removed entry is passed over but does not end the probe, as names placed after it may
        // lie further on. The visitor returns false to stop the search.
        if (!entries_[i].removed && SameTextIgnoringCase(NameOf(i), name) && !visit(i)) return;
    }
}

void FolderListing::Append(std::string_view name, Type type) {
    // The offset is taken before the text is added, so it points at the new name's first byte. The
    // length is kept in 16 bits, so a name may have at most 65,535 bytes.
    entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(name.size()), type});
    names_ += name;
}

FolderListing::Keyed FolderListing::KeyOf(std::string_view name, std::uint32_t index) {
    // The first twelve folded bytes in two numbers: "1234567890" gives 0x3132333435363738 and
    // 0x39300000.
    return {FoldedBytesAsNumber(name, 0, 8), static_cast<std::uint32_t>(FoldedBytesAsNumber(name, 8, 4)), index};
}

bool FolderListing::Before(std::uint32_t a, std::uint32_t b) const {
    const int order = CompareFolded(NameOf(a), NameOf(b));
    // Names equal but for letter case are ordered by number, which leaves no ties between
    // different entries.
    return order != 0 ? order < 0 : a < b;
}

void FolderListing::SortIndex() const {
    // Sorted by a number made once per name: tens of thousands of names
    // compared through their text would each be folded again many times.
    auto before = [this](const Keyed& a, const Keyed& b) {
        // The numbers order names just as their text does, so the text is needed only when the
        // first twelve bytes agree.
        return !a.SameKey(b) ? a.KeyBefore(b) : Before(a.index, b.index);
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries_.size() - unsortedFrom_);
    for (std::uint32_t i = unsortedFrom_; i < entries_.size(); ++i) keyed.push_back(KeyOf(NameOf(i), i));
    std::sort(keyed.begin(), keyed.end(), before);
    std::vector<Keyed> merged;
    merged.reserve(sorted_.size() + keyed.size());
    // Only the new entries were sorted; the old index is already in this order, so one merging
    // pass joins them.
    std::merge(sorted_.begin(), sorted_.end(), keyed.begin(), keyed.end(), std::back_inserter(merged), before);
    // Removed entries leave the index here.
    std::erase_if(merged, [this](const Keyed& entry) { return entries_[entry.index].removed; });
    sorted_ = std::move(merged);
    unsortedFrom_ = static_cast<std::uint32_t>(entries_.size());
}

template <typename Visit>
void FolderListing::ForEachWithFoldedPrefix(std::string_view folded, Visit visit) const {
    // Sorted once the entries added since cost as much to read as the index
    // does to search (a folder the run only fills, never searched so, is never sorted).
    const std::size_t unsorted = entries_.size() - unsortedFrom_;
    // With 10,000 names indexed, 99 new ones are still read one by one (99 * 99 = 9,801) and 100
    // bring on the sort, if kFewUnsorted allows it. This must come before the search below, since
    // SortIndex replaces sorted_.
    if (unsorted >= kFewUnsorted && unsorted * unsorted >= sorted_.size()) SortIndex();
    auto matches = [&](std::string_view name) { return StartsWithFolded(name, folded); };
    // The first entry not before the text: by number, then among equal numbers by name.
    const Keyed key = KeyOf(folded, 0);
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), folded, [&](const Keyed& entry, std::string_view text) {
        return !entry.SameKey(key) ? entry.KeyBefore(key) : CompareFolded(NameOf(entry.index), text) < 0;
    });
    // Names sharing a prefix lie side by side in the index, so the first mismatch ends the run.
    for (; it != sorted_.end() && matches(NameOf(it->index)); ++it)
        if (!entries_[it->index].removed) visit(it->index);
    for (std::uint32_t i = unsortedFrom_; i < entries_.size(); ++i)
        if (!entries_[i].removed && matches(NameOf(i))) visit(i);
}

std::vector<std::uint32_t> FolderListing::WithFoldedPrefix(std::string_view foldedPrefix) const {
    std::vector<std::uint32_t> found;
    ForEachWithFoldedPrefix(foldedPrefix, [&](std::uint32_t i) { found.push_back(i); });
    // The search visits the index in name order and then the unsorted rest; sorting by number
    // restores the order in which entries were added.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::uint32_t> FolderListing::Exact(const std::string& name) const {
    std::optional<std::uint32_t> found;
    ForEachNamedIgnoringCase(name, [&](std::uint32_t i) {
        if (NameOf(i) == name) found = i;
        // The table groups names without regard to case, so the search goes on past "SAVE" when
        // asked for "save".
        return !found;
    });
    return found;
}

std::optional<std::string> FolderListing::FindIgnoringCase(const std::string& name) const {
    std::optional<std::uint32_t> first;
    ForEachNamedIgnoringCase(name, [&](std::uint32_t i) {
        // The lowest number wins: with "Save" at 4 and "SAVE" at 9, asking for "save" gives
        // "Save".
        if (!first || i < *first) first = i;
        return true;
    });
    if (!first) return std::nullopt;
    return std::string(NameOf(*first));
}

std::optional<FolderListing::Type> FolderListing::TypeOf(const std::string& exactName) const {
    const auto found = Exact(exactName);
    if (!found) return std::nullopt;
    // May be Unknown, as no lookup is made here; an empty result means the name is not listed.
    return entries_[*found].type;
}

bool FolderListing::IsRegular(Entry& entry, const TypeLookup& typeOf) {
    // The answer is stored in the entry, so a type once learned is not looked up again.
    if (entry.type == Type::Unknown) entry.type = typeOf(NameOf(entry));
    return entry.type == Type::Regular;
}

std::vector<std::string> FolderListing::Matching(const NamePattern& pattern, const TypeLookup& typeOf) {
    if (pattern.MatchesNothing()) return {};
    std::vector<std::string> names;
    // The prefix only narrows the candidates; the pattern decides.
    for (std::uint32_t index : WithFoldedPrefix(pattern.FoldedPrefix())) {
        Entry& entry = entries_[index];
        const std::string_view name = NameOf(entry);
        if (name.front() == '.' || !pattern.Matches(name)) continue;
        // The type is asked for last, so names that do not match cost no lookup. typeOf must not
        // add to this listing, since growth can move the entry and text in use here.
        if (IsRegular(entry, typeOf)) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> FolderListing::MatchingAnyType(const NamePattern& pattern) const {
    if (pattern.MatchesNothing()) return {};
    std::vector<std::string> names;
    for (std::uint32_t index : WithFoldedPrefix(pattern.FoldedPrefix())) {
        const std::string_view name = NameOf(entries_[index]);
        if (name.front() != '.' && pattern.Matches(name)) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> FolderListing::RegularFilesStartingWith(const std::string& prefix, const TypeLookup& typeOf) {
    std::vector<std::string> names;
    for (std::uint32_t index : WithFoldedPrefix(FoldCase(prefix))) {
        Entry& entry = entries_[index];
        const std::string_view name = NameOf(entry);
        // Candidates were found without regard to case, but the prefix must match exactly. Unlike
        // in Matching, names beginning with "." are kept.
        if (name.starts_with(prefix) && IsRegular(entry, typeOf)) names.emplace_back(name);
    }
    return names;
}

void FolderListing::Added(const std::string& name, Type type) {
    // A listed name keeps its number and only changes type. One that differs in letter case, or
    // was removed before, gets a new entry.
    if (const auto found = Exact(name)) {
        entries_[*found].type = type;
        return;
    }
    Append(name, type);
    AddToNameTable(static_cast<std::uint32_t>(entries_.size() - 1));
}

void FolderListing::Removed(const std::string& exactName) {
    // Erasing the entry would shift the numbers held by the name table and the sorted index. A
    // name not listed is ignored.
    if (const auto found = Exact(exactName)) entries_[*found].removed = true;
}

}  // namespace vardeck
