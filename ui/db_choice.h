#pragma once
// Choice controls bound to a field (see field_binding.h for editing, locks and bad values).
// A choice the user makes is written to the field at once.
//
// DbCheckBox: a logical field, or a character field holding "Y"/"N" (or other values
//   given with setValues); any other stored text shows unchecked.
// DbComboBox: fixed items, each shown by its caption and stored as its value.
// DbRadioGroup: the same as a group of radio buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <vector>

#include "ui/field_binding.h"

class QButtonGroup;
namespace company {
struct CodeItem;
}

namespace ui {

// A caption shown and the value stored for it.
struct ChoiceItem {
  QString caption;
  std::string value;
};
// The items of one of the company's code lists: its text shown, its code stored.
std::vector<ChoiceItem> CodeChoices(const std::vector<company::CodeItem>& items);

class DbCheckBox : public QCheckBox {
 public:
  explicit DbCheckBox(const QString& text, QWidget* parent = nullptr);
  explicit DbCheckBox(QWidget* parent = nullptr) : DbCheckBox(QString(), parent) {}  // for layouts
  void bind(data::DataSet* dataSet, const std::string& fieldName) { binding_.bind(dataSet, fieldName); }
  void setValues(std::string checked, std::string unchecked);

 private:
  FieldBinding binding_;
  std::string checked_ = "Y", unchecked_ = "N";
};

class DbComboBox : public QComboBox {
 public:
  explicit DbComboBox(QWidget* parent = nullptr);
  void bind(data::DataSet* dataSet, const std::string& fieldName) { binding_.bind(dataSet, fieldName); }
  void setItems(std::vector<ChoiceItem> items);

 private:
  FieldBinding binding_;
  std::vector<ChoiceItem> items_;
};

class DbRadioGroup : public QGroupBox {
 public:
  explicit DbRadioGroup(const QString& title, QWidget* parent = nullptr);
  void bind(data::DataSet* dataSet, const std::string& fieldName) { binding_.bind(dataSet, fieldName); }
  void setItems(std::vector<ChoiceItem> items);
  int selected() const;  // the item shown as chosen, -1 for none

 private:
  void showChoice(const data::Field* field);
  FieldBinding binding_;
  QButtonGroup* buttons_;
  std::vector<ChoiceItem> items_;
};

// The item whose value the field holds (blanks around ignored), -1 for none.
int StoredChoice(const data::Field* field, const std::vector<ChoiceItem>& items);

}  // namespace ui
