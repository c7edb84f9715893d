/*
 * Turns the fault of a counted read into a phrase, adding the status text where an open or read
 * failure has no wording of its own.
 */
#include "inspect/why_unreadable.h"


namespace vardeck {

std::string WhyUnreadable(const CountedRead& read, std::size_t bytesNeeded) {
    switch (read.fault) {
        case ReadFault::None: return "can be read";
        case ReadFault::CannotOpen:
            if (read.status.Is(IoCondition::NotFound)) return "is missing";
            if (read.status.Is(IoCondition::Locked)) return "is locked by another process";
            return std::string("cannot be opened (") + read.status.Text() + ")";
        case ReadFault::TooShort: return "is shorter than " + std::to_string(bytesNeeded) + " bytes";
        case ReadFault::NegativeCount: return "has a negative byte count";
        case ReadFault::ReadError: return std::string("cannot be read (") + read.status.Text() + ")";
    }
    // Reached when the fault matches none of the cases above, since each of them returns.
    return "cannot be read";
}

}  // namespace vardeck
