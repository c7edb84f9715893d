#pragma once

#include <filesystem>

namespace vardeck::test {

// A file held by the test itself, for as long as it lives, as another process
// of the traffic system holds a file it writes: on Linux a lock through a
// descriptor of the test's own (exclusive, or shared), on Windows the file
// opened with sharing denied (a shared hold lets others read it).
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file, bool shared = false);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    void* held_;  // the descriptor or handle
};

// True when the test could hold the file now: no one else holds it.
bool CanHold(const std::filesystem::path& file);

}  // namespace vardeck::test
