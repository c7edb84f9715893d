#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vardeck {

// An ordered list of texts that keeps insertion order. IndexOf compares whole
// texts without regard to ASCII letter case and gives the first match.
class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<std::string> items) : items_(items) {}
    explicit StringList(std::vector<std::string> items) : items_(std::move(items)) {}

    void Add(std::string text) { items_.push_back(std::move(text)); }
    // Fails with "List index out of bounds (%d)" when the index is not in the list.
    void Delete(int index);
    const std::string& Get(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    int IndexOf(std::string_view text) const;

    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const StringList&) const = default;

private:
    std::vector<std::string> items_;
};

// A frozen set of texts for membership tests ignoring letter case: the same
// answer as StringList::IndexOf(text) >= 0, in constant time.
class FoldedTextSet {
public:
    FoldedTextSet() = default;
    explicit FoldedTextSet(const StringList& list);
    bool Contains(std::string_view text) const;
    // The same answer as StringList::IndexOf(text) on the list it was built from.
    int IndexOf(std::string_view text) const;

private:
    std::unordered_map<std::string, int> firstIndex_;
};

}  // namespace vardeck
