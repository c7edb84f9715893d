#include "deletion/configuration_lists.h"

#include <algorithm>

#include "db/names.h"
#include "db/numbers.h"
#include "deletion/backup_barrier.h"
#include "deletion/deletion.h"
#include "files/list_helpers.h"
#include "platform/text_case.h"

namespace vardeck {

void ConfigurationLists::ListOnce(RunContext& run) {
    if (listed_) return;
    listed_ = true;
    // Within one run only the run's own deletions change this listing, and
    // those are kept here as they happen.
    for (const std::string& name : ListFiles(run.fs(), names::ConfigurationLists(run.database))) {
        unread_.insert(lists_.size());
        lists_.push_back(List{name, {}, true});
    }
}

std::vector<std::size_t> ConfigurationLists::Candidates(const std::string& section) const {
    std::vector<std::size_t> candidates(unread_.begin(), unread_.end());
    if (auto found = holders_.find(FoldCase(section)); found != holders_.end())
        candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

void ConfigurationLists::Remember(std::size_t index) {
    unread_.erase(index);
    for (const std::string& number : lists_[index].numbers) {
        auto& holders = holders_[FoldCase(number)];
        if (holders.empty() || holders.back() != index) holders.push_back(index);
    }
}

void ConfigurationLists::RemoveSection(RunContext& run, FirstCopies& copied, const std::string& section) {
    ListOnce(run);
    FileSystem& fs = run.fs();
    const Backup backup = run.backup();
    for (std::size_t index : Candidates(section)) {
        List& list = lists_[index];
        if (!list.present) continue;
        const FilePath file = run.database.File(list.name);
        const bool unread = unread_.count(index) > 0;
        if (unread) list.numbers = LoadNumberList(fs, file);
        const int at = list.numbers.IndexOf(section);
        if (at < 0 && !unread) continue;  // its file holds exactly these numbers already
        if (at >= 0) list.numbers.Delete(at);

        // The backup keeps the list as it was before this run first changed it,
        // also when the list is about to go.
        // The run's backup holds it already, unless the list was not there when the run began.
        if (BackupFileOnce(backup, run.Copies(), file, copied)) SecureBackup(run);
        if (!list.numbers.Empty()) {
            SaveNumberList(fs, file, list.numbers, &run.copies);
            if (unread) Remember(index);
            continue;
        }
        list.present = !DeleteCopied(fs, &run.copies, file);
        // A file that stays still holds its old numbers; the next removal reads it again.
        if (list.present) unread_.insert(index);
        DropConfig(run, StrToInt(names::NumberPartOf(list.name)));
    }
}

}  // namespace vardeck
