// The loaders' view of the folder: what they reject, and who owns what.

#include "inspect/consistency_checker.h"
#include "inspect/why_unreadable.h"
#include "db/counted_file.h"
#include "db/failure.h"
#include "db/formats.h"
#include "db/loaders.h"
#include "platform/folder_session.h"
#include "db/message_sink.h"
#include "db/names.h"

namespace vardeck {
namespace {

// The loaders' messages are not kept: CheckOwners and CheckSectionFiles name
// each file that could not be read, with the file.
class IgnoredMessages : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

struct OwnedKind {
    const OwnedTable& table;
    const char* orphanKind;
    const char* directory;  // as the problem texts name it
};

constexpr OwnedKind kDetectors{kDetectorTable, "orphan-detector", "dets.dir"};
constexpr OwnedKind kLinks{kLinkTable, "orphan-link", "links.dir"};

}  // namespace

bool ConsistencyChecker::Load(const FilePath& file, Stops stops, const std::function<void()>& loader) {
    try {
        loader();
        return true;
    } catch (const Failure& failure) {
        AddAbout(file, "unreadable", std::string("is rejected by the loader: ") + failure.what(), stops);
        return false;
    }
}

void ConsistencyChecker::CheckLoading() {
    const FolderSession session(db_.fs());
    IgnoredMessages ignored;
    // A failed load stops a delete before it touches anything; only the history
    // is read half-way through a run.
    unitsLoaded_ = Load(names::UnitsDir(db_), Stops::Never, [&] { LoadUnits(db_, model_); });
    detectorsLoaded_ = Load(names::DetsDir(db_), Stops::Never, [&] { LoadDetectors(db_, ignored, model_); });
    linksLoaded_ = Load(names::LinksDir(db_), Stops::Never, [&] { LoadLinks(db_, ignored, model_); });
    LoadSections(db_, ignored, model_);
    Load(names::StructDir(db_), Stops::Never, [&] { LoadStruct(db_, model_); });
    historyLoaded_ = Load(names::HistDir(db_), Stops::IfFileTouched, [&] { LoadHistory(db_, model_); });
}

void ConsistencyChecker::CheckOwners() {
    StringList unitCodes;
    for (const Record& record : model_.UnitRecords) unitCodes.Add(UnitCodeOf(record.data()));
    const FoldedTextSet listedUnits(unitCodes);

    auto checkOwned = [&](const OwnedKind& kind, const StringList& texts, const StringList& owners) {
        for (int i = 0; i < texts.Count(); ++i) {
            const std::string& number = texts.Get(i);
            const std::string& owner = owners.Get(i);
            const FilePath file = kind.table.dataFile(db_, number);
            // The loader records kNoOwner for a data file it could not read; find out which.
            if (owner == kNoOwner) {
                const CountedRead read = ReadFileHead(db_.fs(), file, OpenMode::ReadExclusive, kind.table.HeadBytes());
                if (read.fault == ReadFault::CannotOpen && read.status.Is(IoCondition::NotFound)) {
                    AddAbout(file, "missing-data-file",
                             std::string(kind.table.noun) + " " + number + " is listed in " + kind.directory +
                                 " but its data file is missing",
                             Stops::Never);
                    continue;
                }
                if (!read.ok()) {
                    // A file that cannot be opened cannot be copied into the backup either.
                    const bool copyFails = read.fault != ReadFault::TooShort;
                    AddAbout(file, "unreadable", WhyUnreadable(read, kind.table.HeadBytes()),
                             copyFails ? Stops::IfFileTouched : Stops::Never);
                    continue;
                }
            }
            if (unitsLoaded_ && !listedUnits.Contains(owner))
                AddAbout(file, kind.orphanKind,
                         std::string(kind.table.noun) + " " + number + " belongs to unit " + owner +
                             ", which units.dir does not list",
                         Stops::Never);
        }
    };
    if (detectorsLoaded_) checkOwned(kDetectors, model_.DetTexts, model_.DetOwners);
    if (linksLoaded_) checkOwned(kLinks, model_.LinkTexts, model_.LinkOwners);
}

}  // namespace vardeck
