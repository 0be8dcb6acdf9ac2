#pragma once
// DatasetTableModel: a grid's view of a dataset, one row per visible record and one column
// per field.
//
// The grid never moves the dataset while it paints: data() and headerData() read only the
// model's row cache. The cache is filled when the dataset opens, changes or is refreshed
// (its data-link events): the model walks the dataset with its own moves, with the
// controls disabled, and then goes back to the record that was current. A scroll changes
// nothing in the cache; an edit updates the current row from the field values.
// Text is converted from the tables' Windows-1252 bytes here, at the Qt boundary.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/data/data_set.h"

namespace ui {

class DatasetTableModel : public QAbstractTableModel {

 public:
  explicit DatasetTableModel(data::DataSet& dataSet, QObject* parent = nullptr);
  ~DatasetTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The row of the dataset's current record, -1 when it is not in the cache.
  int currentRow() const;
  // The bookmark of a row, for a grid that moves the dataset on a click.
  data::Bookmark bookmark(int row) const;

 private:
  class Link;
  struct Row {
    data::Bookmark bookmark;
    QStringList values;
  };
  void reload();
  void updateCurrentRow();
  QStringList currentValues() const;

  data::DataSet& dataSet_;
  std::unique_ptr<Link> link_;
  QStringList headers_;
  std::vector<Row> rows_;
  bool reloading_ = false;
};

}  // namespace ui
