#pragma once
// Table text is Windows-1252 bytes; Qt speaks Unicode. The conversion happens here, at the
// boundary, through our own 1252 table.
#include <QString>
#include <string>

#include "platform/os/codepage.h"

namespace ui {

inline QString fromTable(const std::string& bytes) { return QString::fromStdString(os::utf8From1252(bytes)); }
// Characters without a 1252 form become '?'.
inline std::string toTable(const QString& text) { return os::utf8To1252(text.toStdString()); }

}  // namespace ui
