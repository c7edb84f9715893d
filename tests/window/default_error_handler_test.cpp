/*
 * Throws different things through RunHandler and checks that each gives one text in the error box,
 * and that control comes back for the next call.
 */
#include "window/default_error_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/failure.h"
#include "fake_view.h"

namespace vardeck::test {
namespace {

TEST(RunHandler, ShowsWhateverEscapesAHandlerInTheErrorBoxAndReturns) {
    FakeView view;
    RunHandler(view, [] { throw Failure("Struct.dir"); });
    RunHandler(view, [] { throw std::out_of_range("vector"); });
    // Something that is not an exception has no text of its own, so a fixed one is shown.
    RunHandler(view, [] { throw 42; });
    RunHandler(view, [] { throw Failure("Could not restore units.dir, det00012.dta"); });
    // A text that already ends in a full stop gets no second one.
    RunHandler(view, [] { throw Failure("Done."); });
    RunHandler(view, [] {});

    EXPECT_EQ(view.errors, (std::vector<std::string>{"Struct.dir.", "vector.", "Unexpected error.",
                                                      "Could not restore units.dir, det00012.dta.", "Done."}));
    EXPECT_TRUE(view.messages.empty());
}

}  // namespace
}  // namespace vardeck::test
