// LoadDetectors and LoadLinks: the number directory, then each data file's owner.

#include <functional>
#include <limits>

#include "loader_fixture.h"

namespace vardeck::test {
namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;

using DetectorLinkLoaderTest = LoaderTest;

TEST_F(DetectorLinkLoaderTest, OwnersComeFromTheDataFilesInDirectoryOrder) {
    // Number 7 is listed twice and must give two rows with the same owner, while 3 has no data
    // file and gets "0000". The s suffix keeps the zero bytes in the literal, so the owner of 5 is
    // compared as all four bytes.
    build.dets({7, 3, 5, 7}).detector(7, "0012").detector(5, "12\0\0"s);
    build.links({12345, 9}).link(12345, "0040");
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);

    EXPECT_EQ(model.DetIds, (std::vector<std::int32_t>{7, 3, 5, 7}));
    EXPECT_EQ(model.DetTexts.Items(), (Texts{"0007", "0003", "0005", "0007"}));
    EXPECT_EQ(model.DetOwners.Items(), (Texts{"0012", "0000", "12\0\0"s, "0012"}));
    EXPECT_EQ(model.LinkIds, (std::vector<std::int32_t>{12345, 9}));
    // Numbers are padded to at least four digits, never cut: 9 becomes "0009" and 12345 stays as
    // it is.
    EXPECT_EQ(model.LinkTexts.Items(), (Texts{"12345", "0009"}));
    EXPECT_EQ(model.LinkOwners.Items(), (Texts{"0040", "0000"}));
    EXPECT_TRUE(messages.messages.empty()) << "a missing data file is no failure";
}

TEST_F(DetectorLinkLoaderTest, NumbersBeyondTheSignedRangeNameTheirFilesUnsigned) {
    // The 32 bits of -1 read as unsigned are 4294967295, and those of the smallest signed value
    // are 2147483648. DetIds still holds the signed number; only the text and the file name use
    // the unsigned one. A link's owner starts after four other bytes, a detector's at the first
    // byte.
    build.dets({-1}).file("det04294967295.dta", Text("0077"));
    build.links({std::numeric_limits<std::int32_t>::min()}).file("link2147483648.dta", Text("....0078"));
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);

    EXPECT_EQ(model.DetIds, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(model.DetTexts.Items(), (Texts{"4294967295"}));
    EXPECT_EQ(model.DetOwners.Items(), (Texts{"0077"}));
    EXPECT_EQ(model.LinkTexts.Items(), (Texts{"2147483648"}));
    EXPECT_EQ(model.LinkOwners.Items(), (Texts{"0078"}));
}

// Each data file costs one open: a missing file is found by that open failing.
TEST_F(DetectorLinkLoaderTest, OpensEachDataFileOnceAndNoneForAnEmptyDirectory) {
    build.dets({}).links({});
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);
    // One open for each of the two directory files, and none beyond them.
    EXPECT_EQ(fs.opens, 2);
    EXPECT_TRUE(model.DetIds.empty() && model.DetTexts.Empty() && model.DetOwners.Empty());

    fs.opens = 0;
    build.dets({1, 2, 3}).detector(1, "0012").detector(3, "0013");
    LoadDetectors(db, messages, model);
    // dets.dir and three data files make four opens; the missing file of number 2 counts as well.
    // existenceTests is not reset in between, so its zero covers the first half of the test too.
    EXPECT_EQ(fs.opens, 4);
    EXPECT_EQ(fs.existenceTests, 0);
}

TEST_F(DetectorLinkLoaderTest, ValueCountIsTheByteCountDividedByFourTowardZero) {
    // Only the twelve value bytes are reused, each time behind a different byte count. No count in
    // the loop exceeds 11, so the loads cannot run past the end of the file.
    const Bytes body = NumberListFile({1, 2, 3});  // byte count 12 and three values
    const Bytes values(body.begin() + 4, body.end());
    for (std::int32_t byteCount = -3; byteCount <= 11; ++byteCount) {
        // Counts of -3 to 3 give no values, 7 gives one and 11 gives two. A count of -4 would give
        // -1 values, which is the range check failure tested further down.
        const std::size_t expected = byteCount < 0 ? 0 : static_cast<std::size_t>(byteCount / 4);
        build.file("dets.dir", CountedFile(byteCount, values));
        LoadDetectors(db, messages, model);
        EXPECT_EQ(model.DetIds.size(), expected) << byteCount;
        EXPECT_EQ(model.DetOwners.Count(), static_cast<int>(expected)) << byteCount;
    }
}

