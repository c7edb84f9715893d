// Hostile database folders: names and codes built to leave their folder or to
// act as wildcards, symlinks pointing outside, names that look like the
// program's temporaries, and byte counts that lie. A canary folder beside the
// database must stay untouched (not even opened); the run ends with its
// documented text, and a restore brings everything back.

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/temporary_name.h"
#include "support/native_file_system.h"
#include "reliability/reliability_fixture.h"

namespace vardeck::test {
namespace {
namespace fs = std::filesystem;

// What happens below a folder as the kernel reports it: any open, read,
// write, creation, deletion or rename of an entry (stat-like calls are not seen).
class FolderWatch {
public:
    // IN_NONBLOCK lets Events() end at an empty queue; without it the read there would wait for an
    // event that a passing run never causes.
    explicit FolderWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The folders are listed before the first watch, so that listing them is not seen.
        std::vector<fs::path> folders{folder};
        // A watch covers one folder's own entries and not those deeper down, so each real folder
        // needs its own. Neither the iterator nor symlink_status follows a link, so the list stays
        // inside the tree.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.symlink_status().type() == fs::file_type::directory) folders.push_back(entry.path());
        for (const fs::path& path : folders) {
            const int watch = inotify_add_watch(fd_, path.c_str(), IN_ALL_EVENTS | IN_DONT_FOLLOW);
            EXPECT_GE(watch, 0) << "cannot watch " << path;
            // Relative to the parent, so a reported name begins with the watched folder's own
            // name, and the root folder is not just ".".
            names_[watch] = path.lexically_relative(folder.parent_path()).string();
        }
    }
    // Closing the descriptor also drops its watches. The class cannot be copied, as a second
    // destructor would close the same number again.
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // "<folder>/<entry> <event mask>" for every event so far.
    std::vector<std::string> Events() const {
        // Reading takes the events off the queue, so a second call reports just what came after
        // the first.
        std::vector<std::string> events;
        // The kernel's records are read where they lie, hence the alignment; a buffer too small
        // for the next record would make read fail and look like an empty queue.
        alignas(inotify_event) char buffer[4096];
        // One read may return several whole events; an empty queue gives -1, which ends the loop.
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (const char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                char mask[16];
                // The longest mask is "0x" with eight digits, 11 bytes with its NUL. Opening a
                // file gives 0x20, opening a folder 0x40000020.
                std::snprintf(mask, sizeof mask, "%#x", event->mask);
                const auto folder = names_.find(event->wd);  // none for a queue overflow
                events.push_back((folder == names_.end() ? "?" : folder->second) + "/" +
                                 (event->len ? event->name : "") + " " + mask);
                // len counts the name with its NUL padding and is 0 for an event on the folder
                // itself, so this step lands on the next record in both cases.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int fd_;
    // Keyed by watch descriptor, the one hint an event gives of its folder.
    std::map<int, std::string> names_;
};

// One hostile database and the outcome the run must have. ExpectHandled compares failure and
// messages exactly, so an empty value means that none may occur.
struct Case {
    const char* what;
    std::function<void(const Scene&, DatabaseBuilder&)> twist;  // applied to the sweep database
    StringList selection;
    std::string failure;
    std::vector<std::string> messages;
    std::vector<std::string> kept;  // below the scratch root: the run leaves them as they were
    std::vector<std::string> gone;  // and removes these
};

// The array reference admits only literals of four characters and their terminator. The explicit
// length matters for "0\0/1": a string built from the bare pointer would end after the first 0.
std::string Code(const char (&bytes)[5]) { return std::string(bytes, 4); }  // NULs included

// Gives the links real targets under believable names and contents, so that following one would
// find something to read or delete instead of failing early. It must run before the canary is
// listed and watched.
void FillCanary(const Scene& scene) {
    WriteBytes(scene.canary() / "secret.dat", {0xCA, 0xFE});
    WriteBytes(scene.canary() / "units.dir", RecordFile({Text("00120001")}));
    // These two carry the names of unit 0012's files in the sweep database, so deleting that unit
    // through a linked units folder would hit them.
    WriteBytes(scene.canary() / "unitsdir" / "int00012.unt", {1});
    WriteBytes(scene.canary() / "unitsdir" / "phs00012.001", {2});
    WriteBytes(scene.canary() / "routes" / "div00001.rte", Concat({Bytes(20), Int32(1)}));
    WriteBytes(scene.canary() / "backup" / "units.dir", {3});
    WriteBytes(scene.canary() / ".vardeck-tmp-0000000000000003", {4});
}

// Puts a link at the name, whether a file, a whole folder or nothing was there. The removal comes
// first because create_symlink fails on an existing name.
void Link(const Scene& scene, const std::string& name, const std::string& canaryEntry) {
    fs::remove_all(scene.root() / name);
    fs::create_symlink(scene.canary() / canaryEntry, scene.root() / name);
}

// "(none)" cannot be mistaken for an entry: a state's values are "folder", "other", or text that
// starts with "file " or "link ".
std::string EntryOf(const FolderState& state, const std::string& name) {
    auto found = state.find(name);
    return found == state.end() ? "(none)" : found->second;
}

// Regular files named as the program names its temporaries: leftovers the
// program removes at its next run, with no copy.
FolderState WithoutLeftovers(FolderState state) {
    // The "file " test spares folders and links with such names. A name without a slash is its own
    // leaf, since npos + 1 is 0.
    std::erase_if(state, [](const auto& entry) {
        const std::string leaf = entry.first.substr(entry.first.rfind('/') + 1);
        return entry.second.starts_with("file ") && IsTemporaryName(leaf);
    });
    return state;
}

// Catches entries created or lost beside the database and canary folders, which the two folder
// states do not cover. Sorted, as the iteration order is unspecified.
std::vector<std::string> RootEntries(const Scene& scene) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scene.root())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a fresh scene, twists it, runs the deletion and then the restore. The canary is checked
// last, so that the restore is held to the same rule as the run.
void ExpectHandled(const Case& c) {
    SCOPED_TRACE(c.what);
    Scene scene;
    DatabaseBuilder build(scene.data());
    BuildSweepDatabase(build);
    FillCanary(scene);
    c.twist(scene, build);
    // Taken after the twist: the hostile entries are part of what must be kept or restored.
    const FolderState before = scene.Folders();
    const FolderState canary = scene.Canary();
    const std::vector<std::string> rootEntries = RootEntries(scene);

    // Starts after the canary was listed above, because that listing opens its files and would
    // itself be reported.
    const FolderWatch watch(scene.canary());
    test::NativeFileSystem fs;
    const RunOutcome outcome = DeleteAsGo(fs, scene.data(), c.selection);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.messages, c.messages);

