// vardeck-window-driver: drives a Windows window from a test script, the way
// a user would, and tells what it shows. One command a run:
//
//   describe CAPTION              the window's frame, font, cursor, menu bar, list box items (with their
//                                 ticks) and status bar parts, as the window's own process sees them
//   box TITLE                     waits for a dialog (message box, folder browser) captioned TITLE and
//                                 describes it: its icon, texts and buttons
//   press TITLE BUTTON            presses the dialog's button captioned BUTTON and waits until it closes
//   command CAPTION ITEM          chooses the menu item captioned ITEM (as a click on it would)
//   wait-status CAPTION TEXT      waits until the status bar's first part reads TEXT
//   type CAPTION ID TEXT          types TEXT into the control with that id
//   click-item CAPTION ID INDEX   clicks the tick box of the list box item INDEX
//   close CAPTION                 closes the window and waits until it is gone
//   hold FILE UNTIL               opens FILE sharing nothing, and keeps it open until the file UNTIL exists
//
// Waits end after VARDECK_DRIVER_TIMEOUT seconds (20 unless set). Exit
// status 0 on success, 1 when the window or what was waited for did not
// come, 2 on a usage error. Output is UTF-8.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver_protocol.h"

namespace {

using namespace vardeck::driver;

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

void Print(std::wstring_view text) {
    const std::string utf8 = Utf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::wstring& why) {
    std::fflush(stdout);
    const std::string utf8 = Utf8(L"vardeck-window-driver: " + why + L"\n");
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::exit(1);
}

DWORD TimeoutMs() {
    const char* seconds = std::getenv("VARDECK_DRIVER_TIMEOUT");
    const long value = seconds ? std::strtol(seconds, nullptr, 10) : 0;
    return static_cast<DWORD>(value > 0 ? value : 20) * 1000;
}

// Serves this thread's messages for up to `ms`, or until `done` says so.
template <typename Done>
bool PumpUntil(Done done, DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(until - now, 50)), QS_ALLINPUT);
    }
}

struct Search {
    std::wstring caption;
    std::wstring className;  // empty: any
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    wchar_t kind[128] = {};
    GetClassNameW(window, kind, 128);
    if (search.caption != text || (!search.className.empty() && search.className != kind)) return TRUE;
    search.found = window;
    return FALSE;
}

std::optional<HWND> FindTopLevel(const std::wstring& caption, const std::wstring& className) {
    Search search{caption, className};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return std::nullopt;
    return search.found;
}

HWND WaitForTopLevel(const std::wstring& caption, const std::wstring& className = L"") {
    HWND found = nullptr;
    PumpUntil([&] { return (found = FindTopLevel(caption, className).value_or(nullptr)) != nullptr; }, TimeoutMs());
    if (!found) Fail(L"no window captioned \"" + caption + L"\" came");
    return found;
}

// The window that receives the hook's answers.
class Answers {
public:
    Answers() {
        WNDCLASSW kind = {};
        kind.lpfnWndProc = Receive;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"VardeckWindowDriverAnswers";
        RegisterClassW(&kind);
        window_ = CreateWindowW(kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Answers() { DestroyWindow(window_); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    HWND Window() const { return window_; }
    const std::optional<std::wstring>& Got() const { return got_; }
    void Forget() { got_.reset(); }

private:
    static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto* self = reinterpret_cast<Answers*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (self && data->dwData == kDescriptionTag) {
                self->got_.emplace(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
                return TRUE;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_;
    std::optional<std::wstring> got_;
};

// The hook sits in the thread that owns the window for as long as this lives.
class Hooked {
public:
    explicit Hooked(HWND window) {
        HMODULE library = LoadLibraryW(kHookLibrary);
        if (!library) Fail(std::wstring(L"cannot load ") + kHookLibrary);
        const auto procedure = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(library, kHookProcedure)));
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, procedure, library, GetWindowThreadProcessId(window, nullptr));
        if (!hook_) Fail(L"cannot hook the window's thread");
    }
    ~Hooked() { UnhookWindowsHookEx(hook_); }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;

private:
    HHOOK hook_;
};

std::wstring DescriptionOf(HWND window) {
    const Hooked hooked(window);
    Answers answers;
    // Asked again now and then: a window busy with a command takes it up later.
    static const UINT query = RegisterWindowMessageW(kQueryMessage);
    const ULONGLONG until = GetTickCount64() + TimeoutMs();
    while (!answers.Got()) {
        if (!IsWindow(window)) Fail(L"the window closed");
        PostMessageW(window, query, reinterpret_cast<WPARAM>(answers.Window()), 0);
        PumpUntil([&] { return answers.Got().has_value(); }, 1000);
        if (GetTickCount64() >= until && !answers.Got()) Fail(L"the window did not answer");
    }
    return *answers.Got();
}

// The id of the menu item captioned `item`, from the description's "item "CAPTION" id=N" lines.
UINT MenuItemId(const std::wstring& description, const std::wstring& item) {
    const std::wstring key = L"item \"" + item + L"\" id=";
    std::size_t at = 0;
    while ((at = description.find(key, at)) != std::wstring::npos) {
        const std::size_t lineStart = description.rfind(L'\n', at);
        const std::wstring_view before(description.data() + (lineStart == std::wstring::npos ? 0 : lineStart + 1),
                                       at - (lineStart == std::wstring::npos ? 0 : lineStart + 1));
        if (before.find_first_not_of(L' ') == std::wstring_view::npos)  // a menu line, not a list item
            return static_cast<UINT>(std::wcstoul(description.c_str() + at + key.size(), nullptr, 10));
        at += key.size();
    }
    Fail(L"the menu bar shows no item \"" + item + L"\"");
}

std::wstring StatusText(const std::wstring& description) {
    const std::wstring key = L"  part 0 ";
    const std::size_t at = description.find(key);
    if (at == std::wstring::npos) return {};
    const std::size_t quote = description.find(L'"', at);
    const std::size_t end = description.find(L'\n', at);
    return description.substr(quote + 1, end - quote - 2);
}

HWND Control(HWND window, const std::wstring& id) {
    HWND control = GetDlgItem(window, static_cast<int>(std::wcstol(id.c_str(), nullptr, 10)));
    if (!control) Fail(L"the window has no control with id " + id);
    return control;
}

HWND ButtonCaptioned(HWND dialog, const std::wstring& caption) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        GetWindowTextW(child, text, 256);
        std::wstring shown = text;
        std::erase(shown, L'&');
        wchar_t kind[64] = {};
        GetClassNameW(child, kind, 64);
        if (shown == caption && std::wstring_view(kind) == L"Button") return child;
    }
    Fail(L"the dialog has no button \"" + caption + L"\"");
}

