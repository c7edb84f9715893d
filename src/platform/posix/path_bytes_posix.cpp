/*
 * A path's native form is already bytes here, so neither direction converts an encoding.
 */
#include "platform/path_bytes.h"

namespace vardeck {

std::string PathBytes(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path PathFromBytes(std::string_view bytes) { return std::filesystem::path(std::string(bytes)); }

}  // namespace vardeck
