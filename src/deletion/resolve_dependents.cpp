#include "deletion/deletion.h"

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

}  // namespace

void ResolveDependents(const StringList& selection, Workspace& ws) {
    const FoldedTextSet selected(selection);
    const DatabaseModel& model = ws.model;

    ws.DoomedDets = OwnedBy(selected, model.DetTexts, model.DetOwners);
    ws.DoomedLinks = OwnedBy(selected, model.LinkTexts, model.LinkOwners);

    // A section whose member file could not be read has no list, so nothing
    // of it can be taken out; it stays as it is.
    StringList touched;
    const int count = model.Sections.Count();
    for (int i = 0; i < count; ++i) {
        const auto& members = model.SectionMembers[static_cast<std::size_t>(i)];
        if (members && HasSelectedMember(selected, *members)) touched.Add(model.Sections.Get(i));
    }
    ws.TouchedSections = std::move(touched);
}

}  // namespace vardeck
