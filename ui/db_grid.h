#pragma once
// DbGrid: a dataset shown as a table, with a navigating scroll bar.
//
// The grid reads only the rows it shows (DatasetTableModel's window) and moves through
// the table by moving the dataset: arrow keys, page keys, Ctrl+Home/End, the wheel and the
// scroll bar. The highlighted row is always the dataset's current record. In record order
// the scroll bar stands for the record number; in an index order it has three places
// (top, somewhere, end). Cells are edited in place (pick lists as drop-downs, masked
// columns as password boxes); leaving the row posts it, Esc cancels the edit.
// Column order, titles and widths can be saved to and restored from a layout file.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ui/dataset_table_model.h"

class QScrollBar;
class QTableView;

namespace ui {

class DbGrid : public QWidget {
 public:
  explicit DbGrid(QWidget* parent = nullptr);
  ~DbGrid() override;
  void setDataSet(data::DataSet* dataSet);
  // The columns shown; empty: every field.
  void setColumns(std::vector<GridColumn> columns);
  // The columns as the user now sees them: order, titles and widths.
  std::vector<GridColumn> columns() const;
  bool saveLayout(const std::filesystem::path& file, std::string& error) const;
  bool restoreLayout(const std::filesystem::path& file, std::string& error);

  QTableView* view() const { return view_; }
  QScrollBar* scrollBar() const { return scrollBar_; }
  DatasetTableModel* model() const { return model_.get(); }
  int windowRows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColumns();
  int fittingWidth(int column) const;
  void followDataSet(int row);
  void scrolled(int action);
  void move(const std::function<void(data::DataSet&)>& step);
  QTableView* view_;
  QScrollBar* scrollBar_;
  std::unique_ptr<DatasetTableModel> model_;
  bool following_ = false;
};

}  // namespace ui
