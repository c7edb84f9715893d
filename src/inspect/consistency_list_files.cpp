// The files the section clean-up reads and writes: member files and member
// value files, configuration lists, hist.dir with todh.tab, and the routes.

#include <array>
#include <optional>
#include <set>

#include "inspect/consistency_checker.h"
#include "inspect/why_unreadable.h"
#include "db/counted_file.h"
#include "db/failure.h"
#include "db/formats.h"
#include "db/names.h"
#include "db/numbers.h"
#include "files/list_helpers.h"
#include "platform/text_case.h"

namespace vardeck {
namespace {

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

}  // namespace

// An empty optional means the problem is already reported, so callers just move on to the next
// file; a list that reads but holds no values comes back as an empty StringList.
std::optional<StringList> ConsistencyChecker::ReadNumberList(const FilePath& file) {
    try {
        return LoadNumberList(db_.fs(), file);
    } catch (const Failure& failure) {
        AddAbout(file, "unreadable", std::string("cannot be read as a number list: ") + failure.what(),
                 Stops::IfFileTouched);
        return std::nullopt;
    }
}

// Only whether StrToInt throws matters here; the number is discarded. The check ends at the first
// bad value, so a file gets at most one such problem however many it holds.
void ConsistencyChecker::CheckWritable(const FilePath& file, const StringList& values) {
    for (const std::string& value : values) {
        try {
            StrToInt(value);
        } catch (const Failure&) {
            AddAbout(file, "unwritable-value", "holds the value " + value + ", which cannot be written back",
                     Stops::IfFileTouched);
            return;
        }
    }
}

void ConsistencyChecker::CheckSectionFiles() {
    FileSystem& fs = db_.fs();
    std::set<std::string> seen;
    for (int k = 0; k < model_.Sections.Count(); ++k) {
        const std::string& section = model_.Sections.Get(k);
        // The clean-up works on the first section of a number; a second one reads the same files.
        if (!seen.insert(FoldCase(section)).second) continue;
        const FilePath memberFile = names::SectionMemberFile(db_, section);
        // SectionMembers runs parallel to Sections, so the same k picks both; an empty entry means
        // there is no member list to work with.
        const auto& members = model_.SectionMembers[static_cast<std::size_t>(k)];
        if (!members) {
            // The model holds no reason for the empty entry, so the file is read again to tell a
            // missing file from one that exists but cannot be read.
            const CountedRead read = ReadCountedFile(fs, memberFile, OpenMode::ReadExclusive, 4, true);
            if (read.fault == ReadFault::CannotOpen && read.status.Is(IoCondition::NotFound))
                AddAbout(memberFile, "missing-member-file",
                         "section " + section + " is found by scf*.cfg but its member file is missing",
                         Stops::Never);
            else
                AddAbout(memberFile, "unreadable", WhyUnreadable(read, 4), Stops::Never);
            // Without a member list there is no count to compare against, so the value files of
            // this section are not examined.
            continue;
        }

        for (const std::string& name : ListFiles(fs, names::SectionValueFiles(db_, section))) {
            const FilePath valueFile = In(names::SectionValueFiles(db_, section).folder, name);
            const std::optional<StringList> read = ReadNumberList(valueFile);
            if (!read) continue;
            const StringList& values = *read;
            if (values.Count() != members->Count()) {
                // Too few values stop the clean-up when it deletes a member beyond them; too many only linger.
                const bool tooFew = values.Count() < members->Count();
                // For 5 members, a file of 3 values is reported as able to stop a run that touches
                // it, while one of 7 is reported with Stops::Never.
                AddAbout(valueFile, "member-values-length",
                         "holds " + std::to_string(values.Count()) + " values for the " +
                             std::to_string(members->Count()) + " members of section " + section,
                         tooFew ? Stops::IfFileTouched : Stops::Never);
            }
            // Runs whatever the length check found, so one file can be named both for its length
            // and for a bad value.
            CheckWritable(valueFile, values);
        }
    }
}

void ConsistencyChecker::CheckConfigurations() {
    FileSystem& fs = db_.fs();
    const FoldedTextSet sections(model_.Sections);
    const FileMask lists = names::ConfigurationLists(db_);
    for (const std::string& name : ListFiles(fs, lists)) {
        const FilePath file = In(lists.folder, name);
        const std::optional<StringList> read = ReadNumberList(file);
        if (!read) continue;
        const StringList& values = *read;
        // Keeps file order and repeats: if only section 12 exists, a list of 12, 99, 99 is
        // reported as "99, 99".
        std::vector<std::string> unknown;
        for (const std::string& value : values)
            if (!sections.Contains(value)) unknown.push_back(value);
        if (!unknown.empty())
            AddAbout(file, "unknown-section", "names sections that do not exist: " + Joined(unknown), Stops::Never);
        CheckWritable(file, values);
        try {
            // The name is tested as well as the content, because a list can read perfectly and
            // still give no number; the converted value itself is not used.
            StrToInt(names::NumberPartOf(name));
        } catch (const Failure& failure) {
            AddAbout(file, "bad-configuration-number",
                     std::string("gives no configuration number (") + failure.what() +
                         "), so a run that empties it stops there",
                     Stops::IfFileTouched);
        }
    }
}

void ConsistencyChecker::CheckHistory() {
    // With no history records there is no use for the table, so its state is not reported; a
    // history that failed to load was already named by CheckLoading.
    if (!historyLoaded_ || model_.HistCount <= 0) return;
    // Dropping a configuration clears its slots in the time-of-day table.
    const FilePath table = names::TodhTab(db_);
    const CountedRead read = ReadFileHead(db_.fs(), table, OpenMode::ReadExclusive, kTimeOfDaySlots);
    if (!read.ok())
        AddAbout(table, "time-of-day-table",
                 WhyUnreadable(read, kTimeOfDaySlots) + ", so a run that drops a configuration stops there",
                 Stops::IfSectionRemoved);
}

void ConsistencyChecker::CheckRoutes() {
    FileSystem& fs = db_.fs();
    const FileMask routes = names::RouteFiles(db_);
    if (!fs.FolderExists(routes.folder)) {
        // The missing folder matters only to a run that removes a section, so a model without
        // sections gets no report. Either way there are no route files to look at.
        if (model_.Sections.Count() > 0)
            Add(Problem{"missing-route-folder", WhereIs(db_, routes.folder),
                        "the route folder beside the database folder is missing, so a run that removes a section "
                        "stops there",
                        Stops::IfSectionRemoved, std::nullopt});
        return;
    }
    // Route files yield their section as an integer, so the section texts are converted once here
    // and compared as numbers. With sections 3 and 5, a route naming 7 is reported.
    std::set<std::int32_t> sectionNumbers;
    for (const std::string& section : model_.Sections) {
        try {
            // The try sits inside the loop so that one text that does not convert leaves the other
            // sections in the set.
            sectionNumbers.insert(StrToInt(section));
        } catch (const Failure&) {
            // A section number that is not a number names no route.
        }
    }
    for (const std::string& name : ListFiles(fs, routes)) {
        const FilePath file = In(routes.folder, name);
        const CountedRead head = ReadFileHead(fs, file, OpenMode::ReadExclusive, kRouteHeadBytes);
        // This test must come before RouteSectionOf, which gets a bare pointer without a length
        // and so cannot notice a head that is too short.
        if (!head.ok()) {
            AddAbout(file, "unreadable", WhyUnreadable(head, kRouteHeadBytes), Stops::IfFileTouched);
            continue;
        }
        const std::int32_t section = RouteSectionOf(head.entries.data());
        if (!sectionNumbers.count(section))
            AddAbout(file, "unknown-section", "names section " + NumberText(section) + ", which does not exist",
                     Stops::Never);
    }
}

}  // namespace vardeck
