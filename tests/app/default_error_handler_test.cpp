#include "app/default_error_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/failure.h"
#include "window_harness.h"

namespace vardeck::test {
namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Units.dir", "Units.dir."},
        {"I/O error 5", "I/O error 5."},
        {"Could not restore a/", "Could not restore a/."},  // "/" is the first byte above "."
        {"Done.", "Done."},
        {"Check!", "Check!"},
        {"rdsects.-", "rdsects.-"},
        {"", ""},
        {"caf\xc3\xa9", "caf\xc3\xa9."},  // bytes above 127 sort after "."
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(ErrorBoxText(text), shown) << text;
}

TEST(RunHandler, ShowsWhateverEscapesAHandlerInTheErrorBoxAndReturns) {
    ScriptedDialogs dialogs;
    RunHandler(dialogs, [] { throw Failure("Struct.dir"); });
    RunHandler(dialogs, [] { throw std::out_of_range("vector"); });
    RunHandler(dialogs, [] { throw 42; });
    RunHandler(dialogs, [] {});

    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Struct.dir.", "vector.", "Unexpected error."}));
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vardeck::test
