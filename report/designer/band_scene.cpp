/*
 * Draws a form's bands in a graphics scene, one under the other, each as a grey caption strip over
 * a white band area, with one graphic per form item as a child of its band area. Mouse drags,
 * resizes, arrow keys and Delete are turned into FormDocument changes; the scene never edits its
 * own graphics to keep them. The document's changed signal calls rebuild, which clears the scene
 * and recreates every graphic from the form, carrying the selection over by ItemRef and band
 * index. Item graphics hold a copy of their FormItem, so they last only until the next rebuild,
 * and a mouse release queues itemDropped instead of calling it. selectionMoved fires once per
 * rebuild and on the user's selection changes, but not for the selection churn inside a rebuild.
 */
#include "report/designer/band_scene.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "report/designer/property_widgets.h"
#include "report/fonts.h"

namespace report::designer {
namespace {

using forms::FormItem;
using forms::ItemKind;

// These type() values tell band areas and item graphics apart among the scene's items; every
// static_cast below follows a check of type(), and the caption strips and texts, having other
// types, pass every filter unseen.
constexpr int kBandType = QGraphicsItem::UserType + 1;
constexpr int kItemType = QGraphicsItem::UserType + 2;
constexpr double kHandle = 6;  // pixels of the resize corner
constexpr double kLeast = 3;   // pixels: a line or a flat item stays clickable

double pixels(double inches) { return inches * kPixelsPerInch; }
// Inches of a dropped position or size, on a grid of kSmallest.
double inches(double pixels) { return std::round(pixels / kPixelsPerInch / kSmallest) * kSmallest; }

// The selectable white area of one band, keeping the band's index in the form so a rebuild can
// select it again.
class BandGraphic : public QGraphicsRectItem {
 public:
  BandGraphic(int band, const QRectF& rect) : QGraphicsRectItem(rect), band_(band) {
    setFlag(ItemIsSelectable);
    setBrush(Qt::white);
    setPen(QPen(Qt::gray, 0, Qt::DotLine));
  }
  int type() const override { return kBandType; }
  int band() const { return band_; }
  // Colours are chosen from isSelected on every paint, so the brush and pen set in the constructor
  // are not what shows: a selected band is light blue with blue dots.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    painter->setBrush(isSelected() ? QColor(235, 242, 255) : QColor(Qt::white));
    painter->setPen(QPen(isSelected() ? Qt::blue : Qt::gray, 0, Qt::DotLine));
    painter->drawRect(rect());
  }

