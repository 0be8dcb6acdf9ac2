#pragma once
// A file name is the system's bytes (UTF-8), never Windows-1252 table text; these two are the
// only way a path meets Qt.
#include <QFile>
#include <QString>
#include <filesystem>

namespace ui {

inline QString fromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
inline std::filesystem::path toPath(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace ui
