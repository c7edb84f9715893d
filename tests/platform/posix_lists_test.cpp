// PosixFileSystem's lists of files opened, identified or linked together: each
// file meets what it meets when the list is taken one file at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"
#include "platform_fixture.h"

namespace vardeck {
namespace {

namespace fs = std::filesystem;
using test::HeldLock;
using test::WriteText;

// What one file of the list gave: the open's errno, then its content (read
// in two pieces, across the head read ahead) and its identity.
struct Seen {
    int error = 0;
    std::string content;
    FileIdentity identity;
    bool operator==(const Seen&) const = default;
};

Seen SeenOf(IoStatus status, std::unique_ptr<ReadableFile> file) {
    if (!status.ok()) return {status.code, {}, {}};
    std::string content(file->Size() + 1, '\0');
    std::size_t first = 0, rest = 0;
    if (IoStatus read = file->Read(content.data(), 3, &first); !read.ok()) return {-read.code, {}, {}};
    if (IoStatus read = file->Read(content.data() + first, content.size() - first, &rest); !read.ok())
        return {-read.code, {}, {}};
    content.resize(first + rest);
    return {0, content, file->Identity()};
}

void OverwriteInPlace(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    close(fd);
}

class PosixLists : public ::testing::Test {
protected:
    PosixLists() {
        WriteText(Disk("a.dta"), "alpha");
        WriteText(Disk("B.DTA"), "bravo, in upper case");
        fs::create_symlink("a.dta", Disk("link.dta"));
        fs::create_directory(Disk("folder.dta"));
        WriteText(Disk("held.dta"), "held by another process");
        WriteText(Disk("empty.dta"), "");
        WriteText(Disk("long.dta"), std::string(3000, 'x'));
        WriteText(Disk("changes.dta"), "before");
    }

    FolderPath Data() const { return {scratch.data(), {}}; }
    FilePath File(std::string leaf) const { return In(Data(), std::move(leaf)); }
    fs::path Disk(const std::string& relative) const { return scratch.data() / relative; }

    std::vector<FilePath> Files() const {
        std::vector<FilePath> files;
        for (const char* leaf : {"a.dta", "b.dta", "missing.dta", "link.dta", "folder.dta", "held.dta", "a.dta",
                                 "empty.dta", "long.dta", "changes.dta", "a/b", "A.DTA"})
            files.push_back(File(leaf));
        return files;
    }

