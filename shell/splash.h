#pragma once
// The splash window shown while the main window is made; a click closes it early.
#include <QSplashScreen>

namespace shell {

// A splash of 404 by 304 pixels with the product's title, drawn here rather than read from
// a picture file.
QSplashScreen* MakeSplash();

}  // namespace shell