 private:
  int band_;
};

// One form item, a child of its band area, so its position is in pixels from the band's top left;
// it paints from its own copy of the FormItem.
class ItemGraphic : public QGraphicsRectItem {
 public:
  ItemGraphic(ItemRef ref, const FormItem& item, QGraphicsItem* band)
      : QGraphicsRectItem(band), ref_(ref), item_(item) {
    // Each side is at least kLeast, so a flat item stays clickable: a new line of 2 x 0 in gets a
    // rect of 192 x 3 px.
    setRect(0, 0, std::max(pixels(item.width), kLeast), std::max(pixels(item.height), kLeast));
    setPos(pixels(item.x), pixels(item.y));
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
  }
  int type() const override { return kItemType; }
  ItemRef ref() const { return ref_; }
  const FormItem& item() const { return item_; }
  bool resized() const { return resized_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    const QRectF r = rect();
    painter->save();
    switch (item_.kind) {
      case ItemKind::Text:
      case ItemKind::Paragraph: {
        QFont font = ToQFont(item_.font);
        // Points to pixels at 72 points to the inch: 10 pt gives 13.33, rounded to 13 px; at least
        // 1, since a pixel size of 0 is not valid.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(item_.font.points * kPixelsPerInch / 72))));
        painter->setFont(font);
        painter->setPen(ColorFromRgb(item_.font.color));
        QTextOption option(item_.justify == Justify::Right    ? Qt::AlignRight
                           : item_.justify == Justify::Center ? Qt::AlignHCenter
                                                              : Qt::AlignLeft);
        // A paragraph always wraps; a text wraps only when its wrap flag is set.
        option.setWrapMode(item_.wrap || item_.kind == ItemKind::Paragraph ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                                            : QTextOption::NoWrap);
        // The clip keeps long text from spilling over its neighbours.
        painter->setClipRect(r);
        painter->drawText(r, QString::fromStdString(item_.text), option);
        break;
      }
      case ItemKind::Line:
        painter->setPen(QPen(ColorFromRgb(item_.color), std::max(1.0, pixels(item_.penWidth))));
        // The line runs from the origin to the item's own size, not to the widened rect, so a line
        // of height 0 is drawn flat inside its 3 px rect.
        painter->drawLine(QPointF(0, 0), QPointF(pixels(item_.width), pixels(item_.height)));
        break;
      case ItemKind::Box: {
        // Shade is a percentage toward black: 25 gives 255 - 6375/100 = 255 - 63 = 192; shade 0
        // fills nothing, leaving the box transparent.
        const int grey = 255 - 255 * std::clamp(item_.shade, 0, 100) / 100;
        if (item_.shade > 0) painter->fillRect(r, QColor(grey, grey, grey));
        painter->setPen(QPen(ColorFromRgb(item_.color), std::max(1.0, pixels(item_.penWidth))));
        using Side = BoxItem::Side;
        // sides is a bit set; each flagged side is drawn on its own, so any mix of the four is
        // possible.
        if (item_.sides & Side::Left) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (item_.sides & Side::Right) painter->drawLine(r.topRight(), r.bottomRight());
        if (item_.sides & Side::Top) painter->drawLine(r.topLeft(), r.topRight());
        if (item_.sides & Side::Bottom) painter->drawLine(r.bottomLeft(), r.bottomRight());
        break;
      }
      case ItemKind::Image: {
        // The stored bytes are decoded on each paint; bytes that do not decode leave only the
        // outline.
        const QImage image = QImage::fromData(QByteArray::fromStdString(item_.image));
        if (!image.isNull()) painter->drawImage(r, image);
        break;
      }
      case ItemKind::Barcode: {
        // A sketch of bars; the preview shows the real ones.
        int bar = 0;
        // Bars alternate 2 and 1 px wide, stepping 4 px after every third bar and 3 px otherwise:
        // bars at x = 1, 5, 8, 11, 15, up to 2 px short of the right edge.
        for (double x = 1; x < r.width() - 2; x += bar % 3 == 0 ? 4 : 3, ++bar)
          painter->fillRect(QRectF(x, 0, bar % 2 == 0 ? 2 : 1, r.height()), Qt::black);
        break;
      }
    }
    // The outline is drawn after the restore, so the content's pen and clip do not apply to it.
    painter->restore();
    painter->setPen(QPen(isSelected() ? Qt::blue : Qt::lightGray, 0, isSelected() ? Qt::DashLine : Qt::DotLine));
    painter->drawRect(r);
    // The blue square marks the corner that mousePressEvent takes as the resize handle, with the
    // same kHandle size.
    if (isSelected()) painter->fillRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle), Qt::blue);
  }

 protected:
  // Only called for position changes because the constructor sets ItemSendsGeometryChanges; a
  // graphic without a parent is passed to the base.
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
    if (change != ItemPositionChange || !parentItem()) return QGraphicsRectItem::itemChange(change, value);
    // An item stays inside its band.
    const QRectF band = static_cast<QGraphicsRectItem*>(parentItem())->rect();
    QPointF to = value.toPointF();
    // The rect must fit entirely inside the band: in a band of 720 px an item of 192 px may have x
    // from 0 to 528; an item wider than its band is held at 0.
    to.setX(std::clamp(to.x(), 0.0, std::max(0.0, band.width() - rect().width())));
    to.setY(std::clamp(to.y(), 0.0, std::max(0.0, band.height() - rect().height())));
    return to;
  }
  // A press within kHandle pixels of the lower right corner of a selected item starts a resize;
  // accepting it keeps the base from starting a move, and the item still gets the move and release
  // events.
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    const QRectF r = rect();
    resizing_ = isSelected() && event->button() == Qt::LeftButton && event->pos().x() >= r.right() - kHandle &&
                event->pos().y() >= r.bottom() - kHandle;
    if (resizing_) return event->accept();
    QGraphicsRectItem::mousePressEvent(event);
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
    if (!resizing_) return QGraphicsRectItem::mouseMoveEvent(event);
    prepareGeometryChange();
    // The rect grows from its origin to the mouse, at least kSmallest on each side (3 px); a
    // resize is not held inside the band here.
    setRect(0, 0, std::max(event->pos().x(), pixels(kSmallest)), std::max(event->pos().y(), pixels(kSmallest)));
    // Tells itemDropped to take this size; the flag lives until the rebuild replaces this graphic.
    resized_ = true;
  }
  // Every release, a plain click too, queues itemDropped, which reads all item graphics.
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
    if (!resizing_) QGraphicsRectItem::mouseReleaseEvent(event);
    resizing_ = false;
    // The drop rebuilds the scene, this item too: after this event has ended.
    auto* owner = static_cast<BandScene*>(scene());
    // The functor runs in the scene's context, so it is dropped if the scene is destroyed before
    // the queued call is handled.
    QMetaObject::invokeMethod(
        owner, [owner] { owner->itemDropped(); }, Qt::QueuedConnection);
  }

 private:
  ItemRef ref_;
  FormItem item_;
  bool resizing_ = false, resized_ = false;
};

}  // namespace

