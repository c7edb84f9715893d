#include <unordered_map>
#include <unordered_set>

#include "deletion/deletion.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

// Entry i of texts for every i whose owner is selected, in list order.
StringList OwnedBy(const FoldedTextSet& selected, const StringList& texts, const StringList& owners) {
    StringList owned;
    const int count = texts.Count();
    for (int i = 0; i < count; ++i)
        if (selected.Contains(owners.Get(i))) owned.Add(texts.Get(i));
    return owned;
}

bool HasSelectedMember(const FoldedTextSet& selected, const StringList& members) {
    for (const std::string& member : members)
        if (selected.Contains(member)) return true;
    return false;
}

// The clean-up's own walk, on copies of the member lists: a section number
// listed twice is edited through its first slot, and a slot left empty is
// removed (again at each later visit).
StringList SectionsToRemove(const FoldedTextSet& selected, const DatabaseModel& model, const StringList& touched) {
    const FoldedTextSet sections(model.Sections);
    std::unordered_map<int, StringList> members;  // slot -> members as the clean-up leaves them
    StringList removed;
    std::unordered_set<std::string> seen;  // folded
    for (const std::string& section : touched) {
        const int index = sections.IndexOf(section);
        if (index < 0) continue;
        const auto& slot = model.SectionMembers[static_cast<std::size_t>(index)];
        if (!slot) continue;
        auto [left, fresh] = members.try_emplace(index, *slot);
        if (fresh) {
            StringList kept;
            for (const std::string& member : *slot)
                if (!selected.Contains(member)) kept.Add(member);
            left->second = std::move(kept);
        }
        if (left->second.Empty() && seen.insert(FoldCase(section)).second) removed.Add(section);
    }
    return removed;
}

}  // namespace

RunFootprint ResolveDependents(const StringList& selection, const DatabaseModel& model) {
    const FoldedTextSet selected(selection);
    RunFootprint run;
    run.Selection = selection;
    run.DoomedDets = OwnedBy(selected, model.DetTexts, model.DetOwners);
    run.DoomedLinks = OwnedBy(selected, model.LinkTexts, model.LinkOwners);
    // A section whose member file could not be read has no list, so nothing
    // of it can be taken out; it stays as it is.
    const int count = model.Sections.Count();
    for (int i = 0; i < count; ++i) {
        const auto& members = model.SectionMembers[static_cast<std::size_t>(i)];
        if (members && HasSelectedMember(selected, *members)) run.TouchedSections.Add(model.Sections.Get(i));
    }
    run.sectionsToRemove = SectionsToRemove(selected, model, run.TouchedSections);

    return run;
}

}  // namespace vardeck
