// ListSections and LoadSections: the sections found by "scf*.cfg" and the
// members read from each section's member file.

#include "db/counted_file.h"
#include "db/folder_search.h"
#include "db/loaders.h"
#include "db/names.h"
#include "db/loader_failure_texts.h"

namespace vardeck {
namespace {

// A member file this long or shorter (its count and up to 255 members) is read whole ahead.
constexpr std::size_t kSectionHeadBytes = 1024;

// The members, or no list when the file is missing (silently) or unreadable (with a message).
std::optional<StringList> ReadMembers(FileSystem& fs, FilesAhead& ahead, MessageSink& messages, const FilePath& file,
                                     std::optional<FileIdentity>& source) {
    CountedRead read = ReadCountedFile(fs, ahead, file, 4, /*negativeIsEmpty=*/true);
    source = read.identity;
    if (!read.ok()) {
        if (read.fault != ReadFault::CannotOpen || !read.status.Is(IoCondition::NotFound))
            messages.ShowMessage("rdsects." + DataFileFailureText(read, file));
        return std::nullopt;
    }
    StringList members;
    for (std::size_t i = 0; i < read.count; ++i) members.Add(UnitCodeOf(read.entries.data() + 4 * i));
    return members;
}

}  // namespace

void ListSections(const DatabaseFolder& db, DatabaseModel& model) {
    model.Sections = StringList();
    const FileMask mask = names::AllSectionMemberFiles(db);
    for (const std::string& name : SearchFolder(db.fs(), mask)) model.Sections.Add(names::NumberPartOf(name));
    model.SectionMembers.assign(static_cast<std::size_t>(model.Sections.Count()), std::nullopt);
    model.Sources.sectionFiles.assign(static_cast<std::size_t>(model.Sections.Count()), std::nullopt);
}

void LoadSections(const DatabaseFolder& db, MessageSink& messages, DatabaseModel& model) {
    ListSections(db, model);
    // The member file is named from the number part, so it is the found file
    // only when the found name has the shape "scf0" + four characters + ".cfg".
    std::vector<FilePath> files;
    for (int k = 0; k < model.Sections.Count(); ++k) files.push_back(names::SectionMemberFile(db, model.Sections.Get(k)));
    // Read several at a time, used in turn; most hold a few members.
    const auto ahead = db.fs().OpenAhead(files, OpenMode::ReadExclusive, kSectionHeadBytes);
    for (std::size_t k = 0; k < files.size(); ++k)
        model.SectionMembers[k] = ReadMembers(db.fs(), *ahead, messages, files[k], model.Sources.sectionFiles[k]);
}

}  // namespace vardeck
