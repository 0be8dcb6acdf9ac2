#pragma once
// Field definitions and field objects of the dataset model.
//
// A FieldDef describes a column the dataset offers (name, type, size, position). A Field
// reads and writes one column of the dataset's active record through the dataset's
// GetFieldData/SetFieldData, in the field's native buffer format:
//   String   size + 1 bytes, zero-terminated       Integer  32-bit signed
//   Float    double                                 Boolean  2 bytes, the first the value
//   Date     TDateTime (double)                     Memo     through a blob stream only
// A calculated field keeps its value in the calculated-field area of the record buffer and
// is written only while the dataset computes its calculated fields.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace data {

class DataSet;

enum class FieldType : std::uint8_t { String, Integer, Float, Boolean, Date, Memo };
enum class FieldKind : std::uint8_t { Data, Calculated };

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  int size = 0;      // characters of a String field, else 0
  int fieldNo = 0;   // 1-based position among the definitions
  bool required = false;
};

// Bytes a value of the type takes in a record buffer (String: size + 1; Memo: 0).
int FieldDataSize(FieldType type, int size);

class Field {
 public:
  Field(FieldType type, std::string name, int size = 0);
  virtual ~Field() = default;
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  const std::string& FieldName() const { return name_; }
  FieldType DataType() const { return type_; }
  bool IsNumber() const { return type_ == FieldType::Float || type_ == FieldType::Integer; }
  int Size() const { return size_; }
  int FieldNo() const { return fieldNo_; }
  FieldKind Kind() const { return kind_; }
  void SetKind(FieldKind kind) { kind_ = kind; }
  bool Calculated() const { return kind_ == FieldKind::Calculated; }
  DataSet* Dataset() const { return dataSet_; }
  int DataSize() const { return FieldDataSize(type_, size_); }
  int Offset() const { return offset_; }  // calculated fields: place in the calculated area

  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual std::int32_t AsInteger() const;
  virtual void SetAsInteger(std::int32_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  virtual Currency AsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  // The text a control shows (by DisplayFormat or the money format for numbers); the
  // default is AsString.
  virtual std::string GetText() const { return AsString(); }
  // The text a control edits (by EditFormat for numbers); the default is GetText.
  virtual std::string EditText() const { return GetText(); }
  // What the user typed; numbers are read with "." and the user's decimal separator alike.
  // ConvertError for a text the field cannot hold; the field then keeps its value.
  virtual void SetText(const std::string& text) { SetAsString(text); }
  virtual bool IsNull() const;
  virtual void Clear();

  // The column title; the field name while empty.
  std::string DisplayLabel;
  std::string DisplayName() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }
  // A read-only field is shown but not changed by controls.
  bool ReadOnly = false;
  bool CanModify() const;
  // Pictures for numbers (see number_format.h); Money shows the user's money format.
  std::string DisplayFormat, EditFormat;
  bool Money = false;
  // The values a number field can hold; both 0: any.
  double MinValue = 0, MaxValue = 0;

  std::string EditMask;
  // Called before a new value is written, with its native bytes (nullptr: null).
  std::function<void(Field&, const void* buffer)> OnValidate;
  std::function<void(Field&)> OnChange;
  void Validate(const void* buffer);
  void Change();

 protected:
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);
  [[noreturn]] void AccessError(const char* typeName) const;
  void CheckRange(double value) const;  // ConvertError outside MinValue..MaxValue
  std::string NumberText(double value, bool display) const;
  double TypedNumber(const std::string& text) const;

 private:
  friend class DataSet;
  std::string name_;
  FieldType type_;
  int size_;
  int fieldNo_ = 0;
  int offset_ = 0;
  FieldKind kind_ = FieldKind::Data;
  DataSet* dataSet_ = nullptr;
};

class StringField : public Field {
 public:
  StringField(std::string name, int size) : Field(FieldType::String, std::move(name), size) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t value) override { SetAsString(std::to_string(value)); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override { SetAsString(value ? "T" : "F"); }
  TDateTime AsDateTime() const override { return StrToDate(AsString()); }
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override { SetAsString(value.ToString()); }
  void SetAsDateTime(TDateTime value) override { SetAsString(DateToStr(value)); }
};

class IntegerField : public Field {
 public:
  explicit IntegerField(std::string name) : Field(FieldType::Integer, std::move(name)) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t value) override;
  double AsFloat() const override { return AsInteger(); }
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  std::string GetText() const override;
  std::string EditText() const override;
  void SetText(const std::string& text) override;
};

class FloatField : public Field {
 public:
  explicit FloatField(std::string name) : Field(FieldType::Float, std::move(name)) {}
  std::string AsString() const override;  // Precision significant digits, general format
  void SetAsString(const std::string& value) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t value) override { SetAsFloat(value); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  Currency AsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  std::string GetText() const override;
  std::string EditText() const override;
  void SetText(const std::string& text) override;
  int Precision = 15;
};

class BooleanField : public Field {
 public:
  explicit BooleanField(std::string name) : Field(FieldType::Boolean, std::move(name)) {}
  std::string AsString() const override;  // the settings' true and false texts; "" when null
  void SetAsString(const std::string& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
};

class DateField : public Field {
 public:
  explicit DateField(std::string name) : Field(FieldType::Date, std::move(name)) {}
  std::string AsString() const override;  // DateToStr; "" when null
  void SetAsString(const std::string& value) override;  // "" clears, else StrToDate
  TDateTime AsDateTime() const override;  // 0 when null
  void SetAsDateTime(TDateTime value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
};

// A memo: text read and written whole through the dataset's blob stream.
class MemoField : public Field {
 public:
  explicit MemoField(std::string name) : Field(FieldType::Memo, std::move(name)) {}
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  bool IsNull() const override { return AsString().empty(); }
  void Clear() override { SetAsString({}); }
};

// The field object for a type: the dataset's default class choice.
std::unique_ptr<Field> MakeField(FieldType type, const std::string& name, int size);

}  // namespace data
