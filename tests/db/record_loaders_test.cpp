// LoadUnits, LoadStruct and LoadHistory.

#include <functional>

#include "db/counted_file.h"
#include "loader_fixture.h"

namespace vardeck::test {
namespace {

using namespace std::string_literals;

using Records = std::vector<Record>;

// Needs at least eight bytes, since copy_n does not check the length. Texts with zero bytes must
// come in as std::string literals, because a plain literal would end at the first zero.
Record RecordOf(const std::string& eightBytes) {
    Record record{};
    std::copy_n(eightBytes.begin(), 8, record.begin());
    return record;
}

using RecordLoaderTest = LoaderTest;

TEST_F(RecordLoaderTest, UnitIsActiveExactlyWhenItsFourthStatusCharacterIsOne) {
    // "1111" and "1000" separate the fourth status character from the others: 0014 is active
    // because its last character is 1, and 0015 is not, although its first one is.
    build.units({{"0012", "0001"}, {"0013", "0000"}, {"0014", "1111"}, {"0015", "1000"}, {"0016", "000A"},
                 {"12\0\0"s, "0001"}});
    LoadUnits(db, model);

    ASSERT_TRUE(model.ActiveUnits);
    EXPECT_EQ(model.ActiveUnits->Items(), (std::vector<std::string>{"0012", "0014", "12\0\0"s}));
    // The code keeps its two zero bytes, so its length is 4 and not the 2 that a C string would
    // give.
    EXPECT_EQ(model.ActiveUnits->Get(2).size(), 4u);
    // The last literal is split because an octal escape takes up to three digits: written as one,
    // the second \0 would swallow two zeros of "0001". The s suffix covers both halves.
    EXPECT_EQ(model.UnitRecords, (Records{RecordOf("00120001"), RecordOf("00130000"), RecordOf("00141111"),
                                          RecordOf("00151000"), RecordOf("0016000A"), RecordOf("12\0\0" "0001"s)}));
}

TEST_F(RecordLoaderTest, StructRecordsAreKeptAsStored) {
    // Holds a duplicate record and bytes outside ASCII, so dropping repeats or converting
    // characters on the way would show.
    build.file("struct.dir", RecordFile({Text("0012abcd"), Text("\xFF\0\x01z\x80\x81\x82\x83"s), Text("0012abcd")}));
    LoadStruct(db, model);
    EXPECT_EQ(model.StructRecords,
              (Records{RecordOf("0012abcd"), RecordOf("\xFF\0\x01z\x80\x81\x82\x83"s), RecordOf("0012abcd")}));
}

// Entries follow the byte count truncated toward zero; what follows the last
// whole record is ignored.
TEST_F(RecordLoaderTest, RecordCountIsTheByteCountDividedByEightTowardZero) {
    const Bytes body = Text("0012000100130001001400010015");  // 28 bytes: three records and a rest
    // Runs from -7, which still truncates to 0 records, to 23, which gives 23 / 8 = 2. The body is
    // longer than any of these counts, so no case fails for lack of bytes.
    for (std::int32_t byteCount = -7; byteCount <= 23; ++byteCount) {
        const std::size_t expected = byteCount < 0 ? 0 : static_cast<std::size_t>(byteCount / 8);
        build.file("units.dir", CountedFile(byteCount, body)).file("struct.dir", CountedFile(byteCount, body));
        LoadUnits(db, model);
        LoadStruct(db, model);
        EXPECT_EQ(model.UnitRecords.size(), expected) << byteCount;
        EXPECT_EQ(model.StructRecords.size(), expected) << byteCount;
        // Each whole record in the body has the status 0001, so the active units must equal the
        // records in number.
        EXPECT_EQ(model.ActiveUnits->Count(), static_cast<int>(expected)) << byteCount;
    }
    // 20 / 8 leaves two records. The four bytes "0014" that the count still covers must not become
    // a third one.
    build.file("units.dir", CountedFile(20, body));
    LoadUnits(db, model);
    EXPECT_EQ(model.UnitRecords, (Records{RecordOf("00120001"), RecordOf("00130001")}));
}

TEST_F(RecordLoaderTest, AnyUnreadableDirectoryFailsWithTheLoadersOwnText) {
    struct Loader {
        const char* file;
        std::function<void(const DatabaseFolder&, DatabaseModel&)> load;
        const char* text;
    };
    // The history loader belongs here as well: a missing hist.dir is accepted, but one that exists
    // and cannot be read fails like the others.
    const Loader loaders[] = {
        {"units.dir", LoadUnits, "Units.dir"},
        {"struct.dir", LoadStruct, "Struct.dir"},
        {"hist.dir", LoadHistory, "rdhist"},
    };
    struct Condition {
        const char* what;
        Bytes content;
        int openError = 0;
        int readError = 0;
        bool locked = false;
    };
    const Bytes record = Text("0012abcd");
    // A byte count of -8 makes -1 records and fails, while the -7 of the test above truncates to 0
    // and loads. The count 0x7FFFFFF8 is a multiple of 8, so it is refused for its size and not
    // for a remainder.
    const Condition conditions[] = {
        {"held open by another process", RecordFile({record}), 0, 0, true},
        {"access denied", RecordFile({record}), kDenied},
        {"read error", RecordFile({record}), 0, kDeviceError},
        {"shorter than its byte count", CountedFile(16, record)},
        {"under four bytes", Bytes{8, 0}},
        {"negative record count", CountedFile(-8, record)},
        {"claims two gigabytes", CountedFile(0x7FFFFFF8, record)},
    };
    for (const auto& loader : loaders) {
        for (const auto& c : conditions) {
            build.file(loader.file, c.content);
            // Faults are stored by file name and would otherwise carry over into the next
            // condition.
            fs.openErrors.clear();
            fs.readErrors.clear();
            if (c.openError) fs.openErrors[loader.file] = c.openError;
            if (c.readError) fs.readErrors[loader.file] = c.readError;
            // Declared inside the loop so that the lock is released before the next condition
            // rewrites the file.
            std::optional<HeldLock> lock;
            if (c.locked) lock.emplace(Path(loader.file));
            EXPECT_EQ(FailureOf([&] { loader.load(db, model); }), loader.text) << loader.file << ": " << c.what;
        }
    }
}

TEST_F(RecordLoaderTest, MissingUnitsOrStructDirectoryFails) {
    EXPECT_EQ(FailureOf([&] { LoadUnits(db, model); }), "Units.dir");
    EXPECT_EQ(FailureOf([&] { LoadStruct(db, model); }), "Struct.dir");
}

TEST_F(RecordLoaderTest, FailedUnitLoadKeepsThePreviousUnits) {
    // The folder is still empty here, so this first load fails on a missing file; the later one
    // fails on a bad count.
    EXPECT_EQ(FailureOf([&] { LoadUnits(db, model); }), "Units.dir");
    EXPECT_FALSE(model.ActiveUnits) << "no list before the first successful load";

    build.units({{"0012", "0001"}, {"0013", "0000"}});
    LoadUnits(db, model);
    // A byte count of -8 gives -1 records, which the loader refuses. The units of the load before
    // must survive, so the model may change only after the read has succeeded.
    build.file("units.dir", CountedFile(-8, {}));
    EXPECT_EQ(FailureOf([&] { LoadUnits(db, model); }), "Units.dir");
    ASSERT_TRUE(model.ActiveUnits);
    EXPECT_EQ(model.ActiveUnits->Items(), (std::vector<std::string>{"0012"}));
    EXPECT_EQ(model.UnitRecords.size(), 2u);
}

TEST_F(RecordLoaderTest, HistoryIsReadAsStoredAndReplacedAtEachLoad) {
    // Each pair sets the first and the fifth byte of a record, and the builder fills the rest with
    // the marker bytes expected below.
    build.history({{0x12, 0x03}, {0x99, 0x10}});
    LoadHistory(db, model);
    EXPECT_EQ(model.HistCount, 2);
    EXPECT_EQ(model.HistRecords, (Records{{0x12, 0xA1, 0xA2, 0xA3, 0x03, 0xB1, 0xB2, 0xB3},
                                          {0x99, 0xA1, 0xA2, 0xA3, 0x10, 0xB1, 0xB2, 0xB3}}));

    // 15 / 8 = 1, so only "01234567" counts. The two records of the first load must be replaced,
    // not added to.
    build.file("hist.dir", CountedFile(15, Text("0123456789abcdefXYZ")));
    LoadHistory(db, model);
    EXPECT_EQ(model.HistCount, 1);
    EXPECT_EQ(model.HistRecords, (Records{RecordOf("01234567")}));
}

TEST_F(RecordLoaderTest, MissingHistoryIsEmptyAndSilent) {
    build.history({{0x12, 0x03}});
    // Fills the model first, so that the empty result below proves that a missing file clears old
    // records.
    LoadHistory(db, model);
    std::filesystem::remove(Path("hist.dir"));

    LoadHistory(db, model);
    EXPECT_EQ(model.HistCount, 0);
    EXPECT_TRUE(model.HistRecords.empty());
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace vardeck::test

namespace vardeck::test {
namespace {

// A count far beyond any real database fails with the loader's text before
// anything is allocated, even when a sparse file of that size backs it.
TEST_F(RecordLoaderTest, ACountFarBeyondAnyRealDatabaseFailsBeforeAllocating) {
    const std::uint64_t count = 0x7ffffff8;
    WriteBytes(Path("units.dir"), Int32(static_cast<std::int32_t>(count)));
    // Extends the file to the size its count claims, so a check against the file's length alone
    // would let it through.
    std::filesystem::resize_file(Path("units.dir"), 4 + count);
    EXPECT_EQ(FailureOf([&] { LoadUnits(db, model); }), "Units.dir");
    // Asks the reader directly, because the loader's text is the same for each fault and would not
    // show which one was raised.
    EXPECT_EQ(ReadCountedFile(fs, db.File("units.dir"), OpenMode::ReadExclusive, 8).fault, ReadFault::TooShort);
}

}  // namespace
}  // namespace vardeck::test
