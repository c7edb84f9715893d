#pragma once

#include <cstddef>
#include <functional>

namespace vardeck::posix {

// Runs work(i) for every i below count with up to `inFlight` calls under way
// at once, so that a disk (or a journal) serves them together instead of one
// after the other. Returns the result of the lowest i whose work returned
// non-zero (an errno), or 0 when every call returned 0; every i is tried.
int ForEachInFlight(std::size_t count, std::size_t inFlight, const std::function<int(std::size_t)>& work);

}  // namespace vardeck::posix
