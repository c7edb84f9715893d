#include "platform/path_bytes.h"

namespace vardeck {

std::string PathBytes(const std::filesystem::path& path) { return path.native(); }

}  // namespace vardeck
