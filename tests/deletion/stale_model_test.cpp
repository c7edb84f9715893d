#include <chrono>
#include <filesystem>
#include <functional>

#include "deletion/current_model.h"
#include "deletion_fixture.h"

// A run works from the model its window or command loaded. When the folder
// changed since (another run, the control system, an editor), the run must
// stop before it copies, deletes or rewrites anything, since its rewrites of
// the directory files would bring back what changed.

namespace vardeck::test {
namespace {

class StaleModelTest : public DeletionTest {
protected:
    StaleModelTest() {
        build.units({{"0012", "0001"}, {"0013", "0001"}, {"0014", "0001"}}).structs({"0012", "0013", "0014"});
        build.dets({12, 13, 14}).detector(12, "0012").detector(13, "0013").detector(14, "0014");
        build.links({7}).link(7, "0013");
        build.section("0001", {"0012", "0013"}).section("0002", {"0014"});
        build.file("units/int00012.unt", {4}).file("units/int00013.unt", {5});
    }

    // File times tick coarsely (a few milliseconds): written an hour ago, a
    // file rewritten by the test is sure to show a new time.
    void AgeFiles() const {
        const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data()))
            if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), hourAgo);
    }

    // A second window on the same folder, loaded now.
    struct OtherWindow {
        explicit OtherWindow(const std::filesystem::path& folder) : ws(posix, sink, folder) {
            LoadDatabase(ws.database, sink, ws.model);
        }
        std::string Delete(const StringList& codes) {
            return FailureText([&] {
                DeleteUnits(codes, ws);
            });
        }
        test::NativeFileSystem posix;
        RecordingSink sink;
        Workspace ws;
    };
};

std::string Stale(const std::string& file) {
    return "The database has changed since it was loaded (" + file + ")" + kLoadAgain;
}

TEST_F(StaleModelTest, ASecondWindowLoadedBeforeTheFirstRunChangesNothing) {
    AgeFiles();
    OtherWindow second(data());
    Delete({"0012"});
    const TreeSnapshot afterFirst = Snapshot(data());

    EXPECT_EQ(second.Delete({"0014"}), Stale("units.dir"));
    EXPECT_EQ(Snapshot(data()), afterFirst);
}

TEST_F(StaleModelTest, AFileChangedBehindTheModelStopsTheRunBeforeAnyChange) {
    struct Case {
        const char* change;
        std::function<void(const std::filesystem::path&)> make;
        std::string failure;
    };
    // Same sizes throughout: only the file's identity tells.
    const Case cases[] = {
        {"units.dir rewritten", [](auto& d) { WriteBytes(d / "units.dir", ReadBytes(d / "units.dir")); },
         Stale("units.dir")},
        {"struct.dir touched in place",
         [](auto& d) {
             std::filesystem::last_write_time(d / "struct.dir",
                                              std::filesystem::last_write_time(d / "struct.dir") + std::chrono::seconds(1));
         },
         Stale("struct.dir")},
        {"a member file rewritten", [](auto& d) { WriteBytes(d / "scf00002.cfg", CodeListFile({"0012"})); },
         Stale("scf00002.cfg")},
        {"a detector changes owner", [](auto& d) { WriteBytes(d / "det00013.dta", ReadBytes(d / "det00012.dta")); },
         Stale("det00013.dta")},
        {"a link file removed", [](auto& d) { std::filesystem::remove(d / "link0007.dta"); }, Stale("link0007.dta")},
        {"a detector file the load did not find", [](auto& d) { std::filesystem::remove(d / "det00014.dta"); }, ""},
        {"a new section", [](auto& d) { WriteBytes(d / "scf00003.cfg", CodeListFile({"0014"})); }, Stale("scf00003.cfg")},
    };
    const TreeSnapshot pristine = Database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Reset(pristine, {});
        AgeFiles();
        std::string failure = c.failure;
        if (failure.empty()) {
            // Missing when loaded, there when the run starts.
            c.make(data());
            Load();
            WriteBytes(data() / "det00014.dta", Concat({Text("0014"), Bytes{9}}));
            failure = Stale("det00014.dta");
        } else {
            Load();
            c.make(data());
        }
        const TreeSnapshot changed = Snapshot(data());
        EXPECT_EQ(FailureText([&] {
                      DeleteUnits({"0013"}, ws);
                  }),
                  failure);
        EXPECT_EQ(Snapshot(data()), changed);
    }
}

TEST_F(StaleModelTest, AnUnchangedFolderRunsAsBefore) {
    Load();
    // Read and copied by another program, changed by none.
    (void)ReadBytes(data() / "units.dir");
    std::filesystem::copy_file(data() / "dets.dir", scratch.root() / "dets.copy");
    EXPECT_EQ(FailureText([&] {
                  DeleteUnits({"0013"}, ws);
              }),
              "");
    EXPECT_FALSE(Exists("det00013.dta"));
}

}  // namespace
}  // namespace vardeck::test
