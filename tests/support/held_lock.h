#pragma once

#include <sys/file.h>

#include <filesystem>

namespace vardeck::test {

// A lock held on a file through a descriptor of the test's own, for as long as
// it lives, as another process of the traffic system holds a file it writes.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file, int operation = LOCK_EX);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

}  // namespace vardeck::test
