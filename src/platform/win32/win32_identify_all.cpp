// Win32FileSystem::IdentifyAll: the tens of thousands of files a run checks
// before its first change, each identified as Identify does, by a few threads
// while the caller takes the results in turn. The caller's thread finds each
// file's folder (opening the folders of the command is its alone); the
// threads make only the Win32 calls that follow, which depend on nothing else.

#include "platform/win32/win32_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {
namespace {

constexpr std::size_t kWindow = 1024;
// An identity is a few calls: a thread takes this many files at a time.
constexpr std::size_t kRun = 16;

}  // namespace

std::vector<Identified> Win32FileSystem::IdentifyAll(std::span<const FilePath> files) {
    if (files.size() < 2) return IdentifiesOneByOne(files);
    std::vector<Identified> results(files.size());
    std::vector<std::optional<Target>> targets;
    targets.reserve(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        IoStatus failure;
        targets.push_back(Locate(files[k], &failure));
        if (!targets.back() && !failure.Is(IoCondition::NotFound)) results[k].status = failure;
    }
    WorkAhead work(files.size(), kThreadsAhead, kWindow, [&](std::size_t k) {
        if (targets[k]) results[k].status = IdentifyLocated(*targets[k], &results[k].identity);
    }, kRun);
    for (std::size_t k = 0; k < files.size(); ++k) work.Take(k);
    return results;
}

}  // namespace vardeck
