#pragma once

// What the window driver and its hook agree on. The driver posts the query
// message to a window of the program under test, with the driver's own
// window as wParam; the hook, running inside that program's UI thread, sees
// it come out of the queue and answers with a WM_COPYDATA of UTF-16 text.
// (Menus and fonts can only be read from inside the process that owns them.)

namespace vardeck::driver {

inline constexpr wchar_t kQueryMessage[] = L"VardeckWindowDriverQuery";
inline constexpr wchar_t kHookLibrary[] = L"vardeck-window-driver-hook.dll";
inline constexpr char kHookProcedure[] = "VardeckWindowDriverHook";
inline constexpr unsigned long kDescriptionTag = 0x56445744;  // COPYDATASTRUCT::dwData of an answer

}  // namespace vardeck::driver
