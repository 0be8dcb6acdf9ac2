/*
 * Shows a list dataset's records as rows of a drop-down table, with the key text and bookmark of
 * model row i kept at index i of keys_ and bookmarks_. The field binding shows the bound field's
 * key by finding its row, and writes the chosen row's key back when the user picks one. Choosing a
 * row, or showing a key, moves the list dataset to that row's bookmark. Typed letters build up
 * typed_ and choose, or inside the open list highlight, the first row whose first column starts
 * with them. reloadList must run again whenever the list dataset's records change, since rows are
 * only read there.
 */
#include "ui/db_lookup_combo.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

#include "ui/command_runner.h"
#include "ui/table_text.h"

namespace ui {

namespace {

// A key that types into the search: a printable character without Ctrl or Alt, or Backspace.
bool typing(const QKeyEvent& key) {
  // Backspace has no printable text but still edits the search.
  if (key.key() == Qt::Key_Backspace) return true;
  return !key.text().isEmpty() && key.text().at(0).isPrint() &&
         !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}


}  // namespace

// The first callback shows the bound field's key and may get a null field. The second writes the
// chosen row's key into the field, and leaves the field untouched when no row is chosen.
DbLookupCombo::DbLookupCombo(QWidget* parent)
    : QComboBox(parent),
      binding_([this](data::Field* f) { showKey(f); },
               [this](data::Field& f) {
                 if (currentIndex() >= 0) f.SetText(keys_[static_cast<std::size_t>(currentIndex())]);
               }),
      model_(new QStandardItemModel(this)),
      view_(new QTableView(this)) {
  view_->verticalHeader()->hide();
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setShowGrid(false);
  setModel(model_);
  setView(view_);
  view_->installEventFilter(this);  // before the list's own filter: typing and Tab are ours
  // When bound, a refused change (for example a lock) returns before the commit and before the
  // list dataset moves; when unbound, the list just moves.
  connect(this, &QComboBox::activated, this, [this](int row) {
    if (binding_.field()) {
      if (!binding_.change()) return;
      binding_.commit();
    }
    moveList(row);
  });
}

void DbLookupCombo::setList(data::DataSet* listSet, const std::string& keyField, std::vector<LookupColumn> columns) {
  list_ = listSet;
  keyField_ = keyField;
  columns_ = std::move(columns);
  reloadList();
}

void DbLookupCombo::reloadList() {
  // The key is read before the rows are cleared, so an unbound box can choose the same key again
  // afterwards.
  const std::string chosen = key();
  model_->clear();
  keys_.clear();
  bookmarks_.clear();
  // Rows are read only from an open list in Browse state; otherwise the box stays empty and every
  // key lookup gives -1.
  if (list_ && list_->Active() && list_->State() == data::DataSetState::Browse) {
    const data::Bookmark current = list_->GetBookmark();
    list_->DisableControls();
    RunCommand([&] {
      // The read run is held for the whole walk and ends when the lambda returns, after the list
      // has gone back to its saved bookmark.
      const auto run = list_->HoldReads();
      for (list_->First(); !list_->Eof(); list_->Next()) {
        QList<QStandardItem*> row;
        for (const LookupColumn& c : columns_)
          row << new QStandardItem(fromTable(list_->FieldByName(c.field).GetText()));
        model_->appendRow(row);
        // Keys are stored without outer blanks, as rowOf's callers trim theirs, so a padded "A1  "
        // matches "A1".
        keys_.push_back(WithoutOuterBlanks(list_->FieldByName(keyField_).AsString()));
        bookmarks_.push_back(list_->GetBookmark());
      }
      list_->GotoBookmark(current);
    });
    list_->EnableControls();
  }
  QStringList titles;
  for (const LookupColumn& c : columns_) titles << c.title;
  model_->setHorizontalHeaderLabels(titles);
  // Columns with a set width get it; the others keep the view's width. The list is at least as
  // wide as the sum plus 4 pixels.
  int width = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].width > 0) view_->setColumnWidth(static_cast<int>(i), columns_[i].width);
    width += view_->columnWidth(static_cast<int>(i));
  }
  view_->setMinimumWidth(width + 4);
  setModelColumn(0);
  if (binding_.dataSet())
    showKey(binding_.field());
  else
    setCurrentIndex(rowOf(chosen));
}

