/*
 * Runs the listing and deleting helpers against a real scratch folder. A test lays out files with
 * the builder, calls a helper with a mask or a single path, and then reads the outcome back
 * through ListFiles or Exists. Near-miss names sit beside the matching ones, so a mask that takes
 * too much fails as surely as one that takes too little.
 */
#include <algorithm>

#include "db/names.h"
#include "files/list_helpers.h"
#include "files_fixture.h"
#include "support/listing.h"

namespace vardeck::test {
namespace {

using FileSearchTest = FilesTest;

// Sorting a copy of the items keeps the comparisons independent of the order in which the folder
// is listed.
std::vector<std::string> Sorted(const StringList& list) {
    std::vector<std::string> names = list.Items();
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileSearchTest, ListsOnlyOrdinaryFilesByBareName) {
    build.file("scf00012.cfg", {1}).file(".scf00013.cfg", {1}).file("scf00014.cfg/inner", {1});
    build.file("SCF00015.CFG", {1}).file("scf00016.dta", {1});
    // Being read-only must not keep a file out of the list. The dot name and the folder
    // scf00014.cfg are left out, while upper case still matches.
    std::filesystem::permissions(data() / "SCF00015.CFG", std::filesystem::perms::owner_read);

    EXPECT_EQ(Sorted(ListFiles(fs, names::AllSectionMemberFiles(db))),
              (std::vector<std::string>{"SCF00015.CFG", "scf00012.cfg"}));
}

TEST_F(FileSearchTest, TheBackupFolderListsItsFilesButNotItsSubFolder) {
    build.file("restore/units.dir", {1}).file("restore/units/int00012.unt", {1});
    EXPECT_EQ(ListFiles(fs, FileMask{backup.Folder(), NamePattern::Glob("*")}), StringList{"units.dir"});
}

TEST_F(FileSearchTest, FindingNothingGivesAnEmptyList) {
    build.file("cfg00001.dta", {1});
    EXPECT_TRUE(ListFiles(fs, names::TableFiles(db)).Empty());
    // A folder that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(ListFiles(fs, FileMask{db.Root().Sub("nowhere"), NamePattern::Glob("*")}).Empty());
}

TEST_F(FileSearchTest, DeleteOneOfAMissingFileDoesNothing) {
    build.file("det00012.dta", {1});
    DeleteOne(fs, db.File("det00013.dta"));
    // The same name in the units folder is a different file, so the copy in the data folder has to
    // survive this call.
    DeleteOne(fs, db.UnitFile("det00012.dta"));
    EXPECT_TRUE(Exists(data() / "det00012.dta"));
}

TEST_F(FileSearchTest, DeleteMatchingPassesOverAFileItCannotDelete) {
    build.file("lnkh0012.001", {1}).file("lnkh0012.002", {2}).file("lnkh0012.003", {3}).file("lnkh00123.001", {4});
    const std::vector<std::string> order = test::Listed(fs, db.Root(), NamePattern::Glob("lnkh0012.*"));
    ASSERT_EQ(order.size(), 3u);
    // The middle entry of the listing is locked, so there is a deletable file on either side of
    // it. Stopping at the locked one would leave a second lnkh0012 file behind.
    HeldLock lock(data() / order[1]);

    DeleteMatching(fs, names::LinkHistoryFiles(db, "0012"));
    EXPECT_EQ(Sorted(ListFiles(fs, FileMask{db.Root(), NamePattern::Glob("*")})),
              Sorted(StringList{"lnkh00123.001", order[1]}));
}

TEST_F(FileSearchTest, DeleteUnitFilesDeletesOnlyInTheUnitsFolder) {
    build.file("units/phs00012.001", {1}).file("units/PHS00012.002", {2}).file("units/phs00013.001", {3});
    build.file("phs00012.001", {4}).file("units/phs0*.001", {5}).file("units/phs0ab12.001", {6});

    DeleteUnitFiles(fs, names::UnitPhaseFiles(db, "0012"));
    // A code is literal text: "*" in it matches only itself.
    DeleteUnitFiles(fs, names::UnitPhaseFiles(db, "*"));

    // phs00013.001 is the witness for the literal "*": as a wildcard it would have taken this file
    // too. PHS00012.002 is gone because case is ignored.
    EXPECT_EQ(Sorted(ListFiles(fs, FileMask{db.Units(), NamePattern::Glob("*")})),
              (std::vector<std::string>{"phs00013.001", "phs0ab12.001"}));
    EXPECT_TRUE(Exists(data() / "phs00012.001"));
}

}  // namespace
}  // namespace vardeck::test
