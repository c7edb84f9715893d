// The system calls a deletion run cannot do without, made on two threads as
// fast as they go, with nothing checked, predicted or recorded: the load
// opens, locks and reads every file of the folder; the backup opens and locks
// each file to be deleted and gives it two second names (the backup's and the
// run's record's), and copies each file to be rewritten, its copies made
// durable together; then each file to be deleted is opened, locked and
// deleted, and each one rewritten gets a new version, made durable together
// and renamed over it. bench/run times it against `cp -a` as R2's floor.
//
// usage: vardeck-bench-least-run FOLDER DELETED WRITTEN
//   FOLDER   a database folder beside empty folders "kept" and "record"
//   DELETED  NUL-separated paths, from FOLDER, of the files the run deletes
//   WRITTEN  the same for the files it rewrites

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 2;

std::vector<std::string> ReadList(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> list;
    std::string item;
    while (std::getline(in, item, '\0'))
        if (!item.empty()) list.push_back(item);
    return list;
}

// Each item on one of the threads, as they come free.
void OnThreads(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (std::size_t k; (k = next++) < count;) work(k);
        });
    for (std::thread& thread : threads) thread.join();
}

int OpenLocked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// One name per file in a flat folder: the same count of names as the run makes.
std::string Flat(std::string path) {
    for (char& c : path)
        if (c == '/') c = '_';
    return path;
}

void CopyTo(int in, const std::string& target) {
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[1 << 16];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
        if (write(out, buffer, static_cast<std::size_t>(n)) != n) break;
    close(out);
}

void SyncFileSystem(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    syncfs(fd);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vardeck-bench-least-run FOLDER DELETED WRITTEN\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string kept = folder + "/../kept/";
    const std::string record = folder + "/../record/";
    const std::vector<std::string> deleted = ReadList(argv[2]);
    const std::vector<std::string> written = ReadList(argv[3]);

    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) all.push_back(entry.path().string());
    OnThreads(all.size(), [&](std::size_t k) {
        const int fd = OpenLocked(all[k]);
        struct stat st {};
        char head[4096];
        if (fd < 0 || fstat(fd, &st) != 0 || read(fd, head, sizeof head) < 0) std::perror(all[k].c_str());
        if (fd >= 0) close(fd);
    });

    OnThreads(deleted.size(), [&](std::size_t k) {
        const int fd = OpenLocked(folder + "/" + deleted[k]);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (const std::string& to : {kept, record})
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (to + Flat(deleted[k])).c_str(), AT_SYMLINK_FOLLOW) != 0)
                std::perror(deleted[k].c_str());
        close(fd);
    });
    OnThreads(written.size(), [&](std::size_t k) {
        const int fd = OpenLocked(folder + "/" + written[k]);
        CopyTo(fd, kept + Flat(written[k]) + ".part");
        close(fd);
    });
    SyncFileSystem(folder);
    OnThreads(written.size(), [&](std::size_t k) {
        const std::string copy = kept + Flat(written[k]);
        std::rename((copy + ".part").c_str(), copy.c_str());
    });

    OnThreads(deleted.size(), [&](std::size_t k) {
        const std::string path = folder + "/" + deleted[k];
        const int fd = OpenLocked(path);
        if (unlink(path.c_str()) != 0) std::perror(path.c_str());
        close(fd);
    });
    OnThreads(written.size(), [&](std::size_t k) {
        const std::string path = folder + "/" + written[k];
        const int fd = OpenLocked(path);
        if (fd < 0) return;  // deleted once emptied
        CopyTo(fd, path + ".part");
        close(fd);
    });
    SyncFileSystem(folder);
    OnThreads(written.size(), [&](std::size_t k) {
        const std::string path = folder + "/" + written[k];
        if (fs::exists(path + ".part")) std::rename((path + ".part").c_str(), path.c_str());
    });
    return 0;
}
