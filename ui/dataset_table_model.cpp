/*
 * A grid model over a dataset, filled from a cache of row texts. A private DataLink subclass
 * passes the dataset's events on to reload, as a full reset or a data change, and to reloadRow.
 * reload walks the link's window of record buffers and stores each row's display texts and edit
 * texts. Every read-only query answers from that cache. Only setData and setCurrentRow move or
 * edit the dataset, and each does so through RunCommand, so a failure shows its message and then
 * returns. reload keeps nested calls out with reloading_ and reloadAgain_, and carries a reshape
 * request over to the next pass.
 */
#include "ui/dataset_table_model.h"

#include <QFont>
#include <QRegularExpression>

#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/table_text.h"

namespace ui {

// Trims the whole text, then turns each run of line breaks, with the blanks around it, into ", ".
// For example, "a \r\n\r\n b" becomes "a, b".
QString MemoOnOneLine(const data::Field& memo) {
  static const QRegularExpression lineBreaks(R"(\s*[\r\n]+\s*)");
  return fromTable(memo.AsString()).trimmed().replace(lineBreaks, ", ");
}

// Hears the dataset for the model.
class DatasetTableModel::Link : public data::DataLink {
 public:
  explicit Link(DatasetTableModel& model) : model_(model) {}

 protected:
  // A dataset that opens or closes may have other fields, so the model is reset rather than just
  // repainted.
  void ActiveChanged() override { model_.reload(true); }
  void DataSetChanged() override { model_.reload(false); }
  // ActiveRecord() is the current record's index within the window, which is the same as its row
  // in the cache.
  void RecordChanged(const data::Field*) override { model_.reloadRow(ActiveRecord()); }

 private:
  DatasetTableModel& model_;
};

DatasetTableModel::DatasetTableModel(data::DataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), link_(std::make_unique<Link>(*this)) {
  // link_ is built after dataSet_ in member order, so the dataset can be attached here, and
  // reload(true) then fills the cache for the first time.
  link_->SetDataSet(&dataSet_);
  reload(true);
}

DatasetTableModel::~DatasetTableModel() = default;

void DatasetTableModel::setColumns(std::vector<GridColumn> columns) {
  columns_ = std::move(columns);
  reload(true);
}

void DatasetTableModel::setWindowRows(int rows) {
  // Asking for the same height does nothing; any other height makes the link reread its buffers
  // before the cache is rebuilt.
  if (rows == link_->BufferCount()) return;
  link_->SetBufferCount(rows);
  reload(false);
}

data::Field* DatasetTableModel::field(int column) const {
  if (!dataSet_.Active() || column < 0) return nullptr;
  // With no chosen columns, the column index is the field number. Otherwise the chosen column's
  // field is found by name, which gives null when the dataset has no such field.
  if (columns_.empty()) return column < dataSet_.FieldCount() ? &dataSet_.Fields(column) : nullptr;
  return column < columnCount() ? dataSet_.FindField(columns_[static_cast<std::size_t>(column)].field) : nullptr;
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (!columns_.empty()) return static_cast<int>(columns_.size());
  return dataSet_.Active() ? dataSet_.FieldCount() : 0;
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
  // Views can ask about indexes that are out of range while the cache shrinks; those get an empty
  // QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const GridColumn* column = columns_.empty() ? nullptr : &columns_[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole: {
      // A check-box column shows no text, only the state that CheckStateRole gives.
      if (column && column->checkBox) return {};
      const QString text = rows_[row].value(index.column());
      // Same length, no content: "secret" shows as "******".
      return column && column->masked ? QString(text.size(), QChar('*')) : text;
    }
    case Qt::CheckStateRole: {
      if (!column || !column->checkBox) return {};
      const QString text = rows_[row].value(index.column()).trimmed();
      bool number = false;
      // Text that parses as a number decides by value, so "0.00" is unchecked and "2" is checked.
      // Other text counts as true when it begins with Y or y, equals "T" exactly, or equals the
      // settings' true text.
      const double value = text.toDouble(&number);
      // A logical field's text is the settings' true text.
      const bool truth = number ? value != 0
                                : text.startsWith('Y', Qt::CaseInsensitive) || text == "T" ||
                                      text == fromTable(data::DefaultFormatSettings().trueText);
      return truth ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::EditRole: return edits_[row].value(index.column());
    case Qt::TextAlignmentRole: {
      const data::Field* f = field(index.column());
      return f && f->IsNumber() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    default: return {};
  }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::FontRole && section >= 0 && section < static_cast<int>(columns_.size()) &&
      columns_[static_cast<std::size_t>(section)].boldTitle) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role != Qt::DisplayRole) return {};
  // The title comes from the column's own title first, then from the field's display name, and
  // last from the column's field name when the dataset lacks that field.
  if (!columns_.empty() && section < columnCount() && !columns_[static_cast<std::size_t>(section)].title.isEmpty())
    return columns_[static_cast<std::size_t>(section)].title;
  if (const data::Field* f = field(section)) return fromTable(f->DisplayName());
  return columns_.empty() || section >= columnCount() ? QVariant() : fromTable(columns_[static_cast<std::size_t>(section)].field);
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  const data::Field* f = field(index.column());
  const bool readOnly = !columns_.empty() && columns_[static_cast<std::size_t>(index.column())].readOnly;
  // A cell is editable only when its field exists, the field can be modified, the column is not
  // read-only and the field is not a memo.
  if (f && f->CanModify() && !readOnly && f->DataType() != data::FieldType::Memo) flags |= Qt::ItemIsEditable;
  return flags;
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  data::Field* f = field(index.column());
  if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable)) return false;
  // When the text is unchanged, the method reports success without calling Edit, so no record lock
  // is taken.
  if (value.toString() == edits_[static_cast<std::size_t>(index.row())].value(index.column())) return true;
  // The row's record must be current before Edit and SetText, or they would work on whichever
  // record the dataset is on.
  setCurrentRow(index.row());
  const bool written = RunCommand([&] {
    dataSet_.Edit();
    f->SetText(toTableExactly(value.toString()));
  });
  // The row is reread even on failure, so a refused lock or a bad value leaves the cell showing
  // the stored value.
  reloadRow(currentRow_);
  return written;
}

