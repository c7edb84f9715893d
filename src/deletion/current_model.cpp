/*
 * Compares the folder with what was recorded at load time and throws StaleModel at the first
 * difference. EnsureModelIsCurrent checks the four directory files, then the section search, then
 * the files of the sections, detectors and links. Nothing is written on the way, so a refusal
 * leaves the folder as it was.
 */
#include "deletion/current_model.h"

#include "db/failure.h"
#include "db/folder_search.h"
#include "db/names.h"

namespace vardeck {

// The base class gets the message with the advice to load again; changed() returns it without that
// advice.
StaleModel::StaleModel(const std::string& changed) : Refusal(changed + kLoadAgain), changed_(changed) {}

namespace {

[[noreturn]] void Changed(const std::string& what) {
    throw StaleModel("The database has changed since it was loaded (" + what + ")");
}

void ExpectSame(FileSystem& fs, const FilePath& file, const std::optional<FileIdentity>& loaded) {
    std::optional<FileIdentity> now;
    // Both sides are optional, so a file that appeared or vanished differs as well. An identity
    // that cannot be read counts as a change.
    if (!fs.Identify(file, &now).ok() || now != loaded) Changed(file.Display());
}

// Pairs by position: loaded[i] belongs to texts.Get(i), and fileOf turns that text into its path.
template <typename Names>
void ExpectSameFiles(FileSystem& fs, const StringList& texts, const std::vector<std::optional<FileIdentity>>& loaded,
                     Names fileOf) {
    // A list the load left unfinished has nothing recorded to compare.
    if (loaded.size() != static_cast<std::size_t>(texts.Count())) return;
    std::vector<FilePath> files;
    files.reserve(loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) files.push_back(fileOf(texts.Get(static_cast<int>(i))));
    const std::vector<Identified> now = fs.IdentifyAll(files);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        if (!now[i].status.ok() || now[i].identity != loaded[i]) Changed(files[i].Display());
}

void ExpectSameSections(FileSystem& fs, const DatabaseFolder& db, const StringList& sections) {
    const FileMask mask = names::AllSectionMemberFiles(db);
    const std::vector<std::string> found = SearchFolder(fs, mask);
    const std::size_t known = static_cast<std::size_t>(sections.Count());
    // Runs to the longer list, so extra and missing files both stop it. Loaded 01, 02 against
    // found 01, 03 names the found file; against 01 alone it names the member file of 02.
    for (std::size_t i = 0; i < found.size() || i < known; ++i) {
        if (i < found.size() && i < known && names::NumberPartOf(found[i]) == sections.Get(static_cast<int>(i)))
            continue;
        Changed(i < found.size() ? found[i] : names::SectionMemberFile(db, sections.Get(static_cast<int>(i))).Display());
    }
}

}  // namespace

void EnsureModelIsCurrent(const Workspace& ws) {
    const SourceFiles& loaded = ws.model.Sources;
    if (!loaded.recorded) return;
    FileSystem& fs = ws.fs();
    const DatabaseFolder& db = ws.database;
    ExpectSame(fs, names::UnitsDir(db), loaded.unitsDir);
    ExpectSame(fs, names::DetsDir(db), loaded.detsDir);
    ExpectSame(fs, names::LinksDir(db), loaded.linksDir);
    ExpectSame(fs, names::StructDir(db), loaded.structDir);
    // Catches a section added since the load, which the identity checks below would miss because
    // they visit only known sections.
    ExpectSameSections(fs, db, ws.model.Sections);
    ExpectSameFiles(fs, ws.model.Sections, loaded.sectionFiles,
                    [&](const std::string& s) { return names::SectionMemberFile(db, s); });
    ExpectSameFiles(fs, ws.model.DetTexts, loaded.detFiles,
                    [&](const std::string& d) { return names::DetectorFile(db, d); });
    ExpectSameFiles(fs, ws.model.LinkTexts, loaded.linkFiles,
                    [&](const std::string& l) { return names::LinkFile(db, l); });
}

}  // namespace vardeck
