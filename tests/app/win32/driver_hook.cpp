// The window driver's hook library. Loaded into the program under test by
// the driver's message hook, it describes a window as its own process sees
// it: frame, font, cursor, background, menu bar, list box items and status
// bar parts, and for a message box its icon and texts. The answer goes back
// to the driver's window as WM_COPYDATA.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver_protocol.h"

namespace {

using vardeck::driver::kDescriptionTag;
using vardeck::driver::kQueryMessage;

// A text between double quotes; quotes, backslashes and control characters escaped.
std::wstring Quoted(const std::wstring& text) {
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        // The description is read line by line with texts in quotes, so a raw quote or line break
        // inside a text would spoil its structure. A tab, for example, becomes \x09.
        if (c == L'"' || c == L'\\') {
            quoted += L'\\';
            quoted += c;
        } else if (c < 0x20 || c == 0x7f) {
            wchar_t escaped[8];
            std::swprintf(escaped, 8, L"\\x%02x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + L"\"";
}

std::wstring Number(long long value) { return std::to_wstring(value); }

std::wstring WindowText(HWND window) {
    // The reported length may be larger than the text and leaves out the closing zero, so the
    // buffer gets one more place and is then cut to what was really copied. Running inside the
    // window's own process matters: from another process this call does not fetch a control's
    // text.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    // The buffer starts zeroed, so a failed call yields an empty name.
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

std::wstring RectText(const RECT& rect) {
    // Position first, then size: left 136, top 182, right 582 and bottom 589 give "136 182 446
    // 407".
    return Number(rect.left) + L" " + Number(rect.top) + L" " + Number(rect.right - rect.left) + L" " +
           Number(rect.bottom - rect.top);
}

// The cursor the window shows over its client area: what it sets when asked.
std::wstring CursorOf(HWND window) {
    // The message claims a mouse move over the client area, so the window sets its cursor as it
    // would for a real one, and GetCursor reads the result straight afterwards. The system's
    // cursors are shared, so loading one again returns the same handle and comparing handles is
    // enough.
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR cursor = GetCursor();
    if (cursor == LoadCursorW(nullptr, IDC_WAIT)) return L"wait";
    if (cursor == LoadCursorW(nullptr, IDC_ARROW)) return L"arrow";
    return cursor ? L"other" : L"none";
}

std::wstring FontOf(HWND window) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW logical = {};
    // A window that answers with no font draws in the system font.
    if (!font || !GetObjectW(font, sizeof logical, &logical)) return L"font system";
    const UINT dpi = GetDpiForWindow(window);
    // A negative height counts the characters alone, a positive one the whole cell; the sign is
    // dropped here. A height of -11 at 96 dpi gives (11 * 72 + 48) / 96 = 8 points. A dpi of zero
    // would divide by 96 instead.
    const long height = logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
    // Points as the font was asked for: pixels at the window's dpi, rounded.
    const long points = (height * 72 + static_cast<long>(dpi) / 2) / static_cast<long>(dpi ? dpi : 96);
    return L"font " + Quoted(logical.lfFaceName) + L" " + Number(points) + L"pt " + Number(height) + L"px";
}

std::wstring BackgroundOf(HWND window) {
    // A window class may hold a real brush or a system colour number plus one in this place. The
    // button face is tested first in both forms, as the range test below would otherwise report it
    // by number. COLOR_WINDOW, number 5, is stored as 6 and reported as syscolour 5.
    const auto brush = static_cast<INT_PTR>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    if (brush == COLOR_BTNFACE + 1 || reinterpret_cast<HBRUSH>(brush) == GetSysColorBrush(COLOR_BTNFACE))
        return L"background btnface";
    if (brush == 0) return L"background none";
    if (brush > 0 && brush <= COLOR_MENUBAR + 1) return L"background syscolour " + Number(brush - 1);
    return L"background other";
}

void DescribeMenu(HMENU menu, const std::wstring& indent, std::wstring& out) {
    // On failure the count is -1 and the loop does not run.
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        wchar_t caption[256] = {};
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        item.dwTypeData = caption;
        // The call overwrites this field with the length of the text, so it has to be set afresh
        // for each item.
        item.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item)) continue;
        if (item.fType & MFT_SEPARATOR) {
            out += indent + L"separator\n";
            continue;
        }
        out += indent + (item.hSubMenu ? L"popup " : L"item ") + Quoted(caption);
        // An entry that opens a submenu is not chosen by a command number, so none is printed for
        // it.
        if (!item.hSubMenu) out += L" id=" + Number(item.wID);
        if (item.fState & MFS_CHECKED) out += L" checked";
        if (item.fState & MFS_DISABLED) out += L" disabled";
        out += L"\n";
        // Submenu entries follow directly below their parent, two blanks deeper, so the
        // indentation alone shows the nesting.
        if (item.hSubMenu) DescribeMenu(item.hSubMenu, indent + L"  ", out);
    }
}

