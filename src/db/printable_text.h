#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vardeck {

// Unit codes and file names come from data and may hold any byte. They are
// shown with every byte outside printable ASCII, and the backslash, written as
// \xNN, so that output is plain ASCII (and valid JSON) and nothing is lost.
std::string Printable(std::string_view bytes);

// A path the user chose, shown as the platform writes it: its bytes as the
// system writes names (the ANSI code page on Windows), escaped the same way,
// but its own separator stays as it is ("D:\tcs\data" on Windows).
std::string PrintablePath(const std::filesystem::path& path);

// The reverse for codes typed on the command line: "\xNN" becomes that byte,
// everything else stays as typed. So every code `list` shows can be passed back.
std::string DecodeCodeArgument(std::string_view argument);

// The text of an error box: a full stop is added when the last character sorts
// after ".".
std::string ErrorBoxText(std::string_view failure);

}  // namespace vardeck
