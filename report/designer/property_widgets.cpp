/*
 * Provides a colour button whose pick step is the replaceable choose function, and a two-by-two
 * grid of checkboxes mapped to BoxItem::Side bits. Both emit their change signal only for user
 * actions: setColor never emits, and setSides blocks signals while it sets the boxes.
 */
#include "report/designer/property_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QPixmap>

#include "report/display_list.h"

namespace report::designer {

// 0x336699 splits into red 0x33, green 0x66 and blue 0x99.
QColor ColorFromRgb(std::uint32_t color) { return QColor::fromRgb(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF); }

namespace {

struct Side {
  BoxItem::Side bit;
  const char* name;
};
constexpr Side kSides[] = {{BoxItem::Left, "Left"}, {BoxItem::Right, "Right"}, {BoxItem::Top, "Top"}, {BoxItem::Bottom, "Bottom"}};

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
  // Keeps the button from acting as a dialog's default button when Enter is pressed.
  setAutoDefault(false);
  choose = [this](std::uint32_t current) -> std::optional<std::uint32_t> {
    const QColor picked = QColorDialog::getColor(ColorFromRgb(current), this);
    if (!picked.isValid()) return std::nullopt;
    // rgb() carries an opaque alpha in its top byte; the mask drops it.
    return static_cast<std::uint32_t>(picked.rgb() & 0xFFFFFF);
  };
  connect(this, &QPushButton::clicked, this, [this] {
    const std::optional<std::uint32_t> picked = choose(color_);
    if (!picked || *picked == color_) return;
    setColor(*picked);
    emit colorChanged(color_);
  });
  setColor(0);
}

void ColorButton::setColor(std::uint32_t color) {
  color_ = color & 0xFFFFFF;
  QPixmap swatch(16, 16);
  swatch.fill(ColorFromRgb(color_));
  setIcon(swatch);
  setText(ColorFromRgb(color_).name());
}

SidesEdit::SidesEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QGridLayout(this);  // two by two: the panel stays narrow
  layout->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < std::size(kSides); ++i) {
    boxes_[i] = new QCheckBox(tr(kSides[i].name), this);
    // Row i/2, column i%2: Left and Right on the first row, Top and Bottom on the second.
    layout->addWidget(boxes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    connect(boxes_[i], &QCheckBox::toggled, this, [this] { emit sidesChanged(sides()); });
  }
}

std::uint8_t SidesEdit::sides() const {
  std::uint8_t out = 0;
  for (std::size_t i = 0; i < std::size(kSides); ++i)
    if (boxes_[i]->isChecked()) out |= kSides[i].bit;
  return out;
}

void SidesEdit::setSides(std::uint8_t sides) {
  const QSignalBlocker quiet(this);
  for (std::size_t i = 0; i < std::size(kSides); ++i) {
    const QSignalBlocker box(boxes_[i]);
    boxes_[i]->setChecked(sides & kSides[i].bit);
  }
}

QCheckBox* SidesEdit::side(int bit) const {
  for (std::size_t i = 0; i < std::size(kSides); ++i)
    if (kSides[i].bit == bit) return boxes_[i];
  // A bit that names no single side, such as 3, finds no box.
  return nullptr;
}

}  // namespace report::designer