std::wstring ListBoxStyle(LONG style) {
    std::wstring text;
    const struct {
        LONG bit;
        const wchar_t* name;
    } kinds[] = {{LBS_MULTICOLUMN, L"multicolumn"},    {LBS_OWNERDRAWFIXED, L"ownerdrawfixed"},
                 {LBS_OWNERDRAWVARIABLE, L"ownerdrawvariable"}, {LBS_HASSTRINGS, L"hasstrings"},
                 {LBS_SORT, L"sort"},                  {LBS_WANTKEYBOARDINPUT, L"wantkeyboardinput"},
                 {LBS_NOINTEGRALHEIGHT, L"nointegralheight"}};
    // Names come out in the order of the table, joined by commas: a list with the styles
    // LBS_HASSTRINGS and LBS_MULTICOLUMN gives "multicolumn,hasstrings".
    for (const auto& kind : kinds)
        if (style & kind.bit) text += (text.empty() ? L"" : L",") + std::wstring(kind.name);
    return text.empty() ? L"plain" : text;
}

// The list box keeps each item's tick as its item data: 1 ticked, 0 not.
void DescribeListBox(HWND list, std::wstring& out) {
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    RECT first = {};
    // The column width is taken from the first item's rectangle, so an empty list reports 0.
    const bool hasFirst = count > 0 && SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)) != LB_ERR;
    out += L"  items " + Number(count) + L" height=" + Number(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)) +
           L" column=" + Number(hasFirst ? first.right - first.left : 0) +
           L" caret=" + Number(SendMessageW(list, LB_GETCARETINDEX, 0, 0)) +
           L" top=" + Number(SendMessageW(list, LB_GETTOPINDEX, 0, 0)) + L"\n";
    for (int index = 0; index < count; ++index) {
        const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        // The length leaves out the closing zero, which LB_GETTEXT writes as well. Errors are
        // negative and end up as an empty text.
        std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
        const auto got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        const auto data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        out += L"  item " + Number(index) + (data == 1 ? L" ticked " : L" - ") + Quoted(text) + L"\n";
    }
}

void DescribeStatusBar(HWND bar, std::wstring& out) {
    const auto parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    // The first call, with no room given, returns just the number of parts; the second fills in
    // their right edges. At least one place is kept so that the pointer stays valid. An edge of -1
    // means that the part reaches to the bar's right border.
    std::vector<int> edges(parts > 0 ? static_cast<std::size_t>(parts) : 1);
    SendMessageW(bar, SB_GETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    out += L"  parts " + Number(parts);
    for (int edge : edges) out += L" " + Number(edge);
    out += L"\n";
    for (int part = 0; part < parts; ++part) {
        // The low word holds the length, the high word the way the part is drawn.
        const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        // A leading tab centres a part's text, two put it on the right.
        std::size_t tabs = 0;
        while (tabs < text.size() && tabs < 2 && text[tabs] == L'\t') ++tabs;
        // At most two tabs are taken off as alignment marks; a third would stay in the quoted
        // text.
        const wchar_t* alignment = tabs == 0 ? L"left" : tabs == 1 ? L"centred" : L"right";
        out += L"  part " + Number(part) + L" " + alignment + L" " + Quoted(text.substr(tabs)) + L"\n";
    }
}

// The path of the tree's selected item, from its root down.
void DescribeTree(HWND tree, std::wstring& out) {
    std::vector<std::wstring> names;
    // The walk starts at the selected item and climbs from parent to parent until there is none.
    // With nothing selected, the line holds just the word "selected".
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))) {
        wchar_t name[MAX_PATH] = {};
        TVITEMW tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = name;
        tv.cchTextMax = MAX_PATH;
        // The tree writes through the pointer in this structure, which works because the buffer
        // lies in the tree's own process.
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        // Each parent goes in front of its child, so the root comes first.
        names.insert(names.begin(), name);
    }
    out += L"  selected";
    for (const std::wstring& name : names) out += L" " + Quoted(name);
    out += L"\n";
}

std::wstring IconOf(HWND box) {
    HWND icon = nullptr;
    // The static control types are numbers within a mask, not single bits, so the style is masked
    // before it is compared. If several children match, the last one counts.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = child;
    // A hidden icon control counts as no icon. The standard icons are shared like the cursors, so
    // their handles can be compared.
    const auto shown = icon && IsWindowVisible(icon) ? reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)) : nullptr;
    if (!shown) return L"icon none";
    if (shown == LoadIconW(nullptr, IDI_HAND)) return L"icon error";
    if (shown == LoadIconW(nullptr, IDI_EXCLAMATION)) return L"icon warning";
    if (shown == LoadIconW(nullptr, IDI_ASTERISK)) return L"icon information";
    if (shown == LoadIconW(nullptr, IDI_QUESTION)) return L"icon question";
    return L"icon other";
}