    test::ScratchFolder scratch;
    PosixFileSystem posix;
};

TEST_F(PosixLists, FilesOpenedAheadAreWhatOpenGivesInTurn) {
    const HeldLock held(Disk("held.dta"));
    for (OpenMode mode : {OpenMode::ReadExclusive, OpenMode::ReadWriteShared}) {
        SCOPED_TRACE(mode == OpenMode::ReadExclusive ? "exclusive" : "shared");
        WriteText(Disk("changes.dta"), "before");
        std::vector<Seen> inTurn;
        for (const FilePath& file : Files()) {
            std::unique_ptr<ReadableFile> opened;
            const IoStatus status = posix.Open(file, mode, &opened);
            inTurn.push_back(SeenOf(status, std::move(opened)));
        }
        WriteText(Disk("changes.dta"), "before");
        std::vector<Seen> ahead;
        const std::vector<FilePath> list = Files();
        const auto files = posix.OpenAhead(list, mode, 4);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Changed in place (same size, no truncation: never empty to a
            // thread reading it meanwhile) once the list is under way, before its turn.
            if (i == 2) OverwriteInPlace(Disk("changes.dta"), "after!");
            std::unique_ptr<ReadableFile> opened;
            const IoStatus status = files->Next(&opened);
            ahead.push_back(SeenOf(status, std::move(opened)));
        }
        ASSERT_EQ(ahead.size(), inTurn.size());
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            if (Files()[i].leaf == "changes.dta") {
                EXPECT_EQ(ahead[i].content, "after!");
                continue;
            }
            EXPECT_EQ(ahead[i], inTurn[i]) << Files()[i].leaf;
        }
        EXPECT_EQ(inTurn[5].error, mode == OpenMode::ReadExclusive ? EWOULDBLOCK : 0);
        EXPECT_EQ(inTurn[1].content, "bravo, in upper case") << "the other letter case is found";
    }
}

// A read ahead stops at the end a status call saw, without asking once more;
// a file that grew or shrank since is still read to its real end.
TEST_F(PosixLists, AFileIsReadToItsEndWhereverItsStatusCallPutIt) {
    const std::string content = "seventeen bytes..";
    WriteText(Disk("read.dta"), content);
    for (const std::uint64_t endSeen : {std::uint64_t{17}, std::uint64_t{5}, std::uint64_t{40}, std::uint64_t{0}}) {
        SCOPED_TRACE(endSeen);
        const int fd = ::open(Disk("read.dta").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string buffer(64, '\0');
        std::size_t got = 0;
        EXPECT_EQ(posix::ReadFully(fd, buffer.data(), buffer.size(), &got, endSeen), 0);
        close(fd);
        EXPECT_EQ(buffer.substr(0, got), content);
    }
}

TEST_F(PosixLists, FilesIdentifiedTogetherAreWhatIdentifyGivesEach) {
    const std::vector<FilePath> list = Files();
    const std::vector<Identified> together = posix.IdentifyAll(list);
    ASSERT_EQ(together.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<FileIdentity> alone;
        const IoStatus status = posix.Identify(list[i], &alone);
        EXPECT_EQ(together[i].status.code, status.code) << list[i].leaf;
        EXPECT_EQ(together[i].identity, alone) << list[i].leaf;
    }
    EXPECT_TRUE(together[1].identity.has_value()) << "the other letter case is found";
    EXPECT_FALSE(together[3].identity.has_value()) << "a link is no file";
}

TEST_F(PosixLists, LinksQueuedAreWhatLinkFileMakesInTurnAndStopAtTheFirstFailure) {
    for (const char* folder : {"one", "all", "stop"}) fs::create_directory(Disk(folder));
    for (const char* folder : {"one", "all"}) WriteText(Disk(folder) / "long.dta", "an older copy");
    auto linksInto = [&](const char* folder, const std::vector<std::string>& leaves) {
        std::vector<FileLink> links;
        for (const std::string& leaf : leaves) links.push_back({File(leaf), In(Data().Sub(folder), leaf)});
        return links;
    };
    // Listed first, so that the listings can tell where a link is made at once.
    std::vector<std::string> names;
    for (const char* folder : {"", "one", "all", "stop"})
        ASSERT_TRUE(posix.List(folder[0] ? Data().Sub(folder) : Data(), NamePattern::Glob("*"), &names).ok());

    // A source in another letter case, a name taken by an older copy, a plain link.
    const std::vector<std::string> leaves = {"a.dta", "b.dta", "empty.dta", "long.dta", "changes.dta"};
    for (const FileLink& link : linksInto("one", leaves)) ASSERT_TRUE(posix.LinkFile(link.existing, link.link).ok());
    // Taken only once all are added, so that the thread makes what it can of them first.
    auto linkAll = [&](const std::vector<FileLink>& links) {
        const std::unique_ptr<LinkQueue> queue = posix.StartLinking();
        for (const FileLink& link : links) queue->Add(link);
        std::vector<IoStatus> made;
        for (std::size_t i = 0; i < links.size(); ++i) {
            made.push_back(queue->Take());
            if (!made.back().ok()) break;
        }
        return made;
    };
    const std::vector<IoStatus> made = linkAll(linksInto("all", leaves));
    ASSERT_EQ(made.size(), leaves.size());
    for (const IoStatus& status : made) EXPECT_TRUE(status.ok());
    auto inodesOf = [&](const char* folder) {
        std::map<std::string, ino_t> inodes;
        for (const auto& entry : fs::directory_iterator(Disk(folder))) {
            struct stat st {};
            lstat(entry.path().c_str(), &st);
            inodes[entry.path().filename()] = st.st_ino;
        }
        return inodes;
    };
    EXPECT_EQ(inodesOf("all"), inodesOf("one"));

    const std::vector<IoStatus> stopped = linkAll(linksInto("stop", {"a.dta", "missing.dta", "empty.dta", "long.dta"}));
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_TRUE(stopped[0].ok());
    EXPECT_EQ(stopped[1].condition, IoCondition::NotFound);
    EXPECT_EQ(inodesOf("stop").size(), 1u) << "no link after the failure is left";
}

// A caller with thousands of links takes each as soon as it is ready, while
// it still adds: the queue lets go of the links taken as the thread goes on.
TEST_F(PosixLists, LinksTakenAsTheyAreReadyAreMadeInOrderAndStopAtTheFirstFailure) {
    fs::create_directory(Disk("many"));
    const std::size_t count = 600, missing = 450;
    std::vector<FileLink> links;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string leaf = "n" + std::to_string(i) + ".dta";
        if (i != missing) WriteText(Disk(leaf), leaf);
        links.push_back({File(leaf), In(Data().Sub("many"), leaf)});
    }
    std::vector<std::string> names;
    for (const FolderPath& folder : {Data(), Data().Sub("many")})
        ASSERT_TRUE(posix.List(folder, NamePattern::Glob("*"), &names).ok());

    std::vector<IoStatus> made;
    {
        const std::unique_ptr<LinkQueue> queue = posix.StartLinking();
        auto take = [&] {
            made.push_back(queue->Take());
            return made.back().ok();
        };
        bool stopped = false;
        for (const FileLink& link : links) {
            queue->Add(link);
            while (!stopped && made.size() < links.size() && queue->Ready()) stopped = !take();
            if (stopped) break;
        }
        while (!stopped && made.size() < links.size()) stopped = !take();
    }
    ASSERT_EQ(made.size(), missing + 1);
    EXPECT_EQ(made.back().condition, IoCondition::NotFound);
    std::size_t standing = 0;
    for (const auto& entry : fs::directory_iterator(Disk("many"))) {
        struct stat linked {}, source {};
        ASSERT_EQ(lstat(entry.path().c_str(), &linked), 0);
        ASSERT_EQ(lstat(Disk(entry.path().filename()).c_str(), &source), 0);
        EXPECT_EQ(linked.st_ino, source.st_ino) << entry.path();
        ++standing;
    }
    EXPECT_EQ(standing, missing) << "every link before the failure stands, none after it";
}

}  // namespace
}  // namespace vardeck