void DatasetTableModel::setCurrentRow(int row) {
  if (row < 0 || row >= rowCount() || row == currentRow_) return;
  // The move is relative: from current row 2 to row 0 is MoveBy(-2).
  RunCommand([&] { dataSet_.MoveBy(row - currentRow_); });
}

QStringList DatasetTableModel::rowTexts(bool edit) const {
  QStringList texts;
  for (int c = 0; c < columnCount(); ++c) {
    const data::Field* f = field(c);
    if (!f)
      texts << QString();
    else if (f->DataType() != data::FieldType::Memo)
      texts << fromTable(edit ? f->EditText() : f->GetText());
    else if (!columns_.empty() && columns_[static_cast<std::size_t>(c)].memoText)
      texts << MemoOnOneLine(*f);
    else
      texts << QStringLiteral("(Memo)");
  }
  return texts;
}

void DatasetTableModel::reload(bool reshaped) {
  // A reload can make the view resize its window, which asks for another: run that after.
  reshaped_ = reshaped_ || reshaped;
  // A nested call only flags a rerun; the outer loop below does it once the current pass is done.
  if (reloading_) {
    reloadAgain_ = true;
    return;
  }
  reloading_ = true;
  do {
    reloadAgain_ = false;
    std::vector<QStringList> rows, edits;
    link_->VisitRecords([&](int) {
      rows.push_back(rowTexts(false));
      edits.push_back(rowTexts(true));
    });
    // A reset is needed when the shape changed or the row count differs; when the count is the
    // same, one dataChanged signal across the whole window is enough.
    const bool reset = reshaped_ || rows.size() != rows_.size();
    reshaped_ = false;
    if (reset) beginResetModel();
    rows_ = std::move(rows);
    edits_ = std::move(edits);
    // With no rows there is no current row, so -1.
    currentRow_ = rows_.empty() ? -1 : link_->ActiveRecord();
    if (reset)
      endResetModel();
    else if (!rows_.empty())
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // The max keeps the section range valid when there are no columns.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    emit currentRowChanged(currentRow_);
  } while (reloadAgain_);
  reloading_ = false;
}

void DatasetTableModel::reloadRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)] = rowTexts(false);
  edits_[static_cast<std::size_t>(row)] = rowTexts(true);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace ui