int Describe(const std::vector<std::wstring>& args) {
    Print(DescriptionOf(WaitForTopLevel(args.at(0))));
    return 0;
}

int Box(const std::vector<std::wstring>& args) {
    Print(DescriptionOf(WaitForTopLevel(args.at(0), L"#32770")));
    return 0;
}

int Press(const std::vector<std::wstring>& args) {
    HWND dialog = WaitForTopLevel(args.at(0), L"#32770");
    HWND button = ButtonCaptioned(dialog, args.at(1));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    if (!PumpUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, TimeoutMs())) Fail(L"the dialog stayed open");
    return 0;
}

int Command(const std::vector<std::wstring>& args) {
    HWND window = WaitForTopLevel(args.at(0));
    const UINT id = MenuItemId(DescriptionOf(window), args.at(1));
    // Posted, as the menu does: the handler runs after this returns, boxes and all.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return 0;
}

int WaitStatus(const std::vector<std::wstring>& args) {
    HWND window = WaitForTopLevel(args.at(0));
    std::wstring last;
    const bool came = PumpUntil([&] { return (last = StatusText(DescriptionOf(window))) == args.at(1); }, TimeoutMs());
    if (!came) Fail(L"the status stayed \"" + last + L"\", not \"" + args.at(1) + L"\"");
    return 0;
}

int Type(const std::vector<std::wstring>& args) {
    HWND control = Control(WaitForTopLevel(args.at(0)), args.at(1));
    for (wchar_t c : args.at(2)) PostMessageW(control, WM_CHAR, c, 1);
    return 0;
}

int ClickItem(const std::vector<std::wstring>& args) {
    HWND list = Control(WaitForTopLevel(args.at(0)), args.at(1));
    const auto index = static_cast<WPARAM>(std::wcstol(args.at(2).c_str(), nullptr, 10));
    RECT item = {};
    if (SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR) Fail(L"no such item");
    // The tick box is at the item's left edge.
    const LPARAM at = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    return 0;
}

int Close(const std::vector<std::wstring>& args) {
    HWND window = WaitForTopLevel(args.at(0));
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!PumpUntil([&] { return !IsWindow(window); }, TimeoutMs())) Fail(L"the window stayed open");
    return 0;
}

int Hold(const std::vector<std::wstring>& args) {
    HANDLE file = CreateFileW(args.at(0).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail(L"cannot open " + args.at(0));
    Print(L"holding\n");
    while (GetFileAttributesW(args.at(1).c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
    CloseHandle(file);
    return 0;
}

struct CommandEntry {
    std::wstring_view name;
    std::size_t arguments;
    int (*run)(const std::vector<std::wstring>&);
};

constexpr CommandEntry kCommands[] = {
    {L"describe", 1, Describe},     {L"box", 1, Box},      {L"press", 2, Press},          {L"command", 2, Command},
    {L"wait-status", 2, WaitStatus}, {L"type", 3, Type},    {L"click-item", 3, ClickItem}, {L"close", 1, Close},
    {L"hold", 2, Hold},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // "\n" as it is, not "\r\n"
    if (argc >= 2) {
        const std::vector<std::wstring> args(argv + 2, argv + argc);
        for (const CommandEntry& command : kCommands)
            if (command.name == argv[1] && args.size() == command.arguments) return command.run(args);
    }
    std::fputs("usage: vardeck-window-driver describe|box|press|command|wait-status|type|click-item|close|hold ARGS...\n", stderr);
    return 2;
}
