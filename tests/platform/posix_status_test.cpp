/*
 * Checks that an errno value becomes the right IoCondition while its number and the system's text
 * are kept, and that a status made from a condition alone carries a number that leads back to that
 * condition.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace vardeck {
namespace {

// The errors the program tells apart, as the system reports them; every other
// keeps its number for "I/O error %d".
TEST(PosixStatus, EachErrorIsTheConditionTheProgramTellsApartWithItsNumberAndText) {
    const std::pair<int, IoCondition> cases[] = {
        {0, IoCondition::None},          {ENOENT, IoCondition::NotFound},     {EWOULDBLOCK, IoCondition::Locked},
        {ESTALE, IoCondition::Changed},  {ENOSPC, IoCondition::NoRoom},       {EDQUOT, IoCondition::NoRoom},
        {EACCES, IoCondition::AccessDenied}, {EPERM, IoCondition::AccessDenied}, {EROFS, IoCondition::AccessDenied},
        {ENOTDIR, IoCondition::NotFolder}, {EIO, IoCondition::Other},         {EMFILE, IoCondition::Other},
    };
    for (const auto& [error, condition] : cases) {
        const IoStatus status = posix::StatusOf(error);
        EXPECT_EQ(status.condition, condition) << error;
        EXPECT_EQ(status.code, error);
        // Zero is no error, so its text is not compared.
        if (error != 0) {
            EXPECT_EQ(status.Text(), std::strerror(error));
        }
    }
    // The way back: several errors share a condition, as EACCES, EPERM and EROFS do, so the number
    // Failed picks need only map to the same condition.
    for (IoCondition condition : {IoCondition::NotFound, IoCondition::Locked, IoCondition::Changed,
                                  IoCondition::NoRoom, IoCondition::AccessDenied, IoCondition::NotFolder,
                                  IoCondition::Other})
        EXPECT_EQ(posix::StatusOf(IoStatus::Failed(condition).code).condition, condition);
}

}  // namespace
}  // namespace vardeck
