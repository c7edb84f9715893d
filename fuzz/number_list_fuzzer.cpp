// The input is several files (fuzz_input.h): part 0 is dets.dir and links.dir,
// part i the detector and the link data file of the (i-1)-th number in it. A
// list that loads is also saved again, which must give back its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "db/loaders.h"
#include "files/list_helpers.h"
#include "fuzz_input.h"

namespace {

using namespace vardeck;
using namespace vardeck::fuzz;

// The numbers of a number list file, or none when its byte count is missing,
// negative, or promises more than the file holds.
std::optional<std::vector<std::int32_t>> NumbersIn(const Bytes& file) {
    // Rounding is toward zero, so a byte count of -4 gives -1 and is refused, while -3 gives 0 and
    // stands for an empty list. A count of 10 gives two numbers.
    const auto byteCount = Int32At(file, 0);
    if (!byteCount || *byteCount / 4 < 0) return std::nullopt;
    const auto count = static_cast<std::size_t>(*byteCount / 4);
    // The header read above has already used four bytes, so the subtraction cannot wrap. Bytes
    // after the last counted number are allowed and ignored. This test also lets the loop below
    // dereference each Int32At result without checking it.
    if (file.size() - 4 < count * 4) return std::nullopt;
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(*Int32At(file, 4 + 4 * i));
    return numbers;
}

// The text a directory that cannot be loaded fails with.
std::string DirectoryFailure(const FilePart& directory) {
    // The order of the tests decides which text wins: a read-only directory is reported as denied
    // even when its bytes are broken too. What falls through to the last line either has no
    // complete byte count or promises too much, such as a count of 8 with only four bytes after
    // it.
    if (!directory.state) return "File not found";
    if (*directory.state == MemoryFileState::ReadOnly) return "File access denied";
    const auto byteCount = Int32At(directory.bytes, 0);
    if (byteCount && *byteCount / 4 < 0) return "Range check error";
    return "Read beyond end of file";
}

// dets.dir with the detector data files, or links.dir with the link data files.
struct NumberDirectory {
    const char* name;
    // The file name is this prefix, the id text and ".dta", so id 7 belongs to det00007.dta or
    // link0007.dta.
    const char* dataPrefix;
    // Where the four owner bytes start in a data file. A link file therefore needs at least 8
    // bytes to yield an owner, a detector file only 4.
    std::size_t ownerOffset;
    void (*load)(const DatabaseFolder&, MessageSink&, DatabaseModel&);
    // Pointers to members let one CheckLoad examine either loader: it reaches the lists of
    // whichever model it has just filled through them.
    std::vector<std::int32_t> DatabaseModel::*ids;
    StringList DatabaseModel::*texts;
    StringList DatabaseModel::*owners;
};

const NumberDirectory kDetectors{"dets.dir", "det0", 0, LoadDetectors, &DatabaseModel::DetIds, &DatabaseModel::DetTexts,
                                 &DatabaseModel::DetOwners};
const NumberDirectory kLinks{"links.dir", "link", 4, LoadLinks, &DatabaseModel::LinkIds, &DatabaseModel::LinkTexts,
                             &DatabaseModel::LinkOwners};

void CheckLoad(const NumberDirectory& kind, MemoryFileSystem& fs, const DatabaseFolder& db, const FilePart& directory) {
    // The model starts with stale texts and owners, so a loader that appended to them, or failed
    // before clearing them, would be caught below.
    DatabaseModel model;
    (model.*kind.texts).Add("left over");
    (model.*kind.owners).Add("left over");
    CollectingSink sink;
    const auto failure = FailureOf([&] { kind.load(db, sink, model); });
    // Tested before the outcome is looked at, so it covers failed loads as well as successful
    // ones.
    Require(fs.OpenFiles() == 0, "the loader closes every file it opened");

    const auto numbers = directory.state ? NumbersIn(directory.bytes) : std::nullopt;
    // Numbers exist only when the directory has a state, so the dereference on the right is
    // reached only with one present. A Locked directory is expected to load here and a ReadOnly
    // one to fail; CheckRoundTrip expects the reverse of LoadNumberList.
    if (!numbers || *directory.state == MemoryFileState::ReadOnly) {
        Require(failure == DirectoryFailure(directory), "a directory that cannot be loaded fails with its text");
        Require((model.*kind.texts).Empty() && (model.*kind.owners).Empty(),
                "a failed load leaves the texts and owners it replaced empty");
        Require(sink.messages.empty(), "a directory that cannot be loaded shows no message");
        return;
    }
    Require(!failure, "a directory that holds its numbers loads");
    Require(model.*kind.ids == *numbers, "the ids are the stored numbers, in file order");
    Require((model.*kind.texts).Count() == static_cast<int>(numbers->size()) &&
                (model.*kind.owners).Count() == static_cast<int>(numbers->size()),
            "ids, texts and owners have equal lengths");

    std::vector<std::string> expectedMessages;
    for (std::size_t i = 0; i < numbers->size(); ++i) {
        // The format is unsigned, so an id of -1 becomes "4294967295" and its data file is looked
        // for under that long name.
        const std::string text = NumberTextOf((*numbers)[i]);
        Require((model.*kind.texts).Get(static_cast<int>(i)) == text, "each text is the \"%4.4u\" of its id");

        const std::string dataName = kind.dataPrefix + text + ".dta";
        // Looked up by name instead of by input part, because an id may occur twice in the
        // directory. Both rows then share the one file stored last, and an unreadable one is
        // reported once for each row.
        const MemoryFileSystem::File* data = fs.Find(db.File(dataName));
        std::string owner = "0000";
        // A locked file is reported as such whatever its size. A missing file adds no message and
        // keeps "0000"; a link file of 6 bytes is too short for offset 4 and adds the read error.
        if (data && data->state == MemoryFileState::Locked)
            expectedMessages.push_back("Cannot open file " + dataName);
        else if (data && data->bytes.size() < kind.ownerOffset + 4)
            expectedMessages.push_back("Read beyond end of file");
        else if (data)
            owner = CodeAt(data->bytes, kind.ownerOffset);
        Require((model.*kind.owners).Get(static_cast<int>(i)) == owner,
                "each owner is the four bytes of its data file, or \"0000\" when the file is missing or unreadable");
    }
    Require(sink.messages == expectedMessages, "one message for each data file that exists but cannot be read");
}

// LoadNumberList of the directory, then SaveNumberList of what it gave.
void CheckRoundTrip(MemoryFileSystem& fs, const DatabaseFolder& db, const FilePart& list) {
    const auto numbers = list.state ? NumbersIn(list.bytes) : std::nullopt;
    const bool readable = numbers && *list.state != MemoryFileState::Locked;
    StringList texts;
    const auto loadFailure = FailureOf([&] { texts = LoadNumberList(fs, db.File("dets.dir")); });
    Require(fs.OpenFiles() == 0, "LoadNumberList closes the file");
    if (!readable) {
        Require(loadFailure == "ldList", "a list that cannot be read fails with \"ldList\"");
        return;
    }
    Require(!loadFailure, "a list that holds its numbers loads");
    std::vector<std::string> expectedTexts;
    for (auto number : *numbers) expectedTexts.push_back(NumberTextOf(number));
    Require(texts.Items() == expectedTexts, "LoadNumberList gives the \"%4.4u\" texts in file order");

    const FilePath saved = In(FolderPath{std::filesystem::path("/fuzz/saved"), {}}, "numbers.lst");
    const Bytes before{'o', 'l', 'd'};
    // The old content tells the three outcomes apart: the file is gone after an empty list,
    // unchanged after a failed conversion, and replaced after a successful save.
    fs.Put(saved.folder, saved.leaf, before);
    const auto saveFailure = FailureOf([&] { SaveNumberList(fs, saved, texts); });
    const MemoryFileSystem::File* after = fs.Find(saved);
    std::vector<std::string> entries;
    // The expected entries are cut from the input bytes, not rebuilt from the parsed numbers, so a
    // wrong parse cannot hide a wrong save. Only counted numbers are taken, without trailing
    // bytes.
    for (std::size_t i = 0; i < numbers->size(); ++i) entries.push_back(CodeAt(list.bytes, 4 + 4 * i));

    // Texts are unsigned, so -1 was loaded as "4294967295", which is beyond a signed 32-bit
    // integer and cannot be converted back.
    const auto negative = std::find_if(numbers->begin(), numbers->end(), [](std::int32_t n) { return n < 0; });
    if (numbers->empty()) {
        Require(!saveFailure && !after, "saving an empty list deletes the file");
    } else if (negative != numbers->end()) {
        Require(saveFailure == "'" + NumberTextOf(*negative) + "' is not a valid integer value",
                "a value with the top bit set fails the save with the conversion error of the first one");
        Require(after && after->bytes == before, "a failed conversion leaves the file as it was");
    } else {
        Require(!saveFailure && after && after->bytes == CountedBytes(entries),
                "saving what was loaded writes the same byte count and values");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Bytes> parts = SplitParts(data, size);
    const FilePart directory = DecodeFilePart(parts[0]);

    MemoryFileSystem fs;
    DatabaseFolder db(fs, "/fuzz/data");
    if (directory.state) {
        // The same bytes serve as both directories, so one input drives both loaders with the same
        // ids.
        fs.Put(db.Root(), kDetectors.name, directory.bytes, *directory.state);
        fs.Put(db.Root(), kLinks.name, directory.bytes, *directory.state);
    }
    if (const auto numbers = directory.state ? NumbersIn(directory.bytes) : std::nullopt) {
        // Part 0 is the directory, hence the offset of one. Ids without a part, and parts without
        // a state, leave their data file missing; surplus parts are unused. A repeated id
        // overwrites the file stored for its earlier row.
        for (std::size_t i = 0; i < numbers->size() && i + 1 < parts.size(); ++i) {
            const FilePart file = DecodeFilePart(parts[i + 1]);
            if (!file.state) continue;
            const std::string text = NumberTextOf((*numbers)[i]);
            fs.Put(db.Root(), kDetectors.dataPrefix + text + ".dta", file.bytes, *file.state);
            fs.Put(db.Root(), kLinks.dataPrefix + text + ".dta", file.bytes, *file.state);
        }
    }

    CheckLoad(kDetectors, fs, db, directory);
    CheckLoad(kLinks, fs, db, directory);
    CheckRoundTrip(fs, db, directory);
    return 0;
}
