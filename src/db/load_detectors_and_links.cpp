// LoadDetectors and LoadLinks: a number directory, then one small data file per
// number that names the owning unit.

#include <algorithm>
#include <new>

#include "db/counted_file.h"
#include "db/failure.h"
#include "db/formats.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/numbers.h"
#include "db/loader_failure_texts.h"

namespace vardeck {
namespace {

constexpr std::size_t kUsualFileBytes = 64;

struct OwnedLists {
    std::vector<std::int32_t>& ids;
    StringList& texts;
    StringList& owners;
    std::optional<FileIdentity>& directorySource;
    std::vector<std::optional<FileIdentity>>& fileSources;
};

std::vector<std::int32_t> ReadNumberDirectory(FileSystem& fs, const FilePath& file,
                                              std::optional<FileIdentity>& source) {
    CountedRead read;
    try {
        // Shared with the control system, which may hold it open for writing.
        read = ReadCountedFile(fs, file, OpenMode::ReadWriteShared, sizeof(std::int32_t));
    } catch (const std::bad_alloc&) {
        throw Failure("Range check error");
    }
    source = read.identity;
    if (!read.ok()) throw Failure(DirectoryReadFailureText(read));
    std::vector<std::int32_t> numbers(read.count);
    for (std::size_t i = 0; i < read.count; ++i) numbers[i] = ReadInt32(read.entries.data() + 4 * i);
    return numbers;
}

// One open and one read: a missing file is no failure and shows nothing.
UnitCode ReadOwner(FileSystem& fs, FilesAhead& ahead, MessageSink& messages, const FilePath& file,
                   const OwnedTable& table, std::optional<FileIdentity>& source) {
    CountedRead read = ReadFileHead(fs, ahead, file, table.HeadBytes());
    source = read.identity;
    if (read.ok()) return UnitCodeOf(read.entries.data() + table.ownerOffset);
    if (read.fault != ReadFault::CannotOpen || !read.status.Is(IoCondition::NotFound)) messages.ShowMessage(DataFileFailureText(read, file));
    return UnitCode(kNoOwner);
}

void LoadOwned(const DatabaseFolder& db, MessageSink& messages, const OwnedTable& kind, OwnedLists lists) {
    // Cleared before anything is read, so a failure leaves the three lists empty together.
    lists.texts = StringList();
    lists.owners = StringList();
    lists.ids.clear();
    lists.fileSources.clear();
    lists.ids = ReadNumberDirectory(db.fs(), kind.directory(db), lists.directorySource);
    lists.fileSources.resize(lists.ids.size());
    std::vector<std::string> texts;
    std::vector<FilePath> files;
    for (std::int32_t id : lists.ids) {
        texts.push_back(NumberText(id));
        files.push_back(kind.dataFile(db, texts.back()));
    }
    // Tens of thousands of small files: read several at a time, used in turn,
    // each whole where it is as small as usual (a file read whole ahead needs
    // no second look at its turn).
    const auto ahead = db.fs().OpenAhead(files, OpenMode::ReadExclusive, std::max(kind.HeadBytes(), kUsualFileBytes));
    for (std::size_t i = 0; i < files.size(); ++i) {
        lists.owners.Add(ReadOwner(db.fs(), *ahead, messages, files[i], kind, lists.fileSources[i]));
        lists.texts.Add(std::move(texts[i]));
    }
}

}  // namespace

void LoadDetectors(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model) {
    LoadOwned(db, messages, kDetectorTable, {model.DetIds, model.DetTexts, model.DetOwners, model.Sources.detsDir, model.Sources.detFiles});
}

void LoadLinks(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model) {
    LoadOwned(db, messages, kLinkTable, {model.LinkIds, model.LinkTexts, model.LinkOwners, model.Sources.linksDir, model.Sources.linkFiles});
}

}  // namespace vardeck