// Page width less the side margins, e.g. 8.5 - 0.5 - 0.5 = 7.5 in.
double BandWidth(const forms::Form& form) { return form.page.width - form.margins.left - form.margins.right; }

// Clamps in inches, so the whole item lies in the band: in a band 7.5 in wide an item 2 in wide
// asked for at x 6.8 goes to 5.5; one larger than its band goes to 0.
void PlaceInBand(FormItem& item, double x, double y, const forms::Form& form, const forms::Band& band) {
  item.x = std::clamp(x, 0.0, std::max(0.0, BandWidth(form) - item.width));
  item.y = std::clamp(y, 0.0, std::max(0.0, band.height - item.height));
}

// The selectionChanged relay is muted while rebuilding, since clear() and the setSelected calls
// there would send many signals; rebuild sends one itself when done.
BandScene::BandScene(FormDocument& document, QObject* parent) : QGraphicsScene(parent), document_(document) {
  connect(&document_, &FormDocument::changed, this, &BandScene::rebuild);
  connect(this, &QGraphicsScene::selectionChanged, this, [this] {
    if (!rebuilding_) emit selectionMoved();
  });
  rebuild();
}

// The base class drops the items, and with them the selection, after this part is gone.
BandScene::~BandScene() { blockSignals(true); }

void BandScene::rebuild() {
  // The selection is read as refs and a band index before clear() destroys the graphics; when
  // several bands are selected the last one in Qt's list is kept.
  const std::set<ItemRef> selected = selectedItems();
  int band = -1;
  for (QGraphicsItem* g : QGraphicsScene::selectedItems())
    if (g->type() == kBandType) band = static_cast<BandGraphic*>(g)->band();
  rebuilding_ = true;
  // This deletes every graphic, the one the mouse just released too, which is why that drop was
  // queued.
  clear();
  const forms::Form& form = document_.form();
  const double width = pixels(BandWidth(form));
  double y = 0;
  for (std::size_t b = 0; b < form.bands.size(); ++b) {
    const forms::Band& source = form.bands[b];
    // y runs down the stack: for bands of 1 in and 0.5 in the strips are at 0-18 and 114-132 px
    // and the areas at 18-114 and 132-180 px.
    addRect(0, y, width, kBandStrip, QPen(Qt::gray), QColor(224, 224, 224));
    // The strip names the band's data and, when it prints only on a condition, the condition.
    const forms::Condition& when = source.visibleWhen;
    auto* caption = addSimpleText(
        QStringLiteral("%1  %2 %3 %4")
            .arg(QString::fromUtf8(forms::BandKindName(source.kind)), QString::fromStdString(source.name),
                 source.connection.empty() ? QString()
                                           : QStringLiteral("(%1)").arg(QString::fromStdString(source.connection)),
                 when.field.empty() ? QString()
                                    : tr("when %1 %2 %3")
                                          .arg(QString::fromStdString(when.field),
                                               QString::fromUtf8(forms::CompareOpName(when.op)),
                                               QString::fromStdString(when.value))));
    caption->setPos(4, y + 2);
    y += kBandStrip;
    // The area's rect starts at its own origin and the area is moved to y, so item positions stay
    // relative to the band.
    auto* area = new BandGraphic(static_cast<int>(b), QRectF(0, 0, width, pixels(source.height)));
    area->setPos(0, y);
    addItem(area);
    for (std::size_t i = 0; i < source.items.size(); ++i) {
      const ItemRef ref{static_cast<int>(b), static_cast<int>(i)};
      auto* item = new ItemGraphic(ref, source.items[i], area);
      // Refs are band and index pairs, so an insert or delete would shift them; the callers that
      // delete or insert clear the selection before their change.
      item->setSelected(selected.count(ref) > 0);
    }
    area->setSelected(band == static_cast<int>(b));
    y += pixels(source.height);
  }
  // An 8 px border around all bands.
  setSceneRect(-8, -8, width + 16, y + 16);
  rebuilding_ = false;
  emit selectionMoved();
}

// Only item graphics count; a selected band area is left out. The set keeps ItemRef order.
std::set<ItemRef> BandScene::selectedItems() const {
  std::set<ItemRef> refs;
  for (QGraphicsItem* g : QGraphicsScene::selectedItems())
    if (g->type() == kItemType) refs.insert(static_cast<ItemGraphic*>(g)->ref());
  return refs;
}

// A selected band area wins at once; otherwise the band of the first selected item in Qt's list is
// kept.
int BandScene::currentBand() const {
  int band = -1;
  for (QGraphicsItem* g : QGraphicsScene::selectedItems()) {
    if (g->type() == kBandType) return static_cast<BandGraphic*>(g)->band();
    if (band < 0 && g->type() == kItemType) band = static_cast<ItemGraphic*>(g)->ref().band;
  }
  return band;
}

