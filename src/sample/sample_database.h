#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/file_system.h"

namespace vardeck {

struct SampleOptions {
    int units = 40;  // 0 to kMaxSampleUnits
    std::uint64_t seed = 1;
    bool upperCaseNames = false;  // every name in data/ and divr/ in capitals, as copied from Windows
};

inline constexpr int kMaxSampleUnits = 9000;

// Writes a synthetic database into root/data and its route folder root/divr:
// units in and out of service, their detectors, links and own files, sections
// with member value files, configuration lists, history and time-of-day table,
// and diversion routes, all consistent so that a deletion run of any units
// succeeds. The same options give the same bytes on every machine. Fails with
// vardeck::Failure when a folder is not empty or a file cannot be written;
// never replaces or deletes an existing file. Every file is written through
// the file system given (the platform's own, without one).
void WriteSampleDatabase(FileSystem& fs, const std::filesystem::path& root, const SampleOptions& options);
void WriteSampleDatabase(const std::filesystem::path& root, const SampleOptions& options);

}  // namespace vardeck
