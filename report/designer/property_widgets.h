#pragma once
// The designer's editors of the properties no stock widget holds: a colour, chosen in the
// colour dialog and shown as a swatch, and the four sides of a box, each on or off.
#include <QColor>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;

namespace report::designer {

// A form's colour (0xRRGGBB) as Qt draws it.
QColor ColorFromRgb(std::uint32_t color);

class ColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ColorButton(QWidget* parent = nullptr);
  std::uint32_t color() const { return color_; }  // 0xRRGGBB
  void setColor(std::uint32_t color);
  // Asks for the colour after the current one; nullopt keeps it. The colour dialog unless a
  // caller chooses otherwise.
  std::function<std::optional<std::uint32_t>(std::uint32_t current)> choose;

 signals:
  void colorChanged(std::uint32_t color);  // chosen by the user

 private:
  std::uint32_t color_ = 0;
};

class SidesEdit : public QWidget {
  Q_OBJECT
 public:
  explicit SidesEdit(QWidget* parent = nullptr);
  std::uint8_t sides() const;  // BoxItem::Side bits
  void setSides(std::uint8_t sides);
  QCheckBox* side(int bit) const;  // the box of BoxItem::Side `bit`

 signals:
  void sidesChanged(std::uint8_t sides);  // changed by the user

 private:
  QCheckBox* boxes_[4];
};

}  // namespace report::designer
