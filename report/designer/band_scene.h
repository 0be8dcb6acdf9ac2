#pragma once
// The bands of a form drawn one under the other, each under a strip with its kind and name,
// with the items placed in them at 96 pixels to the inch. Items move with the mouse or the
// arrow keys and resize by their lower right corner or with Shift and the arrow keys (Delete
// removes them); every
// move or resize becomes one change of the document. The scene is rebuilt from the form after
// each change and keeps its selection.
#include <QGraphicsScene>
#include <optional>
#include <set>

#include "report/designer/form_document.h"

namespace report::designer {

inline constexpr double kPixelsPerInch = 96;
inline constexpr double kBandStrip = 18;     // pixels of the strip above each band
inline constexpr double kNudge = 1.0 / 16;   // inches an arrow press moves or resizes
inline constexpr double kSmallest = 1.0 / 32;  // inches: the least width or height of an item

// Inches between the margins: the width of every band.
double BandWidth(const forms::Form& form);
// Puts `item` at (x, y) inches, or as near as it stays inside `band`.
void PlaceInBand(forms::FormItem& item, double x, double y, const forms::Form& form, const forms::Band& band);

class BandScene : public QGraphicsScene {
  Q_OBJECT
 public:
  explicit BandScene(FormDocument& document, QObject* parent = nullptr);
  ~BandScene() override;

  std::set<ItemRef> selectedItems() const;
  // The band selected, or that of the first selected item; -1 when none.
  int currentBand() const;
  void selectItem(ItemRef ref);
  void selectItems(const std::set<ItemRef>& refs);
  void selectBand(int band);
  // The rectangle of an item in scene pixels (for tests that drag it).
  QRectF itemRect(ItemRef ref) const;

  // Moves (or with `resize`, widens and heightens) the selected items by dx, dy inches.
  void nudge(double dx, double dy, bool resize);

  // Removes the selected items as one change named `what`.
  void removeSelected(const QString& what);

  // Called by an item when the mouse let go of it: its new place (and size) in inches.
  void itemDropped();

 signals:
  void selectionMoved();  // the selection changed, or the selected items did

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();

  FormDocument& document_;
  bool rebuilding_ = false;
};

}  // namespace report::designer
