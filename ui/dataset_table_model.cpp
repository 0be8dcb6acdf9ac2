#include "ui/dataset_table_model.h"

#include "platform/os/codepage.h"

namespace ui {

namespace {

QString text(const std::string& bytes) { return QString::fromStdString(os::utf8From1252(bytes)); }

}  // namespace

// Hears the dataset for the model.
class DatasetTableModel::Link : public data::DataLink {
 public:
  explicit Link(DatasetTableModel& model) : model_(model) {}

 protected:
  void ActiveChanged() override { model_.reload(); }
  void DataSetChanged() override { model_.reload(); }
  void DataSetScrolled() override {}
  void RecordChanged(const data::Field*) override { model_.updateCurrentRow(); }

 private:
  DatasetTableModel& model_;
};

DatasetTableModel::DatasetTableModel(data::DataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), link_(std::make_unique<Link>(*this)) {
  link_->SetDataSet(&dataSet_);
  reload();
}

DatasetTableModel::~DatasetTableModel() = default;

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headers_.size(); }

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  return rows_[static_cast<std::size_t>(index.row())].values.value(index.column());
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return headers_.value(section);
}

int DatasetTableModel::currentRow() const {
  if (!dataSet_.Active() || dataSet_.IsEmpty() || dataSet_.State() == data::DataSetState::Insert) return -1;
  const data::Bookmark current = dataSet_.GetBookmark();
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (dataSet_.CompareBookmarks(rows_[i].bookmark, current) == 0) return static_cast<int>(i);
  return -1;
}

data::Bookmark DatasetTableModel::bookmark(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].bookmark : data::Bookmark{};
}

QStringList DatasetTableModel::currentValues() const {
  QStringList values;
  for (int i = 0; i < dataSet_.FieldCount(); ++i) values << text(dataSet_.Fields(i).GetText());
  return values;
}

void DatasetTableModel::reload() {
  // Walking an edited record away would post it: the cache waits for browse state.
  if (reloading_ || (dataSet_.Active() && dataSet_.State() != data::DataSetState::Browse)) return;
  reloading_ = true;
  beginResetModel();
  rows_.clear();
  headers_.clear();
  if (dataSet_.Active()) {
    for (int i = 0; i < dataSet_.FieldCount(); ++i) headers_ << text(dataSet_.Fields(i).FieldName());
    const data::Bookmark current = dataSet_.IsEmpty() ? data::Bookmark{} : dataSet_.GetBookmark();
    dataSet_.DisableControls();
    try {
      for (dataSet_.First(); !dataSet_.Eof(); dataSet_.Next()) rows_.push_back({dataSet_.GetBookmark(), currentValues()});
      if (!current.empty()) dataSet_.GotoBookmark(current);
    } catch (...) {
      dataSet_.EnableControls();
      endResetModel();
      reloading_ = false;
      throw;
    }
    dataSet_.EnableControls();
  }
  endResetModel();
  reloading_ = false;
}

void DatasetTableModel::updateCurrentRow() {
  const int row = currentRow();
  if (row < 0) return;
  rows_[static_cast<std::size_t>(row)].values = currentValues();
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace ui