    const FolderState after = scene.Folders();
    // The first check guards the second: a misspelled name would be "(none)" both before and
    // after, and would pass as kept.
    for (const std::string& name : c.kept) {
        EXPECT_NE(EntryOf(before, name), "(none)") << name;
        EXPECT_EQ(EntryOf(after, name), EntryOf(before, name)) << name;
    }
    // Must come before ExpectNothingLost, whose restore brings removed files back.
    for (const std::string& name : c.gone) {
        EXPECT_NE(EntryOf(before, name), "(none)") << name;
        EXPECT_EQ(EntryOf(after, name), "(none)") << name;
    }
    // Leftovers are taken out of the expected state because the run removes them without a copy,
    // so no restore can return them.
    ExpectNothingLost(scene, WithoutLeftovers(before));

    // Read before the next line, as scene.Canary() opens the canary's files and would add events
    // of its own.
    EXPECT_EQ(watch.Events(), std::vector<std::string>{}) << "the canary folder was touched";
    EXPECT_EQ(Differences(scene.Canary(), canary), std::vector<std::string>{});
    EXPECT_EQ(RootEntries(scene), rootEntries);
}

// The expected lists show both halves of the rule: a strange name is still handled as exactly
// itself, and its lookalikes stay.
TEST(HostileInput, NamesCodesAndLinksNeverReachOutsideTheirFolders) {
    const Case cases[] = {
        {"unit codes holding separators, wildcards, dots, a NUL or only spaces",
         [](const Scene&, DatabaseBuilder& build) {
             build.units({{"0012", "0001"}, {"0013", "0001"}, {"../.", "0001"}, {"..\\.", "0001"}, {"*.*?", "0001"},
                          {"????", "0001"}, {Code("0\0/1"), "0001"}, {"    ", "0001"}});
             // Detector 15 belongs to the unit coded "*.*?", so det00015.dta goes with it, while
             // det00012.dta of the unselected unit 0012 stays.
             build.dets({12, 13, 14, 15}).detector(15, "*.*?");
             build.file("units/int0????.unt", {1}).file("units/phs0*.*?.1", {2}).file("units/tp    .x", {3});
         },
         {"../.", "..\\.", "*.*?", "????", Code("0\0/1"), "    "}, "", {},
         {"data/units/int00012.unt", "data/units/int00013.unt", "data/units/phs00012.001", "data/units/phs00013.001",
          "data/units/tp0012.x", "data/det00012.dta"},
         {"data/units/int0????.unt", "data/units/phs0*.*?.1", "data/units/tp    .x", "data/det00015.dta"}},
        {"a section number that holds a folder separator names no file",
         [](const Scene&, DatabaseBuilder& build) { build.file("scf0..\\..cfg", CodeListFile({"0012"})); },
         {"0012"}, "", {}, {"data/scf0..\\..cfg"}, {"data/scf00001.cfg", "data/scf00003.cfg"}},
        {"a section number of wildcards matches only itself",
         [](const Scene&, DatabaseBuilder& build) {
             // As a pattern, scf0*?*?.cfg would match the ordinary section files too. The
             // section's own three files are gone even though the run then ends with a failure
             // over its number.
             build.section("*?*?", {"0012"}).numberList("scp0*?*?.1", {5}).file("hst0*?*?.x", {6});
         },
         {"0012"}, "'*?*?' is not a valid integer value", {}, {"data/hst00002.001", "data/todp0002.tab"},
         {"data/scf0*?*?.cfg", "data/scp0*?*?.1", "data/hst0*?*?.x"}},
        {"a section number of spaces", [](const Scene&, DatabaseBuilder& build) { build.section("    ", {"0012"}); },
         {"0012"}, "'    ' is not a valid integer value", {}, {}, {"data/scf0    .cfg"}},
        {"an emptied configuration list whose number is wildcards",
         [](const Scene&, DatabaseBuilder& build) { build.numberList("cfg*?*?.dta", {1}); },
         {"0012"}, "'?*?.' is not a valid integer value", {}, {}, {"data/cfg*?*?.dta"}},
        // A found name holding a backslash names no file, as on the system the data comes from.
        {"a configuration list whose name holds a backslash cannot be read",
         [](const Scene&, DatabaseBuilder& build) { build.numberList("cfg..\\..dta", {1}); },
         {"0012"}, "ldList", {}, {"data/cfg..\\..dta"}, {}},
        {"a route file whose name holds a backslash cannot be read",
         [](const Scene&, DatabaseBuilder& build) { build.route("div0..\\*?.rte", 1); }, {"0012"}, "rdtab", {},
         {"divr/div0..\\*?.rte"}, {}},
        {"link-history and unit file names with wildcards, or a backslash that keeps them from being touched",
         [](const Scene&, DatabaseBuilder& build) {
             // lnkh0005.*? goes with link 5 of unit 0012. lnkh00051.001 shares its first eight
             // characters but must stay, so a bare prefix match would fail here.
             build.file("lnkh0005.*?", {1}).file("units/phs00012.\\..", {2}).file("lnkh00051.001", {3});
         },
         {"0012"}, "", {}, {"data/units/phs00012.\\..", "data/lnkh00051.001"}, {"data/lnkh0005.*?"}},
        {"symlinks in the database and route folders pointing into the canary",
         [](const Scene& scene, DatabaseBuilder&) {
             // Some links replace files of the sweep database, such as det00012.dta, and others
             // are extra names beside them, such as lnkh0005.b. The run must complete and leave
             // both sorts in place.
             for (const char* name : {"data/det00012.dta", "data/todp0001.tab", "data/lnkh0005.b", "data/cfg00009.dta",
                                      "data/hst00001.002", "data/scp00002.003", "data/units/phs00012.009"})
                 Link(scene, name, "secret.dat");
             Link(scene, "divr/div00009.rte", "routes/div00001.rte");
         },
         {"0012"}, "", {},
         {"data/det00012.dta", "data/todp0001.tab", "data/lnkh0005.b", "data/cfg00009.dta", "data/hst00001.002",
          "data/scp00002.003", "data/units/phs00012.009", "divr/div00009.rte"},
         {"data/scf00001.cfg"}},
        {"a units folder that is a symlink",
         [](const Scene& scene, DatabaseBuilder&) { Link(scene, "data/units", "unitsdir"); }, {"0012"}, "", {},
         {"data/units"}, {"data/link0005.dta"}},
        {"a route folder that is a symlink", [](const Scene& scene, DatabaseBuilder&) { Link(scene, "divr", "routes"); },
         {"0012"}, "I/O error 2", {}, {"divr"}, {}},
        {"a backup folder that is a symlink",
         [](const Scene& scene, DatabaseBuilder&) { Link(scene, "data/restore", "backup"); }, {"0012"},
         "Cannot create the backup folder restore", {}, {"data/restore", "data/units/int00012.unt"}, {}},
        {"units.dir that is a symlink", [](const Scene& scene, DatabaseBuilder&) { Link(scene, "data/units.dir", "units.dir"); },
         {"0012"}, "Units.dir", {}, {"data/units.dir"}, {}},
        {"names that look like the program's temporaries",
         [](const Scene& scene, DatabaseBuilder& build) {
             // Near misses: other prefixes and suffixes, a folder, and names with the right start
             // but not the full form. The run must keep them.
             build.file(".vardeck-tmp-0000000000000001", {1}).file("units.dir.tmp", {2}).file(".units.dir", {3});
             build.file("~units.dir", {4}).file(".vardeck-tmp-folder/x", {5}).file(".vardeck-tmp-notes", {6});
             // The one name here in the program's own form, and so the one entry the case lists as
             // gone.
             build.file(TemporaryName(1), {7});
             // A link is no leftover, even when its name and its target's name both look like
             // temporaries.
             Link(scene, "data/.vardeck-tmp-0000000000000002", ".vardeck-tmp-0000000000000003");
         },
         {"0012"}, "", {},
         {"data/units.dir.tmp", "data/.units.dir", "data/~units.dir", "data/.vardeck-tmp-folder/x",
          "data/.vardeck-tmp-0000000000000002", "data/.vardeck-tmp-0000000000000001", "data/.vardeck-tmp-notes"},
         {"data/" + TemporaryName(1)}},
    };
    for (const Case& c : cases) ExpectHandled(c);
}

// A file whose byte count promises far more than it holds, or less than
// nothing, and empty files, each in place of one file of the sweep database.
TEST(HostileInput, ByteCountsThatLieAndEmptyFilesEndWithTheirTexts) {
    struct Corrupt {
        // Relative to the data folder, hence the "../divr/" of the route file.
        const char* file;
        Bytes content;
        std::string failure;
        std::vector<std::string> messages;
    };
    // One record of eight bytes. A count of -8 divides evenly by that size, so a test of the
    // remainder alone would accept it; -4 does the same for lists of four-byte entries.
    const Bytes record = Text("00120001");
    // The same damage ends differently by file: an empty units.dir stops the run, an empty
    // det00012.dta gives only a message, and a count of -4 in scf00001.cfg gives neither.
    const Corrupt corrupt[] = {
        {"units.dir", CountedFile(0x7fffffff, record), "Units.dir", {}},
        {"units.dir", CountedFile(-8, record), "Units.dir", {}},
        {"units.dir", {}, "Units.dir", {}},
        {"dets.dir", CountedFile(0x7fffffff, Int32(12)), "Read beyond end of file", {}},
        {"dets.dir", CountedFile(-4, Int32(12)), "Range check error", {}},
        {"links.dir", {}, "Read beyond end of file", {}},
        {"struct.dir", CountedFile(-8, record), "Struct.dir", {}},
        {"hist.dir", CountedFile(0x7fffffff, record), "rdhist", {}},
        {"hist.dir", {}, "rdhist", {}},
        {"det00012.dta", {}, "", {"Read beyond end of file"}},
        {"scf00001.cfg", CountedFile(-4, Text("0012")), "", {}},
        {"scf00002.cfg", CountedFile(0x7fffffff, Text("0012")), "", {"rdsects.Read beyond end of file"}},
        {"cfg00002.dta", CountedFile(0x7fffffff, Int32(1)), "ldList", {}},
        {"cfg00002.dta", {}, "ldList", {}},
        {"scp00002.001", CountedFile(-4, Int32(1)), "ldList", {}},
        {"todh.tab", {}, "rdtab", {}},
        {"../divr/div00002.rte", {}, "rdtab", {}},
    };
    for (const Corrupt& c : corrupt) {
        // Case keeps only a pointer to this text, so the string needs a name that outlives the
        // call.
        const std::string what = std::string(c.file) + " of " + std::to_string(c.content.size()) + " bytes";
        ExpectHandled({what.c_str(), [&](const Scene&, DatabaseBuilder& build) { build.file(c.file, c.content); },
                       SweepSelection(), c.failure, c.messages, {}, {}});
    }
}

}  // namespace
}  // namespace vardeck::test