void DescribeControl(HWND control, std::wstring& out) {
    const std::wstring kind = ClassOf(control);
    RECT rect = {};
    GetWindowRect(control, &rect);
    // The rectangle is passed as two points, turning screen positions into positions within the
    // parent's client area, so they do not change when the window is moved.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    out += L"control " + kind + L" id=" + Number(GetDlgCtrlID(control)) + (IsWindowVisible(control) ? L" visible" : L" hidden") +
           L" rect " + RectText(rect);
    // Kinds with details of their own end the heading line first and put the details on indented
    // lines below; other controls show their text on the same line.
    if (kind == L"ListBox") {
        out += L" style=" + ListBoxStyle(style) + L" " + FontOf(control) + L" cursor " + CursorOf(control) + L"\n";
        DescribeListBox(control, out);
    } else if (kind == STATUSCLASSNAMEW) {
        out += L"\n";
        DescribeStatusBar(control, out);
    } else if (kind == WC_TREEVIEWW) {
        out += L"\n";
        DescribeTree(control, out);
    } else {
        out += L" " + Quoted(WindowText(control)) + L"\n";
    }
}

std::wstring Describe(HWND window) {
    RECT outer = {};
    RECT client = {};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const DPI_AWARENESS_CONTEXT awareness = GetWindowDpiAwarenessContext(window);
    std::wstring out = L"window " + Quoted(ClassOf(window)) + L" " + Quoted(WindowText(window)) +
                       (IsWindowVisible(window) ? L" visible" : L" hidden") +
                       (IsWindowEnabled(window) ? L" enabled" : L" disabled") + L"\n";
    out += L"outer " + RectText(outer) + L"\n";
    // A client rectangle starts at 0, 0, so its right and bottom are its width and height.
    out += L"client " + Number(client.right) + L" " + Number(client.bottom) + L"\n";
    // Version 2 has to be tested before the general per-monitor value, because both versions
    // report that same value and the distinction would be lost.
    out += L"dpi " + Number(GetDpiForWindow(window)) +
           (AreDpiAwarenessContextsEqual(awareness, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ? L" per-monitor-v2"
            : GetAwarenessFromDpiAwarenessContext(awareness) == DPI_AWARENESS_PER_MONITOR_AWARE ? L" per-monitor"
            : GetAwarenessFromDpiAwarenessContext(awareness) == DPI_AWARENESS_SYSTEM_AWARE     ? L" system"
                                                                                               : L" unaware") +
           L"\n";
    out += BackgroundOf(window) + L"\n";
    out += FontOf(window) + L"\n";
    out += L"cursor " + CursorOf(window) + L"\n";
    // This is the system's class for dialogs, which message boxes use too.
    if (ClassOf(window) == L"#32770") out += IconOf(window) + L"\n";
    if (HMENU menu = GetMenu(window)) {
        out += L"menu\n";
        DescribeMenu(menu, L"  ", out);
    }
    // Only direct children are described, from the top of the stacking order down.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) DescribeControl(child, out);
    return out;
}

UINT QueryMessage() {
    // The system gives the same number to every process that registers the same name, so driver
    // and hook agree on it without exchanging it. The static keeps it after the first call.
    static const UINT message = RegisterWindowMessageW(kQueryMessage);
    return message;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VardeckWindowDriverHook(int code, WPARAM removal, LPARAM message) {
    auto* msg = reinterpret_cast<MSG*>(message);
    // The hook also sees messages that are merely peeked at and left in the queue; answering just
    // on removal keeps one query from being answered twice.
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == QueryMessage()) {
        const auto driver = reinterpret_cast<HWND>(msg->wParam);
        std::wstring description = Describe(msg->hwnd);
        // The size is in bytes and leaves out a closing zero: 100 characters are announced as 200
        // bytes on Windows. The driver must therefore go by the size.
        COPYDATASTRUCT answer = {kDescriptionTag, static_cast<DWORD>(description.size() * sizeof(wchar_t)), description.data()};
        // Sending waits until the driver has handled the message, so the local text stays alive
        // while it is being read; a posted message would outlive it.
        SendMessageW(driver, WM_COPYDATA, reinterpret_cast<WPARAM>(msg->hwnd), reinterpret_cast<LPARAM>(&answer));
        msg->message = WM_NULL;  // the window itself never sees the query
    }
    // Every message is passed on to the next hook, including an answered query, which by then has
    // become WM_NULL.
    return CallNextHookEx(nullptr, code, removal, message);
}
