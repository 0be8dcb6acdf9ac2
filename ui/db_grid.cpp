/*
 * Shows a data set in a table view paired with its own vertical scroll bar, and hides the view's
 * own bar. A DatasetTableModel supplies the rows, and its window is sized to the rows the viewport
 * can show, which is updated through onViewportChange. Scroll bar actions, the wheel and
 * navigation keys all go through move(), which runs a step on the data set and then lets
 * followDataSet line the current cell and the scroll bar up with the data set's row. A row picked
 * in the view goes the other way, to the model's current row. following_ keeps these two
 * directions from echoing each other. Column lists set the header's order and widths, and are read
 * back from the header to save and restore layouts.
 */
#include "ui/db_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/grid_layout.h"

namespace ui {

namespace {

// The table view, telling whether a cell editor is open and when its viewport may have
// changed height (resized, scroll bars or header come and go).
class GridView : public QTableView {
 public:
  using QTableView::QTableView;
  // The event filter uses this to leave keys and the wheel to an open cell editor.
  bool editing() const { return state() == EditingState; }
  std::function<void()> onViewportChange;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    if (onViewportChange) onViewportChange();
  }
  // updateGeometries runs when headers or scroll bars appear or vanish, which can change the
  // viewport's height without a resize of the view.
  void updateGeometries() override {
    QTableView::updateGeometries();
    if (onViewportChange) onViewportChange();
  }
};

// Pick lists as drop-downs and masked columns as password boxes.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(const DbGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

  // Columns past the GridColumn list, and those with neither a pick list nor a mask, get the
  // default editor.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& columns = grid_.model()->columns();
    if (index.column() < static_cast<int>(columns.size())) {
      const GridColumn& column = columns[static_cast<std::size_t>(index.column())];
      if (!column.pickList.isEmpty()) {
        auto* box = new QComboBox(parent);
        // The box is editable, so a value that is not in the pick list can still be typed.
        box->setEditable(true);
        box->addItems(column.pickList);
        return box;
      }
      if (column.masked) {
        auto* edit = new QLineEdit(parent);
        edit->setEchoMode(QLineEdit::Password);
        return edit;
      }
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

 private:
  const DbGrid& grid_;
};

}  // namespace

DbGrid::DbGrid(QWidget* parent) : QWidget(parent), view_(new GridView(this)), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addWidget(scrollBar_);
  // The model holds only a window of rows, so the separate bar tracks the data set's position
  // instead.
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->horizontalHeader()->setSectionsMovable(true);
  // A selected row must not bold every title: only the sort column's is.
  view_->horizontalHeader()->setHighlightSections(false);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A fixed row height, the font height plus 6, lets windowRows divide the viewport evenly.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->verticalHeader()->setFixedWidth(14);
  view_->setItemDelegate(new CellDelegate(*this, view_));
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // The window is as tall as the rows the viewport shows.
  static_cast<GridView*>(view_)->onViewportChange = [this] {
    if (model_) model_->setWindowRows(windowRows());
  };
  // The view is filtered for keys and its viewport for the wheel.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  scrollBar_->setTracking(false);
  connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) { scrolled(action); });
}

DbGrid::~DbGrid() {
  // The view outlives the model while QWidget tears the children down.
  static_cast<GridView*>(view_)->onViewportChange = nullptr;
  view_->removeEventFilter(this);
  view_->viewport()->removeEventFilter(this);
  // Detaching the model before model_ is freed keeps the view from holding a dangling pointer.
  view_->setModel(nullptr);
}

void DbGrid::setDataSet(data::DataSet* dataSet) {
  // The view lets go of the old model before it is deleted.
  view_->setModel(nullptr);
  model_.reset();
  if (!dataSet) return;
  model_ = std::make_unique<DatasetTableModel>(*dataSet);
  view_->setModel(model_.get());
  connect(model_.get(), &DatasetTableModel::currentRowChanged, this, [this](int row) { followDataSet(row); });
  // Selection changes made by followDataSet itself are skipped through following_.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!following_ && current.isValid()) model_->setCurrentRow(current.row());
  });
  model_->setWindowRows(windowRows());
  followDataSet(model_->currentRow());
}

void DbGrid::setColumns(std::vector<GridColumn> columns) {
  if (!model_) return;
  model_->setColumns(std::move(columns));
  applyColumns();
}

