/*
 * Finds names in one folder that fold to the same text and refuses to go on when there are any.
 * Each search hands its names to TwinsAmong, whose pairs are either returned or reported, the
 * first one only, as a Failure.
 */
#include "files/case_twins.h"

#include <unordered_map>
#include <unordered_set>

#include "db/failure.h"
#include "db/folder_search.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

std::vector<CaseTwins> TwinsAmong(const FolderPath& folder, const std::vector<std::string>& names) {
    std::vector<CaseTwins> twins;
    std::unordered_map<std::string, std::string> firstOfFold;
    for (const std::string& name : names) {
        // The first spelling stays in the map, so a.txt, A.txt, A.TXT give two pairs, both
        // starting with a.txt.
        auto [first, inserted] = firstOfFold.try_emplace(FoldCase(name), name);
        if (!inserted) twins.push_back({In(folder, first->second), In(folder, name)});
    }
    return twins;
}

void RefuseAny(const std::vector<CaseTwins>& twins) {
    if (!twins.empty()) throw Failure(CaseTwinsText(twins.front()));
}

}  // namespace

std::string CaseTwinsText(const CaseTwins& twins) {
    return twins.first.Display() + " and " + twins.second.Display() +
           " differ only in letter case. Rename or remove one of them first.";
}

std::vector<CaseTwins> CaseTwinsIn(FileSystem& fs, const FolderPath& folder) {
    return TwinsAmong(folder, SearchFolder(fs, FileMask{folder, NamePattern::Glob("*")}));
}

void RefuseCaseTwins(FileSystem& fs, const FilePath& file) {
    FileMask sameName{file.folder, {}};
    // The search has to match this literal in either case, or the twin stays unfound.
    sameName.pattern.Literal(file.leaf);
    RefuseCaseTwins(fs, sameName);
}

void RefuseCaseTwins(FileSystem& fs, const FileMask& mask) {
    RefuseAny(TwinsAmong(mask.folder, SearchFolder(fs, mask)));
}

void RefuseCollidingCopies(FileSystem& fs, const FolderPath& backupFolder, const FolderPath& liveFolder) {
    const std::vector<std::string> copies = SearchFolder(fs, FileMask{backupFolder, NamePattern::Glob("*")});
    RefuseAny(TwinsAmong(backupFolder, copies));
    // With no copies nothing can collide, so the live folder is not even listed.
    if (copies.empty()) return;
    std::unordered_set<std::string> copied;
    for (const std::string& name : copies) copied.insert(FoldCase(name));
    // Live twins matter only where a copy would land on them; both fold alike, so testing the
    // first is enough.
    for (const CaseTwins& twins : CaseTwinsIn(fs, liveFolder))
        if (copied.contains(FoldCase(twins.first.leaf))) throw Failure(CaseTwinsText(twins));
}

}  // namespace vardeck
