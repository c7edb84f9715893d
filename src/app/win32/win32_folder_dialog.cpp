/*
 * Runs the shell's folder browser and turns its answer, an item ID list, back into a path.
 * BrowseForFolder hands the start path to OnBrowseEvent through the dialog's parameter, and the
 * callback selects it once the dialog is ready and then follows each change of selection.
 */
#include "app/win32/win32_folder_dialog.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <system_error>

namespace vardeck {
namespace {

std::wstring PathOf(LPCITEMIDLIST item) {
    wchar_t path[MAX_PATH] = {};
    // Empty for a cancelled dialog and for shell items that have no path, which the caller treats
    // alike.
    if (!item || !SHGetPathFromIDListW(item, path)) return {};
    return path;
}

// The shell takes a plain absolute path with backslashes, without the "\\?\" prefix.
std::wstring ShellPath(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) absolute = folder;
    const std::wstring path = absolute.make_preferred().wstring();
    // Tested before the shorter prefix, which matches here too: "\\?\UNC\server\share" becomes
    // "\\server\share", not "UNC\server\share". "\\?\C:\data" becomes "C:\data" below.
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

int CALLBACK OnBrowseEvent(HWND dialog, UINT event, LPARAM parameter, LPARAM start) {
    switch (event) {
    case BFFM_INITIALIZED:
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
        break;
    case BFFM_SELCHANGED: {
        const std::wstring path = PathOf(reinterpret_cast<LPCITEMIDLIST>(parameter));
        SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path.c_str()));
        // OK stays available whatever is selected.
        SendMessageW(dialog, BFFM_ENABLEOK, 0, TRUE);
        break;
    }
    }
    return 0;
}

// The shell's new dialog style needs COM on this thread for as long as it is open.
class ComForDialog {
public:
    // Success includes COM being initialised on this thread already, which must be balanced as
    // well; a failed call must not be.
    ComForDialog() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComForDialog() {
        if (initialised_) CoUninitialize();
    }
    ComForDialog(const ComForDialog&) = delete;
    ComForDialog& operator=(const ComForDialog&) = delete;

private:
    bool initialised_;
};

}  // namespace

std::filesystem::path BrowseForFolder(HWND owner, const std::filesystem::path& start) {
    const ComForDialog com;
    LPITEMIDLIST drives = nullptr;
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &drives);
    const std::wstring startPath = ShellPath(start);

    BROWSEINFOW browse = {};
    browse.hwndOwner = owner;
    browse.pidlRoot = drives;
    browse.ulFlags = BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    browse.lpfn = OnBrowseEvent;
    // The callback reads this pointer while the dialog is open, so startPath has to outlive the
    // call.
    browse.lParam = reinterpret_cast<LPARAM>(startPath.c_str());
    LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
    const std::wstring path = PathOf(chosen);
    // Both lists belong to the caller; freeing null after a cancel does nothing.
    CoTaskMemFree(chosen);
    CoTaskMemFree(drives);
    return path.empty() ? start : std::filesystem::path(path);
}

}  // namespace vardeck
