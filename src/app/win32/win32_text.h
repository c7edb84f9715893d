#pragma once

#include <string>
#include <string_view>

namespace vardeck {

// The window's texts are UTF-8; the Win32 API's are UTF-16.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// A unit code as the traffic system's own programs show it: its bytes read
// in the system's ANSI code page. A control character (a NUL among them,
// which would end the text) is shown as its picture (U+2400 and on), so no
// byte of a code goes unseen.
std::wstring ShownCode(std::string_view code);

// Text from the command line as the program's own bytes: in the ANSI code
// page, as the traffic system's programs take their arguments.
std::string AnsiFromWide(std::wstring_view wide);

}  // namespace vardeck
