/*
 * Decodes core texts as UTF-8 by explicit length, so a view needs no terminating null, and
 * converts paths through QFile's file-name encoding.
 */
#include "app/qt/qt_text.h"

#include <QByteArray>
#include <QFile>

namespace vardeck {

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString PathToQString(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

std::filesystem::path PathFromQString(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

}  // namespace vardeck
