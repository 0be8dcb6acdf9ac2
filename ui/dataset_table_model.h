#pragma once
// DatasetTableModel: a grid's view of a dataset, one row per record of a window around the
// dataset's current record, one column per chosen field.
//
// The window is the dataset's own ring of record buffers, as tall as the grid asks
// (setWindowRows): opening, jumping to the end or scrolling a page reads only those
// records, whatever the size of the table. The grid moves through the table by moving the
// dataset; the model follows its data-link events and keeps the texts of the window's rows,
// so painting (data(), headerData()) reads only that cache and never moves the dataset or
// the engine. currentRow() is the dataset's current record within the window.
//
// Editing a cell makes its row current, puts the dataset into edit (the record lock) and
// writes the typed text through the field; a refused lock or a value the field cannot hold
// shows its message and the cell shows the stored value. Read-only columns, read-only and
// calculated fields cannot be edited. A masked column shows asterisks.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_set.h"

namespace ui {

struct GridColumn {
  std::string field;
  QString title;            // empty: the field's display name
  int width = 0;            // pixels; 0: as wide as the title and the field's text need
  bool readOnly = false;
  QStringList pickList;     // values offered in a drop-down while editing
  bool masked = false;
  bool boldTitle = false;   // marks the column the rows are sorted by
  bool checkBox = false;    // the field's truth (a number not 0, "Y", "T", a true logical) as a check box, no text
  int chars = 0;            // the text's usual length when fitted; 0: the text field's size
  bool memoText = false;    // a memo's text on one line (its lines joined by ", "), not "(Memo)"
  QString sample = {};      // when fitted, a value it must show whole (the word a cell shows for a code)
};

// A memo's text on one line, its lines joined by ", ", as a memoText column shows it.
QString MemoOnOneLine(const data::Field& memo);

class DatasetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DatasetTableModel(data::DataSet& dataSet, QObject* parent = nullptr);
  ~DatasetTableModel() override;

  // The columns shown; empty: every field of the dataset.
  void setColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& columns() const { return columns_; }
  void setWindowRows(int rows);
  data::DataSet& dataSet() const { return dataSet_; }
  data::Field* field(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  int currentRow() const { return currentRow_; }
  // Makes the record of a row current (moving the dataset within the window).
  void setCurrentRow(int row);

 signals:
  void currentRowChanged(int row);

 private:
  class Link;
  void reload(bool reshaped);
  void reloadRow(int row);
  QStringList rowTexts(bool edit) const;

  data::DataSet& dataSet_;
  std::unique_ptr<Link> link_;
  std::vector<GridColumn> columns_;
  std::vector<QStringList> rows_;   // display texts of the window's records
  std::vector<QStringList> edits_;  // their edit texts
  int currentRow_ = -1;
  bool reloading_ = false;
  bool reloadAgain_ = false;
  bool reshaped_ = false;
};

}  // namespace ui
