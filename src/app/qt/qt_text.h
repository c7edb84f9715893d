#pragma once

#include <filesystem>
#include <string_view>

#include <QString>

namespace vardeck {

// Texts of the core are bytes; the system's own are ASCII, names from the disk UTF-8.
QString ToQString(std::string_view text);

// File names keep their exact bytes both ways.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path PathFromQString(const QString& path);

}  // namespace vardeck
