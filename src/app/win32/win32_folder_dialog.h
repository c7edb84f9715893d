#pragma once

#include <windows.h>

#include <filesystem>

namespace vardeck {

// The shell's folder browser, modal to `owner`: rooted at the computer's
// drives, `start` selected when it opens, the selected folder's path shown
// as a status line, the newer resizable style, no button to make a folder.
// OK stays available whatever is selected. Gives the chosen folder, or
// `start` when the user cancels or chooses what is no folder of the file
// system.
std::filesystem::path BrowseForFolder(HWND owner, const std::filesystem::path& start);

}  // namespace vardeck
