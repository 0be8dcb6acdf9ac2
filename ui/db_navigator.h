#pragma once
// DbNavigator: the buttons that move and edit a dataset: first, prior, next, last, insert,
// delete, post, cancel. Moves are enabled away from the ends, insert and delete when the
// dataset can be changed (delete not on an empty one), post and cancel only while a record
// is in edit or insert. A failed action shows its message; the dataset stays as it was.
#include <QWidget>
#include <array>

#include "platform/data/data_source.h"

class QToolButton;

namespace ui {

class DbNavigator : public QWidget {
 public:
  enum Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel };

  explicit DbNavigator(QWidget* parent = nullptr);
  void setDataSet(data::DataSet* dataSet);
  QToolButton* button(Button which) const { return buttons_[which]; }
  // Delete asks "Delete record?" first.
  bool confirmDelete = true;

 private:
  void updateButtons();
  void run(Button which);
  data::DataSource source_;
  std::array<QToolButton*, 8> buttons_{};
};

}  // namespace ui