void DbGrid::applyColumns() {
  QHeaderView* header = view_->horizontalHeader();
  const auto& columns = model_->columns();
  for (int i = 0; i < model_->columnCount(); ++i) {
    // Puts logical column i at visual place i, undoing moves the user made, so the screen order
    // matches the list.
    header->moveSection(header->visualIndex(i), i);
    if (i < static_cast<int>(columns.size())) {
      const int width = columns[static_cast<std::size_t>(i)].width;
      // A width of 0 or less asks for a width fitted to the content.
      header->resizeSection(i, width > 0 ? width : fittingWidth(i));
    }
  }
  followDataSet(model_->currentRow());
}

// The title in bold (the sort mark), a text field's full width (long ones held to
// kMostFittedChars) or the column's own usual length, its sample, and the widest value the
// grid shows now, in the grid's font.
int DbGrid::fittingWidth(int column) const {
  constexpr int kMostFittedChars = 40;
  constexpr int kPadding = 16;
  QFont bold = view_->horizontalHeader()->font();
  bold.setBold(true);
  int width = QFontMetrics(bold).horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString());
  const QFontMetrics metrics = view_->fontMetrics();
  const data::Field* field = model_->field(column);
  if (field && field->DataType() == data::FieldType::String) {
    const auto& columns = model_->columns();
    const int chars = static_cast<std::size_t>(column) < columns.size() ? columns[static_cast<std::size_t>(column)].chars : 0;
    // For example, a String field of Size 60 with no chars is held to 40 characters, about 280
    // pixels with a 7-pixel average character.
    width = std::max(width, std::min(chars > 0 ? chars : field->Size(), kMostFittedChars) * metrics.averageCharWidth());
  }
  // Numbers and dates carry no width of their own: a usual value's, until rows show a wider.
  if (field && field->DataType() != data::FieldType::String && field->DataType() != data::FieldType::Memo) {
    const char* usual = field->Money                                  ? "$00,000.00"
                        : field->DataType() == data::FieldType::Date  ? "00/00/0000"
                        : field->DataType() == data::FieldType::Float ? "0,000.00"
                                                                       : "000000";
    width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(usual)));
  }
  if (static_cast<std::size_t>(column) < model_->columns().size())
    width = std::max(width, metrics.horizontalAdvance(model_->columns()[static_cast<std::size_t>(column)].sample));
  // Only the model's rows are scanned, the window that is on screen now.
  for (int row = 0; row < model_->rowCount(); ++row)
    width = std::max(width, metrics.horizontalAdvance(model_->data(model_->index(row, column)).toString()));
  return width + kPadding;
}

std::vector<GridColumn> DbGrid::columns() const {
  std::vector<GridColumn> shown;
  if (!model_) return shown;
  const QHeaderView* header = view_->horizontalHeader();
  // Walks the columns in visual order, so the list comes out in screen order with the header's
  // current titles and widths. Columns past the GridColumn list carry only their field name.
  for (int visual = 0; visual < model_->columnCount(); ++visual) {
    const int logical = header->logicalIndex(visual);
    GridColumn column;
    if (logical < static_cast<int>(model_->columns().size()))
      column = model_->columns()[static_cast<std::size_t>(logical)];
    else if (const data::Field* f = model_->field(logical))
      column.field = f->FieldName();
    column.title = model_->headerData(logical, Qt::Horizontal).toString();
    column.width = header->sectionSize(logical);
    shown.push_back(column);
  }
  return shown;
}

bool DbGrid::saveLayout(const std::filesystem::path& file, std::string& error) const {
  return SaveGridLayoutFile(file, columns(), error);
}

bool DbGrid::restoreLayout(const std::filesystem::path& file, std::string& error) {
  // The restore starts from the current layout, and the grid changes only if it succeeds.
  std::vector<GridColumn> restored = columns();
  if (!RestoreGridLayoutFile(file, restored, error)) return false;
  setColumns(std::move(restored));
  return true;
}

int DbGrid::windowRows() const {
  const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
  // For example, a 230-pixel viewport with 23-pixel rows gives 10. The result is at least 1 even
  // when the viewport is empty.
  return std::max(1, view_->viewport()->height() / rowHeight);
}

