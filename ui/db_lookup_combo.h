#pragma once
// DbLookupCombo: a field that holds the key of a record of another dataset (a client
// number, an activity code), chosen from a list of that dataset's records in chosen columns
// with titles. Choosing stores the key (see field_binding.h for locks and bad values) and
// moves the list dataset to the chosen record, as does showing a stored key; typing
// letters picks the first record whose first column starts with them (all the letters typed
// since the box took the focus or the list opened, however slowly; a letter that matches
// nothing so added starts the text anew). With the list open the typed record is marked in
// it, and Tab, like Return, picks it; the list opens on the chosen record.
//
// Left unbound, the box is a chooser of keys: key() is the chosen one, setKey shows one,
// and choosing still moves the list dataset.
#include <QComboBox>
#include <vector>

#include "ui/field_binding.h"

class QKeyEvent;
class QStandardItemModel;
class QTableView;

namespace ui {

struct LookupColumn {
  std::string field;
  QString title;
  int width = 0;  // pixels; 0: as wide as the title
};

class DbLookupCombo : public QComboBox {
 public:
  explicit DbLookupCombo(QWidget* parent = nullptr);
  void bind(data::DataSet* dataSet, const std::string& fieldName) { binding_.bind(dataSet, fieldName); }
  // Reads the list from listSet (its visible records, in its order).
  void setList(data::DataSet* listSet, const std::string& keyField, std::vector<LookupColumn> columns);
  void reloadList();
  std::string key() const;  // "" when none is chosen
  void setKey(const std::string& key);
  void showPopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Adds a typing key to the typed text; the row it now leads to, or -1 (nothing changed).
  int typedRow(const QKeyEvent& key);
  int rowStarting(const QString& text) const;  // the first row whose first column starts so
  void choose(int row);
  void showKey(const data::Field* field);
  int rowOf(const std::string& key) const;
  void moveList(int row);
  FieldBinding binding_;
  data::DataSet* list_ = nullptr;
  std::string keyField_;
  std::vector<LookupColumn> columns_;
  std::vector<std::string> keys_;
  std::vector<data::Bookmark> bookmarks_;
  QString typed_;
  QStandardItemModel* model_;
  QTableView* view_;
};

}  // namespace ui
