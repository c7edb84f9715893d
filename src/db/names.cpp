/*
 * Builds the paths and search masks of the database files from a DatabaseFolder. Text taken from
 * data is either joined into one leaf or passed through Mask, which keeps it apart from the
 * wildcards around it. NumberPartOf goes the other way, from a found name to the text the section
 * builders take.
 */
#include "db/names.h"

namespace vardeck::names {
namespace {

// Only prefix and suffix act as wildcards. A unit code can hold any byte, so it goes in through
// Literal: with "tp", "A*01" and ".*" the mask finds "tpA*01.1" but not "tpAB01.1".
FileMask Mask(FolderPath folder, const char* prefix, const std::string& data, const char* suffix) {
    NamePattern pattern = NamePattern::Glob(prefix);
    pattern.Literal(data).ThenGlob(suffix);
    return FileMask{std::move(folder), std::move(pattern)};
}

}  // namespace

FilePath UnitsDir(const DatabaseFolder& db) { return db.File("units.dir"); }
FilePath StructDir(const DatabaseFolder& db) { return db.File("struct.dir"); }
FilePath HistDir(const DatabaseFolder& db) { return db.File("hist.dir"); }
FilePath DetsDir(const DatabaseFolder& db) { return db.File("dets.dir"); }
FilePath LinksDir(const DatabaseFolder& db) { return db.File("links.dir"); }
FilePath TodhTab(const DatabaseFolder& db) { return db.File("todh.tab"); }

FilePath DetectorFile(const DatabaseFolder& db, const std::string& numberText) {
    return db.File("det0" + numberText + ".dta");
}
FilePath LinkFile(const DatabaseFolder& db, const std::string& numberText) {
    return db.File("link" + numberText + ".dta");
}
FileMask LinkHistoryFiles(const DatabaseFolder& db, const std::string& numberText) {
    return Mask(db.Root(), "lnkh", numberText, ".*");
}
FilePath UnitIntersectionFile(const DatabaseFolder& db, const std::string& code) {
    return db.UnitFile("int0" + code + ".unt");
}
FileMask UnitPhaseFiles(const DatabaseFolder& db, const std::string& code) {
    return Mask(db.Units(), "phs0", code, ".*");
}
FileMask UnitTimePlanFiles(const DatabaseFolder& db, const std::string& code) {
    return Mask(db.Units(), "tp", code, ".*");
}
FilePath SectionMemberFile(const DatabaseFolder& db, const std::string& section) {
    return db.File("scf0" + section + ".cfg");
}
FileMask SectionValueFiles(const DatabaseFolder& db, const std::string& section) {
    return Mask(db.Root(), "scp0", section, ".*");
}
FileMask SectionHistoryFiles(const DatabaseFolder& db, const std::string& section) {
    return Mask(db.Root(), "hst0", section, ".*");
}
FilePath SectionTableFile(const DatabaseFolder& db, const std::string& section) {
    return db.File("todp" + section + ".tab");
}

FileMask AllSectionMemberFiles(const DatabaseFolder& db) { return {db.Root(), NamePattern::Glob("scf*.cfg")}; }
FileMask ConfigurationLists(const DatabaseFolder& db) { return {db.Root(), NamePattern::Glob("cfg*.dta")}; }
FileMask TableFiles(const DatabaseFolder& db) { return {db.Root(), NamePattern::Glob("*.tab")}; }
FileMask RouteFiles(const DatabaseFolder& db) { return {db.Routes(), NamePattern::Glob("div0*.rte")}; }

std::string NumberPartOf(const std::string& foundName) {
    // Without this check substr would throw for a name shorter than four characters.
    if (foundName.size() <= 4) return {};
    // Cuts by position alone: "scf00012.cfg" gives "0012", from which SectionMemberFile rebuilds
    // the same name, while "scf12.cfg" gives "2.cf", which leads to a different file.
    return foundName.substr(4, 4);
}

}  // namespace vardeck::names
