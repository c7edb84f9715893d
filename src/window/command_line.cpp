/*
 * Reads the program's arguments in two independent ways: RequestOf looks at the first one alone,
 * and SelectionFromArguments takes them all as codes.
 */
#include "window/command_line.h"

#include <string_view>

namespace vardeck {

WindowRequest RequestOf(int argc, const char* const* argv) {
    if (argc < 2) return WindowRequest::ShowWindow;
    const std::string_view first = argv[1];
    // Later positions are not looked at: "0012 --help" opens the window, and "--help" becomes a
    // code to tick.
    if (first == "--help") return WindowRequest::PrintHelp;
    if (first == "--version") return WindowRequest::PrintVersion;
    return WindowRequest::ShowWindow;
}

std::optional<StringList> SelectionFromArguments(int argc, const char* const* argv) {
    if (argc <= 1) return std::nullopt;
    StringList selection;
    // No option is filtered out here, so a caller must settle RequestOf first, or a leading
    // "--help" ends up in the selection.
    for (int i = 1; i < argc; ++i) selection.Add(argv[i]);
    return selection;
}

const char* HelpText() {
    return "Usage: vardeck-delete [CODE...]\n"
           "\n"
           "Lists the intersections (units) in service of the traffic-signal database in the\n"
           "current folder (the folder holding units.dir) and deletes the ticked ones with\n"
           "everything that depends on them, after copying every file it changes into the\n"
           "backup folder \"restore\". Started elsewhere, it offers \"DataBase\" to pick the folder.\n"
           "\n"
           "Every argument is a unit code to tick in advance, also one that starts with \"-\".\n"
           "Only as the first argument:\n"
           "  --help       show this text\n"
           "  --version    show the version\n";
}

}  // namespace vardeck