void BandScene::selectItem(ItemRef ref) { selectItems({ref}); }

// Refs with no graphic are passed over; each setSelected sends selectionChanged, relayed as
// selectionMoved.
void BandScene::selectItems(const std::set<ItemRef>& refs) {
  clearSelection();
  for (QGraphicsItem* g : items())
    if (g->type() == kItemType && refs.count(static_cast<ItemGraphic*>(g)->ref())) g->setSelected(true);
}

void BandScene::selectBand(int band) {
  clearSelection();
  for (QGraphicsItem* g : items())
    if (g->type() == kBandType && static_cast<BandGraphic*>(g)->band() == band) g->setSelected(true);
}

// The rect in scene pixels, the strip and band offsets included; an empty rect when no graphic has
// this ref.
QRectF BandScene::itemRect(ItemRef ref) const {
  for (QGraphicsItem* g : items())
    if (g->type() == kItemType && static_cast<ItemGraphic*>(g)->ref() == ref)
      return g->mapRectToScene(static_cast<ItemGraphic*>(g)->rect());
  return {};
}

// Every item graphic is collected, not only the dragged one, because all selected items move
// together and the graphics do not say which moved.
void BandScene::itemDropped() {
  struct Drop {
    ItemRef ref;
    QPointF pos;
    QSizeF size;
    bool resized;
  };
  std::vector<Drop> drops;
  for (QGraphicsItem* g : items())
    if (g->type() == kItemType) {
      auto* item = static_cast<ItemGraphic*>(g);
      drops.push_back({item->ref(), item->pos(), item->rect().size(), item->resized()});
    }
  // Only what the mouse changed is taken, on the grid; the rest keeps its exact inches.
  const auto moved = [](double from, double to) { return std::abs(pixels(from) - to) > 0.5; };
  document_.change(tr("Move"), [&](forms::Form& form) {
    for (const Drop& d : drops) {
      FormItem& item = FormDocument::item(form, d.ref);
      if (moved(item.x, d.pos.x())) item.x = inches(d.pos.x());
      if (moved(item.y, d.pos.y())) item.y = inches(d.pos.y());
      if (d.resized) {
        // Size snaps to the 1/32 grid and stays at least kSmallest.
        item.width = std::max(kSmallest, inches(d.size.width()));
        item.height = std::max(kSmallest, inches(d.size.height()));
      }
    }
  });
}

// Arrows change inches in the document directly; a resize is not held inside the band, a move is
// by PlaceInBand, e.g. Left from x 0.03 gives -0.0325, clamped to 0.
void BandScene::nudge(double dx, double dy, bool resize) {
  const std::set<ItemRef> refs = selectedItems();
  if (refs.empty()) return;
  document_.change(
      resize ? tr("Resize") : tr("Move"),
      [&](forms::Form& form) {
        for (const ItemRef& ref : refs) {
          FormItem& item = FormDocument::item(form, ref);
          const forms::Band& band = form.bands[static_cast<std::size_t>(ref.band)];
          if (resize) {
            item.width = std::max(kSmallest, item.width + dx);
            item.height = std::max(kSmallest, item.height + dy);
          } else {
            PlaceInBand(item, item.x + dx, item.y + dy, form, band);
          }
        }
      },
      // A run of presses on the same items is one step of the history.
      MergeKey(refs, resize ? 2 : 1));
}

void BandScene::removeSelected(const QString& what) {
  const std::set<ItemRef> refs = selectedItems();
  clearSelection();  // the places of the items after them change
  document_.change(what, [&](forms::Form& form) {
    for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {  // the last first: the others keep their places
      auto& items = form.bands[static_cast<std::size_t>(ref->band)].items;
      items.erase(items.begin() + ref->item);
    }
  });
}

// Delete removes the selected items; each arrow nudges by kNudge (1/16 in), Up being negative as
// scene y grows downward; Shift turns the nudge into a resize. Other keys go to the base so
// focused graphics still get them.
void BandScene::keyPressEvent(QKeyEvent* event) {
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Delete:
      return removeSelected(tr("Delete"));
    case Qt::Key_Left:
      dx = -kNudge;
      break;
    case Qt::Key_Right:
      dx = kNudge;
      break;
    case Qt::Key_Up:
      dy = -kNudge;
      break;
    case Qt::Key_Down:
      dy = kNudge;
      break;
    default:
      return QGraphicsScene::keyPressEvent(event);
  }
  nudge(dx, dy, event->modifiers() & Qt::ShiftModifier);
  event->accept();
}

}  // namespace report::designer
