#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/file_system.h"

namespace vardeck {

// Identifies `count` files through IdentifyAll a few thousand at a time, so
// that the paths asked for never outgrow what the caller keeps of them:
// pathOf(i) gives the i-th file, use(i, identified) takes its result, in order.
template <typename PathOf, typename Use>
void IdentifyInGroups(FileSystem& fs, std::size_t count, PathOf pathOf, Use use) {
    constexpr std::size_t kGroup = 4096;
    std::vector<FilePath> files;
    for (std::size_t first = 0; first < count; first += kGroup) {
        const std::size_t end = std::min(count, first + kGroup);
        files.clear();
        for (std::size_t i = first; i < end; ++i) files.push_back(pathOf(i));
        const std::vector<Identified> now = fs.IdentifyAll(files);
        for (std::size_t i = first; i < end; ++i) use(i, now[i - first]);
    }
}

}  // namespace vardeck
