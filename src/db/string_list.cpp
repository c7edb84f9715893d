/*
 * An ordered text list with bounds-checked access and a linear search, and a hashed index over
 * such a list that answers the same search from the folded text.
 */
#include "db/string_list.h"

#include "db/failure.h"
#include "platform/text_case.h"

namespace vardeck {

void StringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw Failure("List index out of bounds (" + std::to_string(index) + ")");
    items_.erase(items_.begin() + index);
}

const std::string& StringList::Get(int index) const {
    if (index < 0 || index >= Count()) throw Failure("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

int StringList::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i)
        if (SameTextIgnoringCase(items_[static_cast<std::size_t>(i)], text)) return i;
    return -1;
}

FoldedTextSet::FoldedTextSet(const StringList& list) {
    // emplace leaves an existing key alone, so of "A1" at 0 and "a1" at 3 the index 0 stays, which
    // is the first match the linear search would give.
    for (int i = 0; i < list.Count(); ++i) firstIndex_.emplace(FoldCase(list.Get(i)), i);
}

bool FoldedTextSet::Contains(std::string_view text) const { return firstIndex_.count(FoldCase(text)) > 0; }

int FoldedTextSet::IndexOf(std::string_view text) const {
    auto found = firstIndex_.find(FoldCase(text));
    return found == firstIndex_.end() ? -1 : found->second;
}

}  // namespace vardeck
