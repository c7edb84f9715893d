// vardeck-delete.exe: the window on Windows. Every argument is a unit code
// to tick in advance, taken in the system's ANSI code page as the traffic
// system's own programs take it.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/win32/win32_text.h"
#include "app/win32/win32_window_program.h"
#include "window/application_title.h"
#include "window/command_line.h"

#ifndef VARDECK_VERSION
#define VARDECK_VERSION "unknown"
#endif

namespace {

// The program's arguments as bytes, its own name first.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(vardeck::AnsiFromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

// --help and --version print where the program was started from; a window
// program started from a console writes to it, one started otherwise shows a box.
void Tell(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE && WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return;
    MessageBoxW(nullptr, vardeck::WideFromUtf8(text).c_str(), vardeck::WideFromUtf8(vardeck::kApplicationTitle).c_str(), MB_OK);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Drawn for the dpi of the monitor the window is on, not stretched by the system.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    const std::vector<std::string> arguments = Arguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const int argc = static_cast<int>(argv.size());
    switch (vardeck::RequestOf(argc, argv.data())) {
    case vardeck::WindowRequest::PrintHelp:
        Tell(vardeck::HelpText());
        return 0;
    case vardeck::WindowRequest::PrintVersion:
        Tell("vardeck-delete " VARDECK_VERSION "\n");
        return 0;
    case vardeck::WindowRequest::ShowWindow:
        break;
    }

    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    std::error_code error;
    std::filesystem::path startFolder = std::filesystem::current_path(error);
    if (error) startFolder = ".";

    vardeck::Win32WindowProgram program(instance, vardeck::SelectionFromArguments(argc, argv.data()), startFolder);
    program.Window().Show(showCommand);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
