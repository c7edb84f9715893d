// The traffic system writes its files while runs come and go: in place (open
// with truncation, write, close) or by renaming a new file over the name. No
// such write may reach a copy the backup keeps, whatever the run did with the
// file: the kept copies are files of their own once a command is over.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "db/database_folder.h"
#include "db/failure.h"
#include "files/run_history.h"
#include "platform/posix/posix_file_system.h"
#include "reliability/reliability_fixture.h"
#include "support/held_lock.h"

namespace vardeck::test {
namespace {

namespace fs = std::filesystem;

enum class Writer { InPlace, ByRename };

// Writes new bytes into every live file the traffic system owns alone (files
// no run parses: history, time-of-day, link-history and per-unit files) that
// has a copy in the backup, as the traffic system would.
void WriteTheLiveFiles(const Scene& scene, Writer writer) {
    InAnotherProcess([&] {
        for (const fs::path& folder : {scene.data(), scene.data() / "units"}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::string leaf = entry.path().filename().string();
                const fs::path copy = scene.data() / "restore" / fs::relative(entry.path(), scene.data());
                const bool owned = leaf.starts_with("hst") || leaf.starts_with("todp") || leaf.starts_with("lnkh") ||
                                   folder.filename() == "units";
                if (!entry.is_regular_file() || !owned || !fs::exists(copy)) continue;
                Bytes written = ReadBytes(entry.path());
                written.push_back(0x5a);
                if (writer == Writer::ByRename) {
                    const fs::path temporary = folder / "written.tmp";
                    WriteBytes(temporary, written);
                    fs::rename(temporary, entry.path());
                    continue;
                }
                const int fd = open(entry.path().c_str(), O_WRONLY | O_TRUNC);
                if (fd < 0 || write(fd, written.data(), written.size()) != static_cast<ssize_t>(written.size())) _exit(1);
                close(fd);
            }
        }
    });
}

RunOutcome RestoreBeforeRun(const fs::path& data, std::int64_t id) {
    PosixFileSystem posix;
    RunOutcome outcome;
    try {
        RestoreBefore(Backup{DatabaseFolder(posix, data)}, id);
    } catch (const Failure& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

TEST(KeptCopies, WritesBetweenRunsNeverReachTheWayBack) {
    const struct {
        const char* what;
        bool stopped;  // before its deletions: another program holds a section file
        Writer writer;
    } cases[] = {
        {"completed run, written in place", false, Writer::InPlace},
        {"completed run, written by rename", false, Writer::ByRename},
        {"stopped run, written in place", true, Writer::InPlace},
        {"stopped run, written by rename", true, Writer::ByRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        DatabaseBuilder build(scene.data());
        BuildSweepDatabase(build);
        const FolderState before = scene.Folders();
        PosixFileSystem posix;
        {
            std::unique_ptr<HeldLock> held;
            if (c.stopped) held = std::make_unique<HeldLock>(scene.data() / "scp00001.001");
            EXPECT_EQ(DeleteAsGo(posix, scene.data(), SweepSelection()).failure,
                      c.stopped ? "Cannot back up scp00001.001" : "");
        }
        ExpectNoCopySharesALiveFile(scene);
        WriteTheLiveFiles(scene, c.writer);
        ASSERT_EQ(DeleteAsGo(posix, scene.data(), {"0013"}).failure, "");
        ExpectNoCopySharesALiveFile(scene);
        WriteTheLiveFiles(scene, c.writer);

        ASSERT_EQ(RestoreBeforeRun(scene.data(), 1).failure, "");
        EXPECT_EQ(Differences(WithoutBackup(scene.Folders()), WithoutBackup(before)), std::vector<std::string>{});
        ExpectNoCopySharesALiveFile(scene);
    }
}

}  // namespace
}  // namespace vardeck::test
