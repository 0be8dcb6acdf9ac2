#include "ui/shipped_data.h"

#include <QCoreApplication>
#include <QDir>

namespace ui {

std::filesystem::path ShippedDataFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {QStringLiteral("../share/corrindel"), QStringLiteral("../data")})
    if (program.exists(candidate + QStringLiteral("/Startfiles")))
      return QDir::cleanPath(program.filePath(candidate)).toStdString();
  return QDir::cleanPath(program.filePath(QStringLiteral("../share/corrindel"))).toStdString();
}

}  // namespace ui
