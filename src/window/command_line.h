#pragma once

#include <optional>

#include "db/string_list.h"

namespace vardeck {

// What the window's command line asks for. Every argument is a unit code to
// tick in advance, save "--help" and "--version" as the very first argument:
// they print and end the program without a display.
enum class WindowRequest { ShowWindow, PrintHelp, PrintVersion };

WindowRequest RequestOf(int argc, const char* const* argv);

// The advance selection: every argument after the program's name, unaltered
// and in order; absent when there is none.
std::optional<StringList> SelectionFromArguments(int argc, const char* const* argv);

// The text "--help" prints.
const char* HelpText();

}  // namespace vardeck
