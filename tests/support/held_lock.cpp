/*
 * Takes a flock on an existing file through a descriptor of its own and keeps it until
 * destruction, when closing the descriptor drops the lock.
 */
#include "support/held_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace vardeck::test {

HeldLock::HeldLock(const std::filesystem::path& file, int operation) : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || flock(fd_, operation | LOCK_NB) != 0) {
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("cannot lock " + file.string());
    }
}

HeldLock::~HeldLock() { close(fd_); }

}  // namespace vardeck::test
