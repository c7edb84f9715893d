/*
 * Checks that an exception thrown inside a handler ends as one text in the error box, and that a
 * handler that throws nothing shows none.
 */
#include "app/default_error_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/failure.h"
#include "window_harness.h"

namespace vardeck::test {
namespace {

TEST(RunHandler, ShowsWhateverEscapesAHandlerInTheErrorBoxAndReturns) {
    ScriptedDialogs dialogs;
    RunHandler(dialogs, [] { throw Failure("Struct.dir"); });
    RunHandler(dialogs, [] { throw std::out_of_range("vector"); });
    // An int carries no message, so a fixed text stands in.
    RunHandler(dialogs, [] { throw 42; });
    RunHandler(dialogs, [] {});

    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Struct.dir.", "vector.", "Unexpected error."}));
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vardeck::test
