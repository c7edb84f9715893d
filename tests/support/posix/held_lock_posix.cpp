/*
 * Holds a file with flock, which belongs to the open descriptor, so a hold also conflicts with
 * other descriptors of this same process. The descriptor travels in the header's void pointer as
 * an integer.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "support/held_lock.h"

namespace vardeck::test {
namespace {

int DescriptorOf(void* held) { return static_cast<int>(reinterpret_cast<std::intptr_t>(held)); }

}  // namespace

HeldLock::HeldLock(const std::filesystem::path& file, bool shared) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot lock " + file.string());
    }
    held_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

HeldLock::~HeldLock() { close(DescriptorOf(held_)); }

bool CanHold(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared request is refused while another descriptor holds the file exclusively, but granted
    // beside shared holds; the close drops it again.
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd);
    return locked;
}

}  // namespace vardeck::test
