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

// `name` with `extension` (".tim") added when its file name has none, as a file dialog's
// default extension is: a dot in a folder above it ("J. Smith/Field") does not count.
inline QString withDefaultExtension(const QString& name, const QString& extension) {
  return toPath(name).filename().has_extension() ? name : name + extension;
}

}  // namespace ui
