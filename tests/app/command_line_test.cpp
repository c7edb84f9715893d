// The window's command line: every argument is a unit code; only "--help" and
// "--version" as the first argument are options, and they need no display.
#include <gtest/gtest.h>

#include <chrono>

#include "run_window_program.h"
#include "support/database_builder.h"
#include "window/command_line.h"

namespace vardeck::test {
namespace {

using namespace std::chrono_literals;

TEST(CommandLine, OnlyHelpAndVersionAsTheExactFirstArgumentAreOptions) {
    struct Case {
        std::vector<const char*> arguments;
        WindowRequest request;
    };
    const Case cases[] = {
        {{}, WindowRequest::ShowWindow},
        {{"--help"}, WindowRequest::PrintHelp},
        {{"--version"}, WindowRequest::PrintVersion},
        {{"--help", "0012"}, WindowRequest::PrintHelp},
        {{"0012", "--help"}, WindowRequest::ShowWindow},
        {{"-help"}, WindowRequest::ShowWindow},
        {{"--HELP"}, WindowRequest::ShowWindow},
        {{"--help="}, WindowRequest::ShowWindow},
        {{"-v"}, WindowRequest::ShowWindow},
        {{"--"}, WindowRequest::ShowWindow},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"vardeck-delete"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(RequestOf(static_cast<int>(argv.size()), argv.data()), c.request)
            << (c.arguments.empty() ? "(none)" : c.arguments.front());
    }

    // What Qt would take as its own options are unit codes like any other.
    const char* qtLike[] = {"vardeck-delete", "-reverse", "2861", "-style", "4047", "-platform", "xcb", "--", "-12x"};
    EXPECT_EQ(SelectionFromArguments(9, qtLike),
              (StringList{"-reverse", "2861", "-style", "4047", "-platform", "xcb", "--", "-12x"}));
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutADisplay) {
    ScratchFolder scratch;
    const WindowProgramRun help = RunWindowProgram({"--help", "0012"}, {}, scratch.root(), 20s);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vardeck-delete [CODE...]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    const WindowProgramRun version = RunWindowProgram({"--version"}, {}, scratch.root(), 20s);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "vardeck-delete " VARDECK_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, WithoutADisplayTheProgramSaysSoInOneLineInsteadOfAborting) {
    ScratchFolder scratch;
    const WindowProgramRun unset = RunWindowProgram({"0012"}, {}, scratch.root(), 20s);
    EXPECT_EQ(unset.exitStatus, 1);
    ASSERT_EQ(unset.ErrLines().size(), 1u) << unset.err;
    EXPECT_TRUE(unset.err.starts_with("vardeck-delete: no display")) << unset.err;

    // A display named but not there.
    const WindowProgramRun gone =
        RunWindowProgram({"0012"}, {"DISPLAY=:97", "QT_QPA_PLATFORM=xcb"}, scratch.root(), 20s);
    EXPECT_EQ(gone.exitStatus, 1);
    ASSERT_EQ(gone.ErrLines().size(), 1u) << gone.err;
    EXPECT_TRUE(gone.err.starts_with("vardeck-delete: cannot open the display \":97\"")) << gone.err;
}

TEST(CommandLine, NoArgumentChangesThePlatformOrTheStyle) {
    ScratchFolder scratch;
    // Were -platform taken, Qt would end the program at once for want of the
    // plugin; were -style taken, it would warn that there is no such style.
    const WindowProgramRun run =
        RunWindowProgram({"-platform", "nosuchplatform", "-style", "nosuchstyle", "-reverse", "--", "-12x"},
                         {"QT_QPA_PLATFORM=offscreen"}, scratch.root(), 3s);
    EXPECT_TRUE(run.stillRunning) << "exit status " << run.exitStatus << ": " << run.err;
    EXPECT_EQ(run.err.find("nosuch"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vardeck::test
