/*
 * Draws the splash picture in code and wraps it in a splash window that deletes itself when
 * closed, so callers must not keep the returned pointer past its closing.
 */
#include "shell/splash.h"

#include <QPainter>

namespace shell {

QSplashScreen* MakeSplash() {
  QPixmap picture(404, 304);
  picture.fill(QColor(0x8B, 0x8B, 0xB1));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  // Four pixels in from each edge of the picture, once drawRect's extra pixel on the right and
  // bottom is counted.
  painter.drawRect(picture.rect().adjusted(4, 4, -5, -5));
  QFont title = painter.font();
  title.setPointSize(22);
  title.setBold(true);
  painter.setFont(title);
  // The title is centred in the picture less its bottom 40 pixels, which keeps it above the
  // loading line.
  painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Corrindel\nTime Billing"));
  QFont small = painter.font();
  small.setPointSize(10);
  small.setBold(false);
  painter.setFont(small);
  painter.drawText(picture.rect().adjusted(0, 0, 0, -24), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Loading..."));
  painter.end();
  auto* splash = new QSplashScreen(picture);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->setCursor(Qt::WaitCursor);
  return splash;
}

}  // namespace shell
