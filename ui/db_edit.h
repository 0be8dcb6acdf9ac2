#pragma once
// Text controls bound to a field (see field_binding.h for editing, locks and bad values).
//
// DbEdit: one line. A character field limits the length to its width; numbers show their
// display text (DisplayFormat, the money format) and are edited in their edit text, typed
// with "." or the user's decimal separator. Options: upper case, password mask.
// DbDateEdit: a date field in a mask of the date style; emptied, it stores a blank date.
// DbMemo: the text of a memo field (CR LF in the table, lines on screen), at most
// company::kLongestMemo bytes as stored: typing stops there, and a paste is cut to the room left
// before it goes in (with a beep). A longer memo already
// in the table is shown cut under a note (MemoCutNote) and read-only, so it is never stored cut.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/field_binding.h"

namespace ui {

class DbEdit : public QLineEdit {
 public:
  explicit DbEdit(QWidget* parent = nullptr);
  void bind(data::DataSet* dataSet, const std::string& fieldName);
  data::Field* field() const { return binding_.field(); }
  void setUpperCase(bool upper) { upperCase_ = upper; }
  void setPasswordMask(bool mask) { setEchoMode(mask ? QLineEdit::Password : QLineEdit::Normal); }

 protected:
  virtual void showField(data::Field* field);
  virtual void storeField(data::Field& field);
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  FieldBinding binding_;

 private:
  void edited();
  bool upperCase_ = false;
};

class DbDateEdit : public DbEdit {
 public:
  explicit DbDateEdit(QWidget* parent = nullptr) : DbEdit(parent) {}

 protected:
  void showField(data::Field* field) override;
  void storeField(data::Field& field) override;
};

class DbMemo : public QPlainTextEdit {
 public:
  explicit DbMemo(QWidget* parent = nullptr);
  void bind(data::DataSet* dataSet, const std::string& fieldName) { binding_.bind(dataSet, fieldName); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void showField(data::Field* field);
  void keepWithinLimit();
  FieldBinding binding_;
  bool showing_ = false;
  bool cut_ = false;  // a memo longer than the limit is shown
};

}  // namespace ui
