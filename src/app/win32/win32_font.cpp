/*
 * Makes the window's font for a given dpi, after asking the system whether the preferred face is
 * there, because CreateFontIndirectW would quietly substitute another face for a missing one.
 */
#include "app/win32/win32_font.h"

#include <cwchar>

#include "app/win32/win32_controls.h"

namespace vardeck {
namespace {

constexpr wchar_t kFace[] = L"MS Sans Serif";

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // One match is enough, and 0 ends the enumeration.
    return 0;
}

bool FaceInstalled(const wchar_t* face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

HFONT CreateWindowFont(UINT dpi) {
    LOGFONTW font = {};
    if (FaceInstalled(kFace)) {
        // Negative asks for the height of the characters without internal leading: 8 points give
        // -11 at 96 dpi and -16 at 144.
        font.lfHeight = -MulDiv(kFontPoints, static_cast<int>(dpi), 72);
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(font.lfFaceName, kFace, LF_FACESIZE - 1);
    } else {
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        // These metrics come already scaled to dpi.
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font = metrics.lfMessageFont;
    }
    return CreateFontIndirectW(&font);
}

}  // namespace vardeck
