/*
 * Choice controls tied to a field. Each control gives its FieldBinding two functions: one that
 * shows the field in the widget and one that writes the widget's choice to the field. A user
 * action calls binding_.change() and commits only when that succeeds. StoredChoice finds the item
 * that matches the field's value, using holds, and both the combo box and the radio group show
 * their state through it.
 */
#include "ui/db_choice.h"

#include <charconv>

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "company/slip_rules.h"
#include "platform/os/codepage.h"
#include "ui/table_text.h"

namespace ui {

namespace {


// Numbers compare by value, so an item "2" finds a stored 2.00; text ignores case, so a
// "Due on Receipt" that another program stored shows as the item "Due On Receipt".
bool holds(const data::Field& field, const std::string& value) {
  // Blanks around both sides are ignored. Numeric fields use a number comparison, and every other
  // type compares the upper-cased Windows-1252 text.
  const std::string wanted = WithoutOuterBlanks(value);
  if (field.DataType() != data::FieldType::Float && field.DataType() != data::FieldType::Integer)
    return os::upper1252(wanted) == os::upper1252(WithoutOuterBlanks(field.AsString()));
  double number = 0;
  const auto r = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
  // The whole item text must parse as a number: "2" matches a stored 2.00, but "2x" and "" never
  // match.
  return r.ec == std::errc() && r.ptr == wanted.data() + wanted.size() && number == field.AsFloat();
}

}  // namespace

std::vector<ChoiceItem> CodeChoices(const std::vector<company::CodeItem>& items) {
  std::vector<ChoiceItem> out;
  // Each code is stored as its decimal text, which holds then compares by value for numeric
  // fields.
  for (const company::CodeItem& item : items) out.push_back({fromTable(item.text), std::to_string(item.code)});
  return out;
}

int StoredChoice(const data::Field* field, const std::vector<ChoiceItem>& items) {
  // A missing field, or a null one, selects no item.
  if (!field || field->IsNull()) return -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (holds(*field, items[i].value)) return static_cast<int>(i);
  return -1;
}

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent),
      binding_(
          [this](data::Field* f) {
            bool on = false;
            // A logical field is read directly. A character field is checked only when it equals
            // checked_, so any other text, blank included, shows unchecked.
            if (f && f->DataType() == data::FieldType::Boolean)
              on = f->AsBoolean();
            else if (f)
              on = os::upper1252(WithoutOuterBlanks(f->AsString())) == os::upper1252(checked_);
            setChecked(on);
          },
          [this](data::Field& f) {
            if (f.DataType() == data::FieldType::Boolean)
              f.SetAsBoolean(isChecked());
            else
              f.SetAsString(isChecked() ? checked_ : unchecked_);
          }) {
  connect(this, &QCheckBox::clicked, this, [this] {
    if (binding_.change()) binding_.commit();
  });
}

void DbCheckBox::setValues(std::string checked, std::string unchecked) {
  checked_ = std::move(checked);
  unchecked_ = std::move(unchecked);
}

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent),
      binding_([this](data::Field* f) { setCurrentIndex(StoredChoice(f, items_)); },
               [this](data::Field& f) {
                 if (currentIndex() >= 0) f.SetText(items_[static_cast<std::size_t>(currentIndex())].value);
               }) {
  // activated fires only on user choices, so the setCurrentIndex calls made when showing the field
  // write nothing.
  connect(this, &QComboBox::activated, this, [this] {
    if (binding_.change()) binding_.commit();
  });
}

void DbComboBox::setItems(std::vector<ChoiceItem> items) {
  items_ = std::move(items);
  clear();
  for (const ChoiceItem& item : items_) addItem(item.caption);
  // The stored value is shown again, because the new items can change which index matches.
  setCurrentIndex(StoredChoice(binding_.field(), items_));
}

DbRadioGroup::DbRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent),
      binding_([this](data::Field* f) { showChoice(f); },
          [this](data::Field& f) {
            if (selected() >= 0) f.SetText(items_[static_cast<std::size_t>(selected())].value);
          }),
      buttons_(new QButtonGroup(this)) {
  new QVBoxLayout(this);
  connect(buttons_, &QButtonGroup::idClicked, this, [this] {
    if (binding_.change()) binding_.commit();
  });
}

void DbRadioGroup::setItems(std::vector<ChoiceItem> items) {
  // Deleting the buttons also takes them out of the group and the layout.
  for (QAbstractButton* b : buttons_->buttons()) delete b;
  items_ = std::move(items);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i].caption, this);
    layout()->addWidget(button);
    // Each button's id is its item index, so checkedId() indexes items_ directly.
    buttons_->addButton(button, static_cast<int>(i));
  }
  showChoice(binding_.field());
}

void DbRadioGroup::showChoice(const data::Field* field) {
  const int chosen = StoredChoice(field, items_);
  // An exclusive group cannot show "none" without leaving exclusivity for a moment.
  buttons_->setExclusive(false);
  for (QAbstractButton* b : buttons_->buttons()) b->setChecked(buttons_->id(b) == chosen);
  buttons_->setExclusive(true);
}

// QButtonGroup gives -1 when no button is checked.
int DbRadioGroup::selected() const { return buttons_->checkedId(); }

}  // namespace ui