void DbGrid::followDataSet(int row) {
  following_ = true;
  if (row >= 0) {
    // The cursor stays in its column, and column 0 is used when there is no current index.
    const int column = std::max(0, view_->currentIndex().column());
    view_->setCurrentIndex(model_->index(row, column));
    view_->selectRow(row);
  } else {
    view_->clearSelection();
  }
  following_ = false;
  // The scroll bar: the record number in record order, else top, middle or end.
  data::DataSet& ds = model_->dataSet();
  const bool active = ds.Active() && !ds.IsEmpty();
  const bool sequenced = active && ds.IsSequenced();
  // No signal goes out while the bar is set to follow the data set.
  scrollBar_->blockSignals(true);
  if (sequenced) {
    // For example, with 500 records on record 1, the range is 0 to 499 and the value is 0.
    scrollBar_->setRange(0, std::max(0, ds.RecordCount() - 1));
    scrollBar_->setPageStep(windowRows());
    scrollBar_->setValue(ds.RecNo() - 1);
  } else {
    // Without record numbers the bar has three places: top, middle and end. An inactive or empty
    // set sits at 0.
    scrollBar_->setRange(0, active ? 2 : 0);
    scrollBar_->setPageStep(1);
    scrollBar_->setValue(!active || ds.Bof() ? 0 : ds.Eof() ? 2 : 1);
  }
  scrollBar_->blockSignals(false);
}

void DbGrid::move(const std::function<void(data::DataSet&)>& step) {
  if (!model_ || !model_->dataSet().Active()) return;
  RunCommand([&] { step(model_->dataSet()); });
  // Afterwards the view and the bar are put back on whatever row the data set is now on.
  followDataSet(model_->currentRow());
}

void DbGrid::scrolled(int action) {
  const int page = windowRows();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return move([](data::DataSet& ds) { ds.Next(); });
    case QAbstractSlider::SliderSingleStepSub: return move([](data::DataSet& ds) { ds.Prior(); });
    case QAbstractSlider::SliderPageStepAdd: return move([page](data::DataSet& ds) { ds.MoveBy(page); });
    case QAbstractSlider::SliderPageStepSub: return move([page](data::DataSet& ds) { ds.MoveBy(-page); });
    case QAbstractSlider::SliderToMinimum: return move([](data::DataSet& ds) { ds.First(); });
    case QAbstractSlider::SliderToMaximum: return move([](data::DataSet& ds) { ds.Last(); });
    case QAbstractSlider::SliderMove: {
      const int position = scrollBar_->sliderPosition();
      return move([position](data::DataSet& ds) {
        // With record numbers the position is used directly. Otherwise only the two ends move, and
        // dropping the slider in the middle does nothing.
        if (ds.IsSequenced())
          ds.SetRecNo(position + 1);
        else if (position == 0)
          ds.First();
        else if (position == 2)
          ds.Last();
      });
    }
    default: return;
  }
}

bool DbGrid::eventFilter(QObject* watched, QEvent* event) {
  if (!model_ || static_cast<const GridView*>(view_)->editing()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::Wheel && watched == view_->viewport()) {
    // A wheel notch of 120 gives 3 steps. A positive (upward) turn moves back by 3 records. The
    // wheel event is used up even when it gives no step.
    const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 40;
    if (steps != 0) move([steps](data::DataSet& ds) { ds.MoveBy(-steps); });
    return true;
  }
  if (event->type() != QEvent::KeyPress || watched != view_) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool control = key->modifiers() & Qt::ControlModifier;
  const int page = windowRows();
  switch (key->key()) {
    case Qt::Key_Up: move([](data::DataSet& ds) { ds.Prior(); }); return true;
    case Qt::Key_Down: move([](data::DataSet& ds) { ds.Next(); }); return true;
    case Qt::Key_PageUp: move([page](data::DataSet& ds) { ds.MoveBy(-page); }); return true;
    case Qt::Key_PageDown: move([page](data::DataSet& ds) { ds.MoveBy(page); }); return true;
    case Qt::Key_Home:
      // Plain Home and End go back to the view for moving within the row, and only Control moves
      // to the first or last record.
      if (!control) return false;
      move([](data::DataSet& ds) { ds.First(); });
      return true;
    case Qt::Key_End:
      if (!control) return false;
      move([](data::DataSet& ds) { ds.Last(); });
      return true;
    // Escape cancels the data set's pending changes.
    case Qt::Key_Escape: move([](data::DataSet& ds) { ds.Cancel(); }); return true;
    default: return false;
  }
}

}  // namespace ui
