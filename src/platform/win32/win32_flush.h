#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/io_status.h"

// Flushes the program's own new files, each by its handle: Windows has no
// flush of a whole volume that a program without administrator rights may
// call, and a neighbour's writes are not the run's to wait for anyway.
namespace vardeck::win32 {

// Flushes under way at once, each on a thread of its own: a disk (and the
// file system's log) serves them together instead of one after the other.
constexpr std::size_t kFlushesInFlight = 16;

// Makes the data of each file (a path in the \\?\ form) durable with
// FlushFileBuffers, several at a time. The status of each, in the order given.
std::vector<IoStatus> FlushFiles(std::span<const std::wstring> paths);

}  // namespace vardeck::win32
