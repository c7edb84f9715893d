#include "deletion/run_footprint.h"

#include "db/names.h"
#include "db/numbers.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

std::string FolderKey(const FolderPath& folder) {
    std::string key = folder.base.normal();
    // Appended in two steps: g++ 12 at -O3 takes "/" + name for an overlapping copy (-Wrestrict).
    for (const auto& name : folder.folders) {
        key += '/';
        key += FoldCase(name);
    }
    return key;
}

bool Matches(const FootprintName& entry, const FilePath& file) {
    if (const auto* named = std::get_if<FilePath>(&entry.name))
        return FolderKey(named->folder) == FolderKey(file.folder) && SameTextIgnoringCase(named->leaf, file.leaf);
    const auto& mask = std::get<FileMask>(entry.name);
    return FolderKey(mask.folder) == FolderKey(file.folder) && mask.pattern.Matches(file.leaf);
}

}  // namespace

void RunFootprint::HistoryLoaded(std::size_t count) {
    historyIndexes_.resize(count);
    for (std::size_t i = 0; i < count; ++i) historyIndexes_[i] = static_cast<int>(i);
}

DroppedHistoryRecord RunFootprint::DropHistoryRecord(std::size_t i, const Record& record) {
    const int index = i < historyIndexes_.size() ? historyIndexes_[i] : static_cast<int>(i);
    if (i < historyIndexes_.size()) historyIndexes_.erase(historyIndexes_.begin() + static_cast<std::ptrdiff_t>(i));
    return {index, DecodeBcd(record[4]), DecodeBcd(record[0])};
}

bool RunFootprint::Touches(const DatabaseFolder& db, const FilePath& file) const {
    for (const FootprintStep& step : steps)
        for (const FootprintName& entry : step.names)
            if (Matches(entry, file)) return true;
    return RemovesSections() && Matches({names::RouteFiles(db), FootprintChange::Rewritten}, file);
}

}  // namespace vardeck