// No choice (-1), or a row past the keys, gives "".
std::string DbLookupCombo::key() const {
  const int row = currentIndex();
  return row >= 0 && row < static_cast<int>(keys_.size()) ? keys_[static_cast<std::size_t>(row)] : std::string();
}

void DbLookupCombo::setKey(const std::string& key) {
  const int row = rowOf(WithoutOuterBlanks(key));
  setCurrentIndex(row);
  moveList(row);
}

void DbLookupCombo::showPopup() {
  typed_.clear();
  QComboBox::showPopup();
}

void DbLookupCombo::focusInEvent(QFocusEvent* event) {
  typed_.clear();
  QComboBox::focusInEvent(event);
}

// Empty text matches nothing; otherwise the first column is compared without regard to case.
int DbLookupCombo::rowStarting(const QString& text) const {
  for (int row = 0; !text.isEmpty() && row < model_->rowCount(); ++row)
    if (model_->item(row, 0)->text().startsWith(text, Qt::CaseInsensitive)) return row;
  return -1;
}

// With typed_ "Ba" and key "x": if "Bax" leads somewhere, the text grows; else if "x" alone does,
// the text restarts as "x"; else typed_ is unchanged and -1 is returned. A Backspace that empties
// the text gives -1.
int DbLookupCombo::typedRow(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) {
    typed_.chop(1);
    return rowStarting(typed_);
  }
  int row = rowStarting(typed_ + key.text());
  if (row >= 0)
    typed_ += key.text();
  else if ((row = rowStarting(key.text())) >= 0)
    typed_ = key.text();
  return row;
}

// Emitting activated sends a typed choice down the same path as a click: binding change, commit
// and list move.
void DbLookupCombo::choose(int row) {
  if (row == currentIndex()) return;
  setCurrentIndex(row);
  emit activated(row);
}

void DbLookupCombo::keyPressEvent(QKeyEvent* event) {
  // Editable boxes and keys that are not typing keep QComboBox's handling.
  if (isEditable() || !typing(*event)) return QComboBox::keyPressEvent(event);
  if (const int row = typedRow(*event); row >= 0) choose(row);
  event->accept();
}

bool DbLookupCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress && !isEditable()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Backtab choose the highlighted row, close the list and move the focus; returning
    // true keeps the view from handling them too.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      const int row = view_->currentIndex().row();
      hidePopup();
      if (row >= 0) choose(row);
      focusNextPrevChild(key->key() == Qt::Key_Tab);
      return true;
    }
    if (typing(*key)) {  // the list's own search would start anew after a pause
      if (const int row = typedRow(*key); row >= 0) view_->setCurrentIndex(model_->index(row, 0));
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

// An empty key matches no row, and the first of duplicate keys wins.
int DbLookupCombo::rowOf(const std::string& key) const {
  if (key.empty()) return -1;
  const auto at = std::find(keys_.begin(), keys_.end(), key);
  return at == keys_.end() ? -1 : static_cast<int>(at - keys_.begin());
}

void DbLookupCombo::showKey(const data::Field* field) {
  // A missing field or a null value clears the choice.
  const int row = field && !field->IsNull() ? rowOf(WithoutOuterBlanks(field->AsString())) : -1;
  setCurrentIndex(row);
  moveList(row);
}

void DbLookupCombo::moveList(int row) {
  // row must index bookmarks_; nothing moves without a row or while the list dataset is not
  // browsing.
  if (row < 0 || !list_ || !list_->Active() || list_->State() != data::DataSetState::Browse) return;
  RunCommand([&] { list_->GotoBookmark(bookmarks_[static_cast<std::size_t>(row)]); });
}

}  // namespace ui
