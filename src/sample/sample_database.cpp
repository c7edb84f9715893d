/*
 * Writes a made-up database of units, detectors, links, sections, configurations and routes below
 * a root folder. MakePlan decides what exists; the Write functions turn the plan into bytes with
 * Content and hand them to a SampleFolder, which settles the letter case of names and passes them
 * to the one SampleWriter. Bytes without meaning come from a single random stream shared by the
 * Write functions, so their order of calls is part of the result. With a write batch, files get
 * their names only in Finish, which must come last. Failures are thrown as Failure.
 */
#include "sample/sample_database.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "db/failure.h"
#include "db/formats.h"
#include "db/numbers.h"
#include "platform/folder_session.h"
#include "platform/native_file_system.h"
#include "sample/sample_plan.h"
#include "sample/split_mix.h"

namespace vardeck {
namespace {

using sample::Plan;
using sample::SplitMix64;

// The bytes of one file, built front to back.
class Content {
public:
    Content& Int32(std::int32_t value) {
        std::uint8_t bytes[4];
        WriteInt32(bytes, value);
        bytes_.insert(bytes_.end(), bytes, bytes + 4);
        return *this;
    }
    Content& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Content& Byte(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    // Bytes the tool never interprets.
    Content& Filler(SplitMix64& rng, int count) {
        // Each byte advances the shared stream, so a changed count shifts the filler of everything
        // written afterwards. A count of zero adds nothing.
        for (int i = 0; i < count; ++i) bytes_.push_back(rng.Byte());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Packs two decimal digits into one byte: 47 gives 4 << 4 | 7, which is 0x47. The value must lie
// in 0 to 99; 100 would put 10 into the upper digit.
std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// Changes ASCII letters only, so the result does not depend on the locale; digits and dots pass
// through.
std::string UpperCase(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The files of the sample, written through the file system: each is staged
// under a temporary name and all take their names at the end, after one
// flush; a name taken already fails the sample instead of being replaced.
class SampleWriter {
public:
    // StartWriteBatch may give no batch. Write then puts each file in place at once, and Finish
    // has nothing to do.
    SampleWriter(FileSystem& fs, const std::filesystem::path& root) : fs_(fs), root_(root), batch_(fs.StartWriteBatch()) {}

    void CreateFolder(const FolderPath& folder) {
        if (IoStatus status = fs_.CreateFolder(folder); !status.ok())
            throw Failure("Cannot create folder " + Shown(folder) + ": " + status.Text());
        std::vector<std::string> names;
        // The folder must be shown to be empty, so a listing that fails is refused just like one
        // that finds a name.
        if (IoStatus status = fs_.List(folder, NamePattern::Glob("*"), &names); !status.ok() || !names.empty())
            throw Failure("Folder not empty: " + Shown(folder));
    }

    void Write(const FilePath& file, const Content& content) {
        const auto& bytes = content.bytes();
        // An empty identity as the expected one demands that the name is free. A file already
        // there comes back as Changed, which is why that status gets the message about creating.
        static const std::optional<FileIdentity> kNoFile;
        FileIdentity written;
        const IoStatus status = batch_ ? batch_->Write(file, bytes, &kNoFile, &written)
                                       : fs_.WriteFileIfSame(file, bytes, kNoFile, &written);
        if (status.Is(IoCondition::Changed)) throw Failure("Cannot create file " + Shown(file));
        if (!status.ok()) throw Failure("Cannot write file " + Shown(file));
        // Kept in the order staged, which is also the order of MakeNext, so that Finish can name
        // the right file in a failure.
        if (batch_) staged_.push_back(file);
    }

    void Finish() {
        if (!batch_) return;
        // Flush returns no status, so a failure can only show in what MakeNext returns. Files
        // named before a failure keep their names.
        batch_->Flush();
        for (const FilePath& file : staged_) {
            const IoStatus status = batch_->MakeNext();
            if (status.Is(IoCondition::Changed)) throw Failure("Cannot create file " + Shown(file));
            if (!status.ok()) throw Failure("Cannot write file " + Shown(file));
        }
    }

private:
    std::string Shown(const FolderPath& folder) const {
        std::filesystem::path path = root_;
        for (const std::string& name : folder.folders) path /= name;
        return path.string();
    }
    std::string Shown(const FilePath& file) const { return (std::filesystem::path(Shown(file.folder)) / file.leaf).string(); }

    FileSystem& fs_;
    std::filesystem::path root_;
    std::unique_ptr<WriteBatch> batch_;
    std::vector<FilePath> staged_;
};

// One folder of the sample. Files are created, never replaced: a name met
// twice is a fault of the generator and fails loudly.
class SampleFolder {
public:
    // Creates its folder at once, from path_ because the parameter has been moved from. The path
    // is used as handed in: upperCase affects only names below it, so "data" stays as it is while
    // its "units" becomes "UNITS".
    SampleFolder(SampleWriter& writer, FolderPath path, bool upperCase)
        : writer_(writer), path_(std::move(path)), upperCase_(upperCase) {
        writer_.CreateFolder(path_);
    }

    SampleFolder Sub(const std::string& name) const { return SampleFolder(writer_, path_.Sub(Name(name)), upperCase_); }

    void Write(const std::string& name, const Content& content) const { writer_.Write(In(path_, Name(name)), content); }

private:
    std::string Name(const std::string& name) const { return upperCase_ ? UpperCase(name) : name; }

    SampleWriter& writer_;
    FolderPath path_;
    bool upperCase_;
};

// Extensions of the files that the tool finds by a mask ending in ".*".
const char* const kPhaseExtensions[] = {"phs", "ph1", "ph2"};
// The plan's counts index these tables from 0, so phaseFiles may be at most 3 and the counts for
// the other four tables at most 2. A count of 1 uses just the first extension.
const char* const kTimePlanExtensions[] = {"tpl", "tp1"};
const char* const kLinkHistoryExtensions[] = {"001", "002"};
const char* const kValueExtensions[] = {"prm", "ofs"};
const char* const kSectionHistoryExtensions[] = {"001", "002"};

// Both directories start with the length of their records in bytes, 8 for each unit, so 3 units
// give 24. That fits only if a code has four characters, as an Int32 follows it in struct.dir, and
// a status four as well.
void WriteUnits(const Plan& plan, const SampleFolder& data, SplitMix64& filler) {
    Content units, structs;
    units.Int32(static_cast<std::int32_t>(plan.units.size() * 8));
    structs.Int32(static_cast<std::int32_t>(plan.units.size() * 8));
    for (const sample::Unit& unit : plan.units) {
        units.Text(unit.code).Text(unit.status);
        structs.Text(unit.code).Int32(filler.Between(1, 12));
    }
    data.Write("units.dir", units);
    data.Write("struct.dir", structs);

    // Made even when the plan has no units, so the folder is there in an empty sample too.
    const SampleFolder unitFiles = data.Sub("units");
    for (const sample::Unit& unit : plan.units) {
        if (unit.hasIntersectionFile)
            unitFiles.Write("int0" + unit.code + ".unt", Content().Text(unit.code).Filler(filler, 124));
        for (int i = 0; i < unit.phaseFiles; ++i)
            unitFiles.Write("phs0" + unit.code + "." + kPhaseExtensions[i], Content().Filler(filler, 64));
        for (int i = 0; i < unit.timePlanFiles; ++i)
            unitFiles.Write("tp" + unit.code + "." + kTimePlanExtensions[i], Content().Filler(filler, 96));
    }
}

// A detector's owner is an index into plan.units, not a code. Its file holds the code, the number
// and 40 filler bytes, while the directory lists only numbers, 4 bytes each after the length.
void WriteDetectors(const Plan& plan, const SampleFolder& data, SplitMix64& filler) {
    static_assert(kDetectorTable.ownerOffset == 0, "the owner's code comes first");
    Content directory;
    directory.Int32(static_cast<std::int32_t>(plan.detectors.size() * 4));
    for (const sample::Detector& detector : plan.detectors) {
        directory.Int32(detector.number);
        data.Write("det0" + NumberText(detector.number) + ".dta",
                   Content().Text(plan.units[detector.owner].code).Int32(detector.number).Filler(filler, 40));
    }
    data.Write("dets.dir", directory);
}

void WriteLinks(const Plan& plan, const SampleFolder& data, SplitMix64& filler) {
    // Ties the order of the calls below to the offset in kLinkTable: the number takes bytes 0 to
    // 3, so the code starts at 4. A changed offset stops the build here.
    static_assert(kLinkTable.ownerOffset == 4, "the owner's code follows the link's number");
    Content directory;
    directory.Int32(static_cast<std::int32_t>(plan.links.size() * 4));
    for (const sample::Link& link : plan.links) {
        directory.Int32(link.number);
        const std::string number = NumberText(link.number);
        data.Write("link" + number + ".dta",
                   Content().Int32(link.number).Text(plan.units[link.owner].code).Filler(filler, 40));
        for (int i = 0; i < link.historyFiles; ++i)
            data.Write("lnkh" + number + "." + kLinkHistoryExtensions[i], Content().Filler(filler, filler.Between(32, 96)));
    }
    data.Write("links.dir", directory);
}

// The value files repeat the member list's length and hold one number for each member. With 3
// members both kinds start with 12 and are 16 bytes long.
void WriteSections(const Plan& plan, const SampleFolder& data, SplitMix64& filler) {
    for (const sample::Section& section : plan.sections) {
        const std::string number = NumberText(section.number);
        const auto members = static_cast<std::int32_t>(section.members.size());
        Content memberList;
        memberList.Int32(members * 4);
        for (std::size_t member : section.members) memberList.Text(plan.units[member].code);
        data.Write("scf0" + number + ".cfg", memberList);

        for (int i = 0; i < section.valueFiles; ++i) {
            Content values;
            values.Int32(members * 4);
            // A draw below 0x80000000 fits into std::int32_t, so the cast gives no negative value.
            for (std::int32_t m = 0; m < members; ++m) values.Int32(static_cast<std::int32_t>(filler.Below(0x80000000u)));
            data.Write("scp0" + number + "." + kValueExtensions[i], values);
        }
        for (int i = 0; i < section.historyFiles; ++i)
            data.Write("hst0" + number + "." + kSectionHistoryExtensions[i], Content().Filler(filler, filler.Between(48, 160)));
        // One byte for each slot and no length in front, unlike the lists above.
        if (section.hasTable)
            data.Write("todp" + number + ".tab", Content().Filler(filler, static_cast<int>(kTimeOfDaySlots)));
    }
}

void WriteConfigurations(const Plan& plan, const SampleFolder& data, SplitMix64& filler) {
    for (const sample::Configuration& configuration : plan.configurations) {
        Content list;
        list.Int32(static_cast<std::int32_t>(configuration.sections.size() * 4));
        for (std::int32_t section : configuration.sections) list.Int32(section);
        data.Write("cfg0" + NumberText(configuration.number) + ".dta", list);
    }

    Content history;
    // A record is 8 bytes: slot value, 3 filler bytes, configuration, 3 filler bytes. Slot value
    // 12 with configuration 34 gives 0x12 at offset 0 and 0x34 at offset 4, both through Bcd, so
    // neither may exceed 99.
    history.Int32(static_cast<std::int32_t>(plan.history.size() * 8));
    for (const sample::HistoryRecord& record : plan.history)
        history.Byte(Bcd(record.slotValue)).Filler(filler, 3).Byte(Bcd(record.configuration)).Filler(filler, 3);
    data.Write("hist.dir", history);

    Content timeOfDay;
    for (std::uint8_t slot : plan.timeOfDay) timeOfDay.Byte(slot);
    data.Write("todh.tab", timeOfDay);
}

// The filler in front brings the section's number to kRouteSectionOffset. The length of the tail
// is drawn from the same stream as its bytes, so it too depends on what was written before.
void WriteRoutes(const Plan& plan, const SampleFolder& divr, SplitMix64& filler) {
    for (const sample::Route& route : plan.routes)
        divr.Write("div0" + NumberText(route.number) + ".rte",
                   Content().Filler(filler, static_cast<int>(kRouteSectionOffset)).Int32(route.section).Filler(filler, filler.Between(8, 40)));
}

}  // namespace

// The number of units is checked and the plan made before the disk is touched, so a refused
// request leaves no folder behind.
void WriteSampleDatabase(FileSystem& fs, const std::filesystem::path& root, const SampleOptions& options) {
    if (options.units < 0 || options.units > kMaxSampleUnits)
        throw Failure("A sample holds 0 to " + std::to_string(kMaxSampleUnits) + " units");
    const Plan plan = sample::MakePlan(options);

    // The folder itself and those above it, made as the user named them.
    std::error_code error;
    // The return value is false for a folder that already exists, so only `error` tells of a
    // failure.
    std::filesystem::create_directories(root, error);
    if (error) throw Failure("Cannot create folder " + root.string() + ": " + error.message());
    FolderSession session(fs);
    SampleWriter writer(fs, root);
    const FolderPath base{root, {}};
    // Both folders are created and found empty before the first file is staged.
    const SampleFolder data(writer, base.Sub("data"), options.upperCaseNames);
    const SampleFolder divr(writer, base.Sub("divr"), options.upperCaseNames);
    // The uninterpreted bytes come from a stream of their own, so that the
    // plan does not change when a file's filler does.
    SplitMix64 filler(options.seed ^ 0xF111E4F111E4F111ULL);
    // These calls share `filler`; another order would give other bytes for the same seed.
    WriteUnits(plan, data, filler);
    WriteDetectors(plan, data, filler);
    WriteLinks(plan, data, filler);
    WriteSections(plan, data, filler);
    WriteConfigurations(plan, data, filler);
    WriteRoutes(plan, divr, filler);
    // An exception thrown earlier skips this, and files staged in a batch then never take their
    // names.
    writer.Finish();
}

void WriteSampleDatabase(const std::filesystem::path& root, const SampleOptions& options) {
    const std::unique_ptr<FileSystem> fs = MakeNativeFileSystem();
    WriteSampleDatabase(*fs, root, options);
}

}  // namespace vardeck
