// The loaders' view of the folder: what they reject, and who owns what.

#include <cerrno>

#include "cli/database_checker.h"
#include "cli/read_fault_text.h"
#include "db/counted_file.h"
#include "db/failure.h"
#include "db/loaders.h"
#include "platform/folder_session.h"
#include "db/message_sink.h"
#include "db/names.h"

namespace vardeck::cli {
namespace {

// The loaders' messages are not kept: CheckOwners and CheckSectionFiles name
// each file that could not be read, with the file.
class IgnoredMessages : public MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

struct OwnedKind {
    const char* noun;
    const char* orphanKind;
    const char* directory;
    FilePath (*dataFile)(const DatabaseFolder&, const std::string& numberText);
    std::size_t ownerOffset;
};

constexpr OwnedKind kDetectors{"detector", "orphan-detector", "dets.dir", names::DetectorFile, 0};
constexpr OwnedKind kLinks{"link", "orphan-link", "links.dir", names::LinkFile, 4};

}  // namespace

bool DatabaseChecker::Load(const FilePath& file, Stops stops, const std::function<void()>& loader) {
    try {
        loader();
        return true;
    } catch (const Failure& failure) {
        AddAbout(file, "unreadable", std::string("is rejected by the loader: ") + failure.what(), stops);
        return false;
    }
}

void DatabaseChecker::CheckLoading() {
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

void DatabaseChecker::CheckOwners() {
    StringList unitCodes;
    for (const Record& record : model_.UnitRecords) unitCodes.Add(UnitCodeOf(record.data()));
    const FoldedTextSet listedUnits(unitCodes);

    auto checkOwned = [&](const OwnedKind& kind, const StringList& texts, const StringList& owners) {
        for (int i = 0; i < texts.Count(); ++i) {
            const std::string& number = texts.Get(i);
            const std::string& owner = owners.Get(i);
            const FilePath file = kind.dataFile(db_, number);
            // The loader records "0000" for a data file it could not read; find out which.
            if (owner == "0000") {
                const CountedRead read = ReadFileHead(db_.fs(), file, OpenMode::ReadExclusive, kind.ownerOffset + 4);
                if (read.fault == ReadFault::CannotOpen && read.error == ENOENT) {
                    AddAbout(file, "missing-data-file",
                             std::string(kind.noun) + " " + number + " is listed in " + kind.directory +
                                 " but its data file is missing",
                             Stops::Never);
                    continue;
                }
                if (!read.ok()) {
                    // A file that cannot be opened cannot be copied into the backup either.
                    const bool copyFails = read.fault != ReadFault::TooShort;
                    AddAbout(file, "unreadable", ReadFaultText(read, kind.ownerOffset + 4),
                             copyFails ? Stops::IfFileTouched : Stops::Never);
                    continue;
                }
            }
            if (unitsLoaded_ && !listedUnits.Contains(owner))
                AddAbout(file, kind.orphanKind,
                         std::string(kind.noun) + " " + number + " belongs to unit " + owner +
                             ", which units.dir does not list",
                         Stops::Never);
        }
    };
    if (detectorsLoaded_) checkOwned(kDetectors, model_.DetTexts, model_.DetOwners);
    if (linksLoaded_) checkOwned(kLinks, model_.LinkTexts, model_.LinkOwners);
}

}  // namespace vardeck::cli
