// Two instances on one database folder. The first is a real second process:
// a whole "Go!" stopped while it has one file open (and so locked), or a
// process holding locks on files that a run holds on its way. The second run,
// started meanwhile, must fail cleanly at the first locked file it meets, and
// once both are done a restore must bring the folders back exactly.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/database_folder.h"
#include "support/native_file_system.h"
#include "platform/text_case.h"
#include "reliability/reliability_fixture.h"

namespace vardeck::test {
namespace {

// A forked process that runs a body, which calls Hold() once it holds its
// locks; Hold() then waits until the test lets it go on.
class FirstInstance {
public:
    explicit FirstInstance(const std::function<int(FirstInstance&)>& body) {
        if (pipe(ready_) != 0 || pipe(go_) != 0) throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            close(ready_[0]);
            close(go_[1]);
            _exit(body(*this));
        }
        close(ready_[1]);
        close(go_[0]);
    }
    ~FirstInstance() {
        if (pid_ > 0) Finish();
    }

    // In the child: tells the test that the locks are held, and waits.
    void Hold() {
        char signal = 'h';
        if (write(ready_[1], &signal, 1) != 1) return;
        while (read(go_[0], &signal, 1) > 0) {
        }
    }

    // False when the child ended without ever holding its locks.
    bool WaitUntilHolding() {
        char signal;
        return read(ready_[0], &signal, 1) == 1;
    }

    // Lets the child go on to its end; its exit status.
    int Finish() {
        close(go_[1]);
        close(ready_[0]);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int ready_[2];
    int go_[2];
    pid_t pid_ = -1;
};

// The real file system, stopping once it has opened the file (and holds its lock).
class StoppingFileSystem : public test::NativeFileSystem {
public:
    StoppingFileSystem(std::string file, std::function<void()> stop) : file_(std::move(file)), stop_(std::move(stop)) {}

    IoStatus Open(const FilePath& file, OpenMode mode, std::unique_ptr<ReadableFile>* opened) override {
        const IoStatus status = NativeFileSystem::Open(file, mode, opened);
        if (status.ok() && !stopped_ && SameTextIgnoringCase(file.Display(), file_)) {
            stopped_ = true;
            stop_();
        }
        return status;
    }
    // Through Open, so that a file read by a load stops it too.
    std::unique_ptr<FilesAhead> OpenAhead(std::span<const FilePath> files, OpenMode mode, std::size_t) override {
        return OpensOneByOne(files, mode);
    }

private:
    std::string file_;
    std::function<void()> stop_;
    bool stopped_ = false;
};

struct Case {
    const char* what;
    std::string stoppedAt;           // the first is a run stopped holding this file (as the program names it), or
    std::vector<std::string> held;   // a process holding locks on these (below the scratch root)
    std::string failure;             // of the second run
    std::vector<std::string> messages;
};

TEST(TwoInstances, ASecondRunFailsCleanlyAtTheFirstFileTheFirstHoldsAndNothingIsLost) {
    const Case cases[] = {
        {"a run loading units.dir", "units.dir", {}, "Units.dir", {}},
        {"a run loading struct.dir", "struct.dir", {}, "Struct.dir", {}},
        {"a run that has deleted the unit's files, loading the history", "hist.dir", {}, kDatabaseInUse, {}},
        // Without a lock for the whole run, the second run's copies would replace the first's
        // pre-run copies of the files the first has already rewritten.
        {"a run cleaning up a section, reading a configuration list", "cfg00002.dta", {}, kDatabaseInUse, {}},
        {"locks on the time-of-day table and a configuration list", "", {"data/todh.tab", "data/cfg00002.dta"},
         "Cannot back up todh.tab", {}},
        {"a lock on an earlier run's copy in the backup", "", {"data/restore/units.dir"}, "Cannot back up units.dir", {}},
        {"a lock on a configuration list", "", {"data/cfg00002.dta"}, "Cannot back up cfg00002.dta", {}},
        {"a lock on a member value file", "", {"data/scp00002.001"}, "Cannot back up scp00002.001", {}},
        {"a lock on a route file", "", {"divr/div00003.rte"}, "rdtab", {}},
        {"a lock on a detector file", "", {"data/det00012.dta"}, "", {"Cannot open file det00012.dta"}},
        {"a lock on a section member file", "", {"data/scf00002.cfg"}, "", {"rdsects.Cannot open file scf00002.cfg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        build.file("restore/units.dir", ReadBytes(scene.data() / "units.dir"));
        const FolderState before = scene.Folders();

        FirstInstance first([&](FirstInstance& self) {
            if (!c.stoppedAt.empty()) {
                StoppingFileSystem fs(c.stoppedAt, [&] { self.Hold(); });
                return DeleteAsGo(fs, scene.data(), SweepSelection()).failure.empty() ? 0 : 1;
            }
            std::vector<int> locks;
            for (const std::string& name : c.held) {
                locks.push_back(open((scene.root() / name).c_str(), O_RDONLY));
                if (flock(locks.back(), LOCK_EX | LOCK_NB) != 0) return 2;
            }
            self.Hold();
            return 0;
        });
        ASSERT_TRUE(first.WaitUntilHolding()) << "the first instance never held its locks";

        test::NativeFileSystem fs;
        const RunOutcome second = DeleteAsGo(fs, scene.data(), SweepSelection());
        EXPECT_EQ(second.failure, c.failure);
        EXPECT_EQ(second.messages, c.messages);

        EXPECT_EQ(first.Finish(), 0) << "the first instance did not end well";
        ExpectNothingLost(scene, before);
    }
}

}  // namespace
}  // namespace vardeck::test
