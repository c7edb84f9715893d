// The input is several files of the database folder (fuzz_input.h), each part
// a mode byte, the file's name, a NUL byte and the file's bytes. LoadSections
// finds the section member files among them; each member list that loads is
// also saved again, which must give back its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "db/loaders.h"
#include "db/names.h"
#include "files/list_helpers.h"
#include "fuzz_input.h"
#include "platform/text_case.h"

namespace {

using namespace vardeck;
using namespace vardeck::fuzz;

// "scf*.cfg", without regard to letter case.
bool IsSectionMemberFileName(const std::string& name) {
    const std::string folded = FoldCase(name);
    return folded.size() >= 7 && folded.starts_with("scf") && folded.ends_with(".cfg");
}

// What a section member file must load as. A file without a whole byte count
// or too short for it may count as unreadable or end its list at the end of
// the file; in no case does it yield bytes it does not hold.
struct ExpectedMembers {
    bool mustFail = false;  // locked: cannot be opened
    bool mayFail = false;
    std::vector<std::string> members;  // the codes the byte count promises, as far as the file holds them
};

ExpectedMembers MembersOf(const MemoryFileSystem::File& file) {
    ExpectedMembers expected;
    const auto byteCount = Int32At(file.bytes, 0);
    if (file.state == MemoryFileState::Locked) {
        expected.mustFail = expected.mayFail = true;
    } else if (!byteCount) {
        expected.mayFail = true;
    } else {
        const std::int64_t count = *byteCount / 4;
        const auto held = static_cast<std::int64_t>((file.bytes.size() - 4) / 4);
        for (std::int64_t i = 0; i < std::min(count, held); ++i)
            expected.members.push_back(CodeAt(file.bytes, static_cast<std::size_t>(4 + 4 * i)));
        expected.mayFail = count > held;
    }
    return expected;
}

void CheckSavedAgain(MemoryFileSystem& fs, const StringList& members) {
    const FilePath saved = In(FolderPath{std::filesystem::path("/fuzz/saved"), {}}, "members.cfg");
    fs.DeleteFile(saved);
    fs.Put(saved.folder, saved.leaf, {'o', 'l', 'd'});
    const auto failure = FailureOf([&] { SaveCodeList(fs, saved, members); });
    const MemoryFileSystem::File* after = fs.Find(saved);
    if (members.Empty())
        Require(!failure && !after, "saving an empty member list deletes the file");
    else
        Require(!failure && after && after->bytes == CountedBytes(members.Items()),
                "saving the members that were loaded writes the same byte count and codes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem fs;
    DatabaseFolder db(fs, "/fuzz/data");
    std::vector<std::string> listed;  // the section member files, in listing order
    for (const Bytes& part : SplitParts(data, size)) {
        FilePart file = DecodeFilePart(part);
        if (!file.state) continue;
        const auto nameEnd = std::find(file.bytes.begin(), file.bytes.end(), 0);
        const std::string name(file.bytes.begin(), nameEnd);
        const Bytes content(nameEnd == file.bytes.end() ? nameEnd : nameEnd + 1, file.bytes.end());
        if (fs.Put(db.Root(), name, content, *file.state) && name[0] != '.' && IsSectionMemberFileName(name))
            listed.push_back(name);
    }

    DatabaseModel model;
    model.Sections.Add("left over");
    CollectingSink sink;
    const auto failure = FailureOf([&] { LoadSections(db, sink, model); });
    Require(!failure, "LoadSections reports unreadable member files as messages, never as a failure");
    Require(fs.OpenFiles() == 0, "LoadSections closes every member file");
    Require(model.Sections.Count() == static_cast<int>(listed.size()) &&
                model.SectionMembers.size() == listed.size(),
            "one section and one member slot for each file found by \"scf*.cfg\"");

    std::size_t message = 0;
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::string section = listed[k].substr(4, 4);
        Require(model.Sections.Get(static_cast<int>(k)) == section,
                "the section number is characters 5 to 8 of the found name");
        const auto& slot = model.SectionMembers[k];
        const MemoryFileSystem::File* file = fs.Find(names::SectionMemberFile(db, section));
        if (!file) {
            Require(!slot, "a section whose member file is missing has no list");
            continue;
        }
        const ExpectedMembers expected = MembersOf(*file);
        Require(slot || expected.mayFail, "a member file that holds its byte count and codes gives a list");
        Require(!slot || !expected.mustFail, "a member file that cannot be opened gives no list");
        if (!slot) {
            const std::string shown = message < sink.messages.size() ? sink.messages[message++] : "";
            if (expected.mustFail)
                Require(shown == "rdsects.Cannot open file " + names::SectionMemberFile(db, section).leaf,
                        "a member file that cannot be opened shows \"rdsects.\" and the open failure naming it");
            else
                Require(shown.starts_with("rdsects.") && shown.size() > 8,
                        "a member file that cannot be read shows \"rdsects.\" followed by the failure's text");
            continue;
        }
        Require(slot->Items() == expected.members,
                "the members are the file's four-byte codes in file order, none it does not hold");
        CheckSavedAgain(fs, *slot);
    }
    Require(message == sink.messages.size(), "no message beyond one for each member file that cannot be read");
    return 0;
}
