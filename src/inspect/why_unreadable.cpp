#include "inspect/why_unreadable.h"

#include <cerrno>
#include <cstring>

namespace vardeck {

std::string WhyUnreadable(const CountedRead& read, std::size_t bytesNeeded) {
    switch (read.fault) {
        case ReadFault::None: return "can be read";
        case ReadFault::CannotOpen:
            if (read.error == ENOENT) return "is missing";
            if (read.error == EWOULDBLOCK) return "is locked by another process";
            return std::string("cannot be opened (") + std::strerror(read.error) + ")";
        case ReadFault::TooShort: return "is shorter than " + std::to_string(bytesNeeded) + " bytes";
        case ReadFault::NegativeCount: return "has a negative byte count";
        case ReadFault::ReadError: return std::string("cannot be read (") + std::strerror(read.error) + ")";
    }
    return "cannot be read";
}

}  // namespace vardeck
