#pragma once

namespace vardeck {

// The window class and the control ids of Form1 on Windows; tests find the
// controls by them.
inline constexpr wchar_t kForm1Class[] = L"TForm1";
inline constexpr int kCheckListId = 100;  // CB
inline constexpr int kStatusBarId = 101;  // SB1

// Sizes in pixels at 96 dots per inch; the window scales them to its monitor.
inline constexpr int kOuterLeft = 136;
inline constexpr int kOuterTop = 182;
inline constexpr int kOuterWidth = 446;
inline constexpr int kOuterHeight = 407;
inline constexpr int kStatusBarHeight = 17;
inline constexpr int kFontPoints = 8;

}  // namespace vardeck
