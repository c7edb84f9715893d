/*
 * Translates between errno values and the conditions of IoStatus. StatusOf sorts an errno into a
 * condition and keeps the errno as the code, while Failed goes the other way and picks one errno
 * to stand for a condition. Text turns the code into words.
 */
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace vardeck {

// Each errno picked for a failure is one that StatusOf sorts back into the same condition; a value
// outside the cases ends as EIO.
IoStatus IoStatus::Failed(IoCondition which) {
    switch (which) {
        case IoCondition::None: return Ok();
        case IoCondition::NotFound: return {which, ENOENT};
        case IoCondition::Locked: return {which, EWOULDBLOCK};
        case IoCondition::Changed: return {which, ESTALE};
        case IoCondition::NoRoom: return {which, ENOSPC};
        case IoCondition::AccessDenied: return {which, EACCES};
        case IoCondition::NotFolder: return {which, ENOTDIR};
        case IoCondition::Other: break;
    }
    return {IoCondition::Other, EIO};
}

IoStatus IoStatus::NameRefused() { return {IoCondition::Other, EINVAL}; }
IoStatus IoStatus::FolderInTheWay() { return {IoCondition::Other, EISDIR}; }
IoStatus IoStatus::NameTaken() { return {IoCondition::Other, EEXIST}; }

std::string IoStatus::Text() const { return std::strerror(code); }

namespace posix {

IoStatus StatusOf(int error) {
    switch (error) {
        case 0: return IoStatus::Ok();
        case ENOENT: return {IoCondition::NotFound, error};
        case EWOULDBLOCK: return {IoCondition::Locked, error};
        case ESTALE: return {IoCondition::Changed, error};
        case ENOSPC:
        // A used-up quota counts as a full disk, but the code stays EDQUOT, so Text can still tell
        // them apart.
        case EDQUOT: return {IoCondition::NoRoom, error};
        case EACCES:
        case EPERM:
        case EROFS: return {IoCondition::AccessDenied, error};
        case ENOTDIR: return {IoCondition::NotFolder, error};
        default: return {IoCondition::Other, error};
    }
}

}  // namespace posix
}  // namespace vardeck
