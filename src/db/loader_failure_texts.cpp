#include "db/loader_failure_texts.h"

#include <cerrno>

namespace vardeck {
namespace {

std::string IoErrorText(int error) { return "I/O error " + std::to_string(error); }

std::string OpenFailureText(int error) {
    switch (error) {
        case ENOENT: return "File not found";
        case EACCES:
        case EPERM:
        case EROFS: return "File access denied";
        default: return IoErrorText(error);
    }
}

// The texts shared by both kinds of file once it is open.
std::string ContentFailureText(const CountedRead& read) {
    switch (read.fault) {
        case ReadFault::TooShort: return "Read beyond end of file";
        case ReadFault::NegativeCount: return "Range check error";
        default: return IoErrorText(read.error);
    }
}

}  // namespace

std::string DirectoryReadFailureText(const CountedRead& read) {
    if (read.fault == ReadFault::CannotOpen) return OpenFailureText(read.error);
    return ContentFailureText(read);
}

std::string DataFileFailureText(const CountedRead& read, const FilePath& file) {
    if (read.fault == ReadFault::CannotOpen) return "Cannot open file " + file.leaf;
    return ContentFailureText(read);
}

}  // namespace vardeck
