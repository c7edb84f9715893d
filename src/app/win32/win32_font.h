#pragma once

#include <windows.h>

namespace vardeck {

// The window's font at a monitor's dpi: "MS Sans Serif" at 8 points, or the
// system's dialog font at its own size where that face is not installed.
// The caller deletes it.
HFONT CreateWindowFont(UINT dpi);

}  // namespace vardeck
