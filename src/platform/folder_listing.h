#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/name_pattern.h"

namespace vardeck {

// One folder's entries in the order the file system listed them, with a
// case-folded index, so that a folder is read once per command however many
// names are resolved or searched in it. The program's own creations and
// deletions are applied to it as they happen.
class FolderListing {
public:
    enum class Type : char { Regular, Folder, Other, Unknown };

    // Tells the type of an entry the listing left Unknown (the layer asks the system).
    using TypeLookup = std::function<Type(std::string_view name)>;

    // The layer that reads a folder lists its entries in the order the system
    // gives them, then indexes them once.
    void Listed(std::string_view name, Type type) { Append(name, type); }
    void Indexed();

    // The first entry (in listing order) whose name equals the given one
    // without regard to letter case.
    std::optional<std::string> FindIgnoringCase(const std::string& name) const;
    std::optional<Type> TypeOf(const std::string& exactName) const;

    // Names of the ordinary files (regular, not beginning with ".") that match,
    // in listing order; types are resolved by typeOf where the listing left
    // them unknown.
    std::vector<std::string> Matching(const NamePattern& pattern, const TypeLookup& typeOf);
    // The same for entries of any type (files, folders, links, others).
    std::vector<std::string> MatchingAnyType(const NamePattern& pattern) const;

    // Names of the regular files that begin with the prefix (letter case
    // counts), hidden ones included.
    std::vector<std::string> RegularFilesStartingWith(const std::string& prefix, const TypeLookup& typeOf);

    // A new name goes to the end of the listing; a name already listed keeps
    // its place and takes the new type (a symlink replaced by a file).
    void Added(const std::string& name, Type type);
    void Removed(const std::string& exactName);

private:
    // A name is its place in names_: tens of thousands of entries, each
    // eight bytes and its name's own, not a string of 32 bytes each.
    struct Entry {
        std::uint32_t offset;
        std::uint16_t length;
        Type type;
        bool removed = false;
    };

    std::string_view NameOf(const Entry& entry) const { return {names_.data() + entry.offset, entry.length}; }
    std::string_view NameOf(std::uint32_t index) const { return NameOf(entries_[index]); }
    void Append(std::string_view name, Type type);

    // Entry a is before entry b in the index: by folded name, then by place.
    bool Before(std::uint32_t a, std::uint32_t b) const;
    // Sorts the entries not yet in the index into it, leaving removed ones out.
    void SortIndex() const;
    // Calls visit(index) for each entry whose folded name begins with the
    // folded prefix, in no particular order.
    template <typename Visit>
    void ForEachWithFoldedPrefix(std::string_view folded, Visit visit) const;
    // Calls visit(index) for each entry whose name is the given one without
    // regard to letter case, in no particular order, until visit returns false.
    template <typename Visit>
    void ForEachNamedIgnoringCase(std::string_view name, Visit visit) const;
    // Puts the entry in the table of names, growing it where it is half full.
    void AddToNameTable(std::uint32_t index);
    void PlaceInNameTable(std::uint32_t index);
    // Indexes of the entries whose folded names begin with the folded prefix, in listing order.
    std::vector<std::uint32_t> WithFoldedPrefix(std::string_view foldedPrefix) const;
    std::optional<std::uint32_t> Exact(const std::string& name) const;
    bool IsRegular(Entry& entry, const TypeLookup& typeOf);

    // A folder holds tens of thousands of names. A name is found whole in a
    // table of the entries' places by the hash of the folded name (four bytes
    // a slot, no copy of a name, one look in most cases however large the
    // folder). A search by prefix reads the index: the entries' places sorted
    // by folded name, and the entries listed since it was sorted (the last
    // ones), each of them. A search sorts those into the index first when
    // they are as many as its square root, so a folder is not sorted once per
    // name added, and one never searched by prefix (the backup's, which a run
    // only fills) is never sorted at all.
    static constexpr std::size_t kFewUnsorted = 16;
    std::vector<Entry> entries_;  // removed ones stay here, marked
    std::string names_;           // every entry's name, one after another
    // Each indexed entry with its name's first twelve folded bytes as two
    // numbers (in the room a pair of a number and a place takes anyway): a
    // search narrows by numbers before it reads a name. Twelve, not eight:
    // the detectors of a large site ("det123456.dta") share their first eight.
    struct Keyed {
        std::uint64_t head;
        std::uint32_t next;
        std::uint32_t index;
        bool KeyBefore(const Keyed& other) const { return head != other.head ? head < other.head : next < other.next; }
        bool SameKey(const Keyed& other) const { return head == other.head && next == other.next; }
    };
    static Keyed KeyOf(std::string_view name, std::uint32_t index);
    mutable std::vector<Keyed> sorted_;
    mutable std::uint32_t unsortedFrom_ = 0;  // the first entry not in sorted_; the rest follow it
    // Open addressing: a slot holds an entry's place + 1, or 0 where free.
    // Removed entries stay until the table grows.
    std::vector<std::uint32_t> nameTable_;
    std::size_t nameTableUsed_ = 0;
};

}  // namespace vardeck
