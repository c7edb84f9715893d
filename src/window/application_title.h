#pragma once

namespace vardeck {

// The caption of every box and the name the desktop groups the window under.
inline constexpr const char* kApplicationTitle = "Vardeck-Delete";

}  // namespace vardeck
