#pragma once
// FieldBinding: what every data-aware control does with its field, in one place.
//
// The control gives two callbacks: show (put the field's value into the control; nullptr
// when there is no field) and store (write the control's value into the field). The
// binding shows the stored value whenever the record moves or changes. When the user starts
// a change, change() puts the dataset into edit, which takes the record lock: a refused lock
// shows the engine's message and the control shows the stored value again. commit() (and
// every post) writes the control's value; a value the field cannot hold shows its message
// and the control shows the stored value again. Text with a character the table cannot
// hold is refused (UnstorableText names it) but stays in the control for the user to mend:
// a post raises it to its caller. No exception leaves these calls.
#include <functional>
#include <string>

#include "platform/data/data_source.h"

namespace ui {

class FieldBinding {
 public:
  FieldBinding(std::function<void(data::Field*)> showValue, std::function<void(data::Field&)> storeValue);

  void bind(data::DataSet* dataSet, const std::string& fieldName);
  data::Field* field() const { return link_.GetField(); }
  data::DataSet* dataSet() const { return link_.Dataset(); }
  bool editable() const { return link_.CanModify(); }
  bool modified() const { return link_.IsModified(); }
  // The user changed the control's value; false when the change is refused.
  bool change();
  // Writes a changed value now.
  void commit();
  // Tells the control about the dataset entering or leaving edit and opening or closing.
  std::function<void()> onStateChange;

 private:
  void show();
  data::FieldDataLink link_;
  std::function<void(data::Field*)> show_;
  std::function<void(data::Field&)> store_;
  bool entering_ = false;
};

// Shows an error the way the program shows errors (a message box in the programs).
void ShowError(const std::exception& error);

}  // namespace ui
