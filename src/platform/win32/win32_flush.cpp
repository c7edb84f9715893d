#include "platform/win32/win32_flush.h"

#include <algorithm>

#include "platform/win32/win32_io.h"
#include "platform/work_ahead.h"

namespace vardeck::win32 {
namespace {

IoStatus FlushData(const std::wstring& path) {
    // Write access is what FlushFileBuffers asks of the handle; the file is
    // the program's own hidden temporary, so no other program shares it.
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!file.valid()) return LastStatus();
    return FlushFileBuffers(file.get()) ? IoStatus::Ok() : LastStatus();
}

}  // namespace

std::vector<IoStatus> FlushFiles(std::span<const std::wstring> paths) {
    std::vector<IoStatus> statuses(paths.size());
    if (paths.empty()) return statuses;
    const std::size_t helpers = std::min(kFlushesInFlight, paths.size()) - 1;
    WorkAhead work(paths.size(), helpers, paths.size(), [&](std::size_t i) { statuses[i] = FlushData(paths[i]); });
    for (std::size_t i = 0; i < paths.size(); ++i) work.Take(i);
    return statuses;
}

}  // namespace vardeck::win32
