/*
 * Finds the shipped data beside the program: the first candidate folder that holds Startfiles is
 * used, and otherwise the installed share path is returned, whether or not it exists.
 */
#include "ui/shipped_data.h"

#include <QCoreApplication>
#include <QDir>

#include "ui/path_text.h"

namespace ui {

std::filesystem::path ShippedDataFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {QStringLiteral("../share/corrindel"), QStringLiteral("../data")})
    if (program.exists(candidate + QStringLiteral("/Startfiles")))
      return toPath(QDir::cleanPath(program.filePath(candidate)));
  return toPath(QDir::cleanPath(program.filePath(QStringLiteral("../share/corrindel"))));
}

}  // namespace ui
