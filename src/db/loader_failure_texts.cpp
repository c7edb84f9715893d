/*
 * Turns the fault of a CountedRead into the short text shown to the user. Both public functions
 * settle CannotOpen themselves, a directory by its I/O condition and a data file by its leaf name,
 * and hand the other faults to one shared switch.
 */
#include "db/loader_failure_texts.h"

namespace vardeck {
namespace {

std::string IoErrorText(const IoStatus& status) { return "I/O error " + std::to_string(status.code); }

std::string OpenFailureText(const IoStatus& status) {
    switch (status.condition) {
        case IoCondition::NotFound: return "File not found";
        case IoCondition::AccessDenied: return "File access denied";
        default: return IoErrorText(status);
    }
}

// The texts shared by both kinds of file once it is open.
std::string ContentFailureText(const CountedRead& read) {
    switch (read.fault) {
        case ReadFault::TooShort: return "Read beyond end of file";
        case ReadFault::NegativeCount: return "Range check error";
        // Meant for ReadError, whose status holds the code; None would land here too, so callers
        // check ok() first.
        default: return IoErrorText(read.status);
    }
}

}  // namespace

std::string DirectoryReadFailureText(const CountedRead& read) {
    if (read.fault == ReadFault::CannotOpen) return OpenFailureText(read.status);
    return ContentFailureText(read);
}

std::string DataFileFailureText(const CountedRead& read, const FilePath& file) {
    if (read.fault == ReadFault::CannotOpen) return "Cannot open file " + file.leaf;
    return ContentFailureText(read);
}

}  // namespace vardeck
