/*
 * Checks how number lists, code lists and fixed-size blocks are read from and written to real
 * files, byte for byte. A list file is a byte count followed by four-byte entries, while a block
 * is raw bytes whose length the caller sets. Failures are compared by their exact text, and after
 * a failed save the file must hold its earlier bytes. Most tests write a file with the builder,
 * call one helper, and compare either the list it gave or the bytes on disk.
 */
#include <optional>
#include <vector>

#include "files/list_helpers.h"
#include "files_fixture.h"

namespace vardeck::test {
namespace {

using ListFilesTest = FilesTest;

TEST_F(ListFilesTest, LoadTakesWholeEntriesOfTheByteCountOrFails) {
    struct Case {
        const char* what;
        Bytes file;
        std::optional<StringList> loaded;  // nullopt: "ldList"
    };
    // The count is in bytes, four to an entry, and a remainder is dropped: 10 gives 10 / 4 = 2
    // entries even though the last two bytes are not there. A count of 12 asks for three entries
    // where the file holds two, so the load fails instead of giving a shorter list.
    const Case cases[] = {
        {"zero count", CountedFile(0, {}), StringList{}},
        {"values as unsigned texts", NumberListFile({7, 12345, -1}), StringList{"0007", "12345", "4294967295"}},
        {"bytes after the counted entries", CountedFile(4, Concat({Int32(3), Int32(9)})), StringList{"0003"}},
        {"count 10 without its two extra bytes", CountedFile(10, Concat({Int32(1), Int32(2)})),
         StringList{"0001", "0002"}},
        {"count promising more than the file holds", CountedFile(12, Concat({Int32(1), Int32(2)})), std::nullopt},
        {"negative count", CountedFile(-4, Int32(1)), std::nullopt},
        {"shorter than its count field", Bytes{8, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build.file("cfg00001.dta", c.file);
        if (c.loaded) {
            EXPECT_EQ(LoadNumberList(fs, db.File("cfg00001.dta")), *c.loaded);
        } else {
            EXPECT_EQ(FailureText([&] { LoadNumberList(fs, db.File("cfg00001.dta")); }), "ldList");
        }
    }
    // A missing file raises the same text as a malformed one, so a caller cannot tell them apart
    // by it.
    EXPECT_EQ(FailureText([&] { LoadNumberList(fs, db.File("cfg00099.dta")); }), "ldList");
}

TEST_F(ListFilesTest, LoadAndSaveRewriteTheSameBytesForEverySignedValue) {
    const Bytes original = NumberListFile({0, 1, 12, 99999, 2147483647});
    build.file("scp00012.001", original);
    StringList loaded = LoadNumberList(fs, db.File("scp00012.001"));
    // Texts are padded to at least four digits, and longer numbers keep all of theirs: 12 becomes
    // "0012", 99999 stays as it is.
    EXPECT_EQ(loaded, (StringList{"0000", "0001", "0012", "99999", "2147483647"}));

    // The file is emptied first, so the match below can come only from what the save wrote.
    build.file("scp00012.001", Bytes{});
    SaveNumberList(fs, db.File("scp00012.001"), loaded);
    EXPECT_EQ(ReadBytes(data() / "scp00012.001"), original);
}

TEST_F(ListFilesTest, SaveWritesNumbersSigned) {
    // A leading blank and a plus sign are accepted, and the last text is the lowest value a signed
    // 32-bit entry can hold.
    SaveNumberList(fs, db.File("cfg00001.dta"), StringList{" 12", "-1", "+7", "-2147483648"});
    EXPECT_EQ(ReadBytes(data() / "cfg00001.dta"), NumberListFile({12, -1, 7, INT32_MIN}));
}

TEST_F(ListFilesTest, AnEntryThatDoesNotConvertLeavesTheFileAsItWas) {
    struct Case {
        StringList numbers;
        const char* failure;
    };
    const Case cases[] = {
        {StringList{"0001", "12a", "0003"}, "'12a' is not a valid integer value"},
        // A stored value with the top bit set loads as a text that does not convert back.
        {StringList{"0001", "4294967295"}, "'4294967295' is not a valid integer value"},
        {StringList{""}, "'' is not a valid integer value"},
    };
    // The count of 6 covers one number and two of the three letters. Loading and saving this list
    // would not give the same bytes back, so only an untouched file compares equal.
    const Bytes before = CountedFile(6, Concat({Int32(5), Text("xyz")}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        build.file("cfg00001.dta", before);
        EXPECT_EQ(FailureText([&] { SaveNumberList(fs, db.File("cfg00001.dta"), c.numbers); }), c.failure);
        EXPECT_EQ(ReadBytes(data() / "cfg00001.dta"), before);

        // With no file there to begin with, the failed save must not leave a new one.
        EXPECT_NE(FailureText([&] { SaveNumberList(fs, db.File("cfg00002.dta"), c.numbers); }), "");
        EXPECT_FALSE(Exists(data() / "cfg00002.dta"));
    }
}

TEST_F(ListFilesTest, CodesAreWrittenAsTheirFirstFourCharacters) {
    // The explicit length keeps the two zero bytes; built from the literal alone, the string would
    // end after "12".
    const std::string zeros("12\0\0", 4);
    SaveCodeList(fs, db.File("scf00012.cfg"), StringList{"0012", zeros, "ABCDE", "7"});
    // A code shorter than four characters is padded with zero bytes.
    EXPECT_EQ(ReadBytes(data() / "scf00012.cfg"), CodeListFile({"0012", zeros, "ABCD", std::string("7\0\0\0", 4)}));
}

TEST_F(ListFilesTest, AnEmptyListDeletesItsFileInsteadOfWritingIt) {
    using Save = void (*)(FileSystem&, const FilePath&, const StringList&, CopiedFiles*);
    // A call through a function pointer gets no default arguments, so the last parameter is passed
    // as nullptr below.
    for (Save save : {&SaveCodeList, &SaveNumberList}) {
        build.file("scf00012.cfg", CodeListFile({"0012"}));
        save(fs, db.File("scf00012.cfg"), StringList{}, nullptr);
        // There is no such file here: saving an empty list over nothing is not an error.
        save(fs, db.File("scf00099.cfg"), StringList{}, nullptr);
        EXPECT_TRUE(Snapshot(data()).empty());
    }
}

TEST_F(ListFilesTest, ReadBlockTakesTheFirstBytesOrFails) {
    Bytes hundred(100);
    // Each byte holds its own index, so a read from the wrong offset would show.
    for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<std::uint8_t>(i);
    build.file("div00001.rte", hundred).file("div00002.rte", Bytes(23, 0x52)).file("div00003.rte", Bytes(24, 0x53));

    // The size of the block sets how many bytes are read: a file of exactly 24 is enough, and one
    // of 23 fails.
    Bytes block(24);
    ReadBlock(fs, db.File("div00001.rte"), block);
    EXPECT_EQ(block, Bytes(hundred.begin(), hundred.begin() + 24));
    ReadBlock(fs, db.File("div00003.rte"), block);
    EXPECT_EQ(block, Bytes(24, 0x53));
    EXPECT_EQ(FailureText([&] { ReadBlock(fs, db.File("div00002.rte"), block); }), "rdtab");
    EXPECT_EQ(FailureText([&] { ReadBlock(fs, db.File("div00009.rte"), block); }), "rdtab");
}

TEST_F(ListFilesTest, WriteBlockLeavesExactlyTheBlock) {
    // The old file is 28 bytes longer than the block, so a write that did not shorten it would
    // leave a tail of 0x33.
    build.todh(Bytes(700, 0x33));
    const Bytes slots(672, 0x05);
    WriteBlock(fs, db.File("todh.tab"), slots);
    EXPECT_EQ(ReadBytes(data() / "todh.tab"), slots);
}

// A file that another process holds open can be neither read nor replaced,
// and a failed replacement leaves it whole.
TEST_F(ListFilesTest, AFileHeldByAnotherProcessFailsWithTheFixedTexts) {
    const Bytes before = NumberListFile({1, 2});
    build.file("cfg00001.dta", before);
    const FilePath file = db.File("cfg00001.dta");
    Bytes block(4);
    {
        // On Windows the hold keeps the test's own reads out too: the file is read once it ends.
        HeldLock lock(data() / "cfg00001.dta");
        EXPECT_EQ(FailureText([&] { LoadNumberList(fs, file); }), "ldList");
        EXPECT_EQ(FailureText([&] { ReadBlock(fs, file, block); }), "rdtab");
        EXPECT_EQ(FailureText([&] { SaveNumberList(fs, file, StringList{"3"}); }), "SavList");
        EXPECT_EQ(FailureText([&] { SaveCodeList(fs, file, StringList{"0012"}); }), "SavList");
        EXPECT_EQ(FailureText([&] { WriteBlock(fs, file, block); }), "wrttab");
    }
    EXPECT_EQ(ReadBytes(data() / "cfg00001.dta"), before);
}

}  // namespace
}  // namespace vardeck::test