TEST_F(DetectorLinkLoaderTest, UnreadableDirectoryStopsTheLoadWithTheFailuresText) {
    struct Loader {
        const char* file;
        std::function<void(const DatabaseFolder&, MessageSink&, DatabaseModel&)> load;
    };
    const Loader loaders[] = {{"dets.dir", LoadDetectors}, {"links.dir", LoadLinks}};
    struct Condition {
        const char* what;
        Bytes content;  // empty: no file
        int openError;
        int readError;
        const char* text;
    };
    const Bytes two = NumberListFile({1, 2});
    // The two-gigabyte count is a positive multiple of four, so it passes as a count and fails
    // only because the file holds a single value. A file of three bytes fails earlier, while the
    // count itself is being read.
    const Condition conditions[] = {
        {"missing", {}, 0, 0, "File not found"},
        {"read-only", two, kDenied, 0, "File access denied"},
        {"device error on open", two, kDeviceError, 0, "I/O error 5"},
        {"too many open files", two, kTooManyFiles, 0, "I/O error 24"},
        {"device error on read", two, 0, kDeviceError, "I/O error 5"},
        {"shorter than its byte count", CountedFile(12, Int32(1)), 0, 0, "Read beyond end of file"},
        {"under four bytes", Bytes{4, 0, 0}, 0, 0, "Read beyond end of file"},
        {"claims two gigabytes", CountedFile(0x7FFFFFFC, Int32(1)), 0, 0, "Read beyond end of file"},
        {"negative value count", CountedFile(-4, Int32(1)), 0, 0, "Range check error"},
    };
    for (const auto& loader : loaders) {
        for (const auto& c : conditions) {
            // Removes the file of the previous condition, so that a condition with empty content
            // really runs without one. The injected errors are cleared for the same reason.
            std::filesystem::remove(Path(loader.file));
            if (!c.content.empty()) build.file(loader.file, c.content);
            fs.openErrors = {};
            fs.readErrors = {};
            if (c.openError) fs.openErrors[loader.file] = c.openError;
            if (c.readError) fs.readErrors[loader.file] = c.readError;
            EXPECT_EQ(FailureOf([&] { loader.load(db, messages, model); }), c.text) << loader.file << ": " << c.what;
        }
    }
    // A directory failure is raised to the caller and not also shown as a message.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(DetectorLinkLoaderTest, DirectoryIsSharedWithOtherProcesses) {
    build.dets({1}).links({2});
    // Both locks are held until the test ends, so the loads run against them. The same kind of
    // lock on a data file makes its open fail, as the test of unreadable data files shows.
    HeldLock detsLock(Path("dets.dir")), linksLock(Path("links.dir"));
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);
    EXPECT_EQ(model.DetTexts.Items(), (Texts{"0001"}));
    EXPECT_EQ(model.LinkTexts.Items(), (Texts{"0002"}));
}

TEST_F(DetectorLinkLoaderTest, FailedLoadLeavesItsListsEmpty) {
    build.dets({1, 2}).links({3}).detector(1, "0012").link(3, "0013");
    // The first load fills the lists, so finding them empty after the failure proves that the old
    // content was dropped and not merely never written.
    LoadDetectors(db, messages, model);
    LoadLinks(db, messages, model);
    std::filesystem::remove(Path("dets.dir"));
    std::filesystem::remove(Path("links.dir"));

    EXPECT_EQ(FailureOf([&] { LoadDetectors(db, messages, model); }), "File not found");
    EXPECT_EQ(FailureOf([&] { LoadLinks(db, messages, model); }), "File not found");
    EXPECT_TRUE(model.DetIds.empty() && model.DetTexts.Empty() && model.DetOwners.Empty());
    EXPECT_TRUE(model.LinkIds.empty() && model.LinkTexts.Empty() && model.LinkOwners.Empty());
}

// A data file that exists but cannot be read shows one message, gets the owner
// "0000", and the loop goes on with the next file.
TEST_F(DetectorLinkLoaderTest, UnreadableDataFileIsReportedAndOwnedByNobody) {
    struct Case {
        const char* what;
        bool detector;  // else a link
        Bytes content;
        bool locked;
        int openError;
        int readError;
        const char* message;
    };
    // An open that fails gives a message naming the file, whether from a lock or a denied access;
    // a failed or short read gives only the error text. A detector file needs four bytes and a
    // link file eight, so three and seven are each one short.
    const Case cases[] = {
        {"held open", true, Text("0055"), true, 0, 0, "Cannot open file det00005.dta"},
        {"access denied", true, Text("0055"), false, kDenied, 0, "Cannot open file det00005.dta"},
        {"read error", true, Text("0055"), false, 0, kDeviceError, "I/O error 5"},
        {"three bytes", true, Text("005"), false, 0, 0, "Read beyond end of file"},
        {"empty", true, {}, false, 0, 0, "Read beyond end of file"},
        {"held open", false, Text("....0055"), true, 0, 0, "Cannot open file link0005.dta"},
        {"access denied", false, Text("....0055"), false, kDenied, 0, "Cannot open file link0005.dta"},
        {"seven bytes", false, Text("....005"), false, 0, 0, "Read beyond end of file"},
    };
    for (const auto& c : cases) {
        const std::string file = c.detector ? "det00005.dta" : "link0005.dta";
        // Numbers 4 and 6 stand around the file under test to show that the loop goes on past it.
        // The other kind has no file for 5, which is silent, so exactly one message is expected.
        build.dets({4, 5, 6}).detector(4, "0044").detector(6, "0066");
        build.links({4, 5, 6}).link(4, "0044").link(6, "0066");
        build.file(file, c.content);
        fs.openErrors = {};
        fs.readErrors = {};
        if (c.openError) fs.openErrors[file] = c.openError;
        if (c.readError) fs.readErrors[file] = c.readError;
        std::optional<HeldLock> lock;
        // The lock is taken after the file is written and held through both loads.
        if (c.locked) lock.emplace(Path(file));
        messages.messages.clear();

        LoadDetectors(db, messages, model);
        LoadLinks(db, messages, model);
        EXPECT_EQ(messages.messages, (Texts{c.message})) << file << ": " << c.what;
        const StringList& owners = c.detector ? model.DetOwners : model.LinkOwners;
        EXPECT_EQ(owners.Items(), (Texts{"0044", "0000", "0066"})) << file << ": " << c.what;
        lock.reset();
        // The file must not reach the next case. The empty det00005.dta, for one, would add its
        // own message to the first link case and break the match on a single text.
        std::filesystem::remove(Path(file));
    }
}

}  // namespace
}  // namespace vardeck::test
