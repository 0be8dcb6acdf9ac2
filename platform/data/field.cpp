/*
 * Fields read and write a dataset's current record through the dataset's GetFieldData and
 * SetFieldData. The return value of GetFieldData signals null. The base Field throws DatabaseError
 * for every typed accessor, so each subclass overrides only the conversions it supports. String,
 * integer, float, boolean and date values live in the record buffer at FieldDataSize bytes, while
 * memo text goes through a blob stream. Display and edit text for numbers goes through NumberText,
 * which prefers a picture format, then money formatting, then AsString.
 */
#include "platform/data/field.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/data/data_set.h"
#include "platform/data/number_format.h"

namespace data {

namespace {

// Trims only spaces, not tabs or other whitespace.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Reads a whole number text; ConvertError when it is not one.
template <typename T>
T parse(const std::string& text, const char* what) {
  std::string t = trimmed(text);
  const char sep = DefaultFormatSettings().decimalSeparator;
  if constexpr (std::is_floating_point_v<T>)
    for (char& c : t)
      if (c == sep) c = '.';
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  T value{};
  const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
    throw ConvertError("'" + text + "' is not a valid " + what + " value");
  return value;
}

}  // namespace

// A string takes its size plus one byte for the terminator, and a boolean takes two bytes. A memo
// takes none because its text is not stored in the record buffer.
int FieldDataSize(FieldType type, int size) {
  switch (type) {
    case FieldType::String: return size + 1;
    case FieldType::Integer: return 4;
    case FieldType::Float: case FieldType::Date: return 8;
    case FieldType::Boolean: return 2;
    case FieldType::Memo: return 0;
  }
  return 0;
}

Field::Field(FieldType type, std::string name, int size) : name_(std::move(name)), type_(type), size_(size) {}

bool Field::GetData(void* buffer) const {
  if (!dataSet_) throw DatabaseError("Field '" + name_ + "' has no dataset");
  return dataSet_->GetFieldData(*this, buffer);
}

void Field::SetData(const void* buffer) {
  if (!dataSet_) throw DatabaseError("Field '" + name_ + "' has no dataset");
  dataSet_->SetFieldData(*this, buffer);
}

void Field::Validate(const void* buffer) {
  if (OnValidate) OnValidate(*this, buffer);
}

void Field::Change() {
  if (OnChange) OnChange(*this);
}

// Always throws, so the base accessors below never return a value.
void Field::AccessError(const char* typeName) const {
  throw DatabaseError("Cannot access field '" + name_ + "' as type " + typeName);
}

std::string Field::AsString() const { AccessError("String"); }
void Field::SetAsString(const std::string&) { AccessError("String"); }
std::int32_t Field::AsInteger() const { AccessError("Integer"); }
void Field::SetAsInteger(std::int32_t) { AccessError("Integer"); }
double Field::AsFloat() const { AccessError("Float"); }
void Field::SetAsFloat(double) { AccessError("Float"); }
bool Field::AsBoolean() const { AccessError("Boolean"); }
void Field::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime Field::AsDateTime() const { AccessError("DateTime"); }
void Field::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Currency Field::AsCurrency() const { AccessError("Currency"); }
void Field::SetAsCurrency(Currency) { AccessError("Currency"); }

// Calculated fields are never modifiable here, even when they are not ReadOnly.
bool Field::CanModify() const { return !ReadOnly && !Calculated() && dataSet_ && dataSet_->CanModify(); }

void Field::CheckRange(double value) const {
  // Both bounds at zero means no range. With MinValue 1 and MaxValue 10, a value of 11 throws and
  // names both bounds.
  if ((MinValue == 0 && MaxValue == 0) || (value >= MinValue && value <= MaxValue)) return;
  throw ConvertError(ShortestFixedText(value) + " is not a valid value for field '" + DisplayName() +
                     "'. The allowed range is " + ShortestFixedText(MinValue) + " to " + ShortestFixedText(MaxValue));
}

std::string Field::NumberText(double value, bool display) const {
  const std::string& picture = display ? DisplayFormat : EditFormat;
  if (!picture.empty()) return FormatNumber(picture, value);
  if (Money) {
    const Currency amount = Currency::FromDouble(value);
    if (display) return FormatMoney(amount);
    const int decimals = DefaultFormatSettings().currencyDecimals;
    // When editing a money value, the configured number of decimals is kept with no currency sign:
    // 2 decimals gives the picture "0.00", and 0 decimals gives "0".
    return FormatNumber(decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0", amount);
  }
  return AsString();
}

double Field::TypedNumber(const std::string& text) const {
  return Money ? ParseTypedMoney(text).ToDouble() : ParseTypedNumber(text);
}

bool Field::IsNull() const {
  // The buffer is at least one byte because a memo's DataSize is 0. Only GetData's null flag is
  // used.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(DataSize(), 1)));
  return !GetData(buffer.data());
}

// Passes nullptr, which the dataset takes as null.
void Field::Clear() { SetData(nullptr); }

// String

std::string StringField::AsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(Size()) + 1, '\0');
  if (!GetData(buffer.data())) return {};
  // strnlen stops at the first zero byte or at Size()+1, so a full buffer without a terminator is
  // still bounded.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

void StringField::SetAsString(const std::string& value) {
  std::vector<char> buffer(static_cast<std::size_t>(Size()) + 1, '\0');
  // Longer values are cut to Size() characters: with size 10, "zed-too-long-name" is stored as
  // "zed-too-lo". The zeroed tail terminates the text.
  std::memcpy(buffer.data(), value.data(), std::min(value.size(), static_cast<std::size_t>(Size())));
  SetData(buffer.data());
}

std::int32_t StringField::AsInteger() const { return parse<std::int32_t>(AsString(), "integer"); }
double StringField::AsFloat() const { return parse<double>(AsString(), "floating point"); }

void StringField::SetAsFloat(double value) { SetAsString(ShortestFixedText(value)); }

bool StringField::AsBoolean() const {
  const std::string s = AsString();
  // Only the first character counts: "yes" and "True" are true, while "1" and "" are false.
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

Currency StringField::AsCurrency() const {
  const std::optional<Currency> amount = Currency::Parse(AsString());
  if (!amount) throw ConvertError("'" + AsString() + "' is not a valid currency amount");
  return *amount;
}

// Integer

std::int32_t IntegerField::AsInteger() const {
  std::int32_t v = 0;
  // A null value reads as 0.
  return GetData(&v) ? v : 0;
}

std::string IntegerField::AsString() const {
  std::int32_t v = 0;
  return GetData(&v) ? std::to_string(v) : std::string();
}

void IntegerField::SetAsString(const std::string& value) {
  // Blank text clears the field rather than failing the parse.
  if (trimmed(value).empty()) return Clear();
  SetAsInteger(parse<std::int32_t>(value, "integer"));
}

void IntegerField::SetAsInteger(std::int32_t value) {
  CheckRange(value);
  SetData(&value);
}

// The whole number is scaled into Currency units.
Currency IntegerField::AsCurrency() const { return Currency::FromUnits(AsInteger()) * Currency::kScale; }

void IntegerField::SetAsCurrency(Currency value) {
  // Only whole amounts are accepted. The range check then runs through SetAsFloat.
  if (value.Units() % Currency::kScale != 0) throw ConvertError("'" + value.ToString() + "' is not a valid integer value");
  SetAsFloat(static_cast<double>(value.Units() / Currency::kScale));
}

std::string IntegerField::GetText() const { return IsNull() ? std::string() : NumberText(AsInteger(), true); }
std::string IntegerField::EditText() const { return IsNull() ? std::string() : NumberText(AsInteger(), false); }

void IntegerField::SetText(const std::string& text) {
  if (trimmed(text).empty()) return Clear();
  const double value = TypedNumber(text);
  // "1.5" is rejected, while "2.0" passes and is stored as 2.
  if (value != std::trunc(value)) throw ConvertError("'" + text + "' is not a valid integer value");
  SetAsFloat(value);
}

void IntegerField::SetAsFloat(double value) {
  const double r = std::round(value);
  // The negated form also rejects NaN, because every comparison with NaN is false. std::round
  // takes 2.5 to 3, and 3e9 throws.
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
    throw ConvertError("Value out of range for field '" + FieldName() + "'");
  SetAsInteger(static_cast<std::int32_t>(r));
}

// Float

double FloatField::AsFloat() const {
  double v = 0;
  return GetData(&v) ? v : 0;
}

std::string FloatField::AsString() const {
  double v = 0;
  if (!GetData(&v)) return {};
  char text[64];
  // Uses the shortest general form within Precision, clamped to between 1 and 17 significant
  // digits.
  std::string s(text, std::to_chars(text, text + sizeof text, v, std::chars_format::general,
                                    std::clamp(Precision, 1, 17)).ptr);
  // A value with more whole digits than the precision reads as a power of ten ("1e+17").
  if (s.find('e') != std::string::npos) s = ShortestFixedText(v);
  const char sep = DefaultFormatSettings().decimalSeparator;
  // The text is written with '.' and then shown with the configured decimal separator.
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

void FloatField::SetAsString(const std::string& value) {
  if (trimmed(value).empty()) return Clear();
  SetAsFloat(parse<double>(value, "floating point"));
}

std::int32_t FloatField::AsInteger() const {
  const double r = std::round(AsFloat());
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
    throw ConvertError("Value out of range for field '" + FieldName() + "'");
  return static_cast<std::int32_t>(r);
}

void FloatField::SetAsFloat(double value) {
  // Infinity and NaN are rejected before CheckRange, which they would otherwise pass when no range
  // is set.
  if (!std::isfinite(value)) throw ConvertError("Value out of range for field '" + FieldName() + "'");
  CheckRange(value);
  SetData(&value);
}

Currency FloatField::AsCurrency() const { return Currency::FromDouble(AsFloat()); }
void FloatField::SetAsCurrency(Currency value) { SetAsFloat(value.ToDouble()); }

std::string FloatField::GetText() const { return IsNull() ? std::string() : NumberText(AsFloat(), true); }
std::string FloatField::EditText() const { return IsNull() ? std::string() : NumberText(AsFloat(), false); }

void FloatField::SetText(const std::string& text) {
  if (trimmed(text).empty()) return Clear();
  SetAsFloat(TypedNumber(text));
}

// Boolean

bool BooleanField::AsBoolean() const {
  // A two-byte buffer matches the Boolean FieldDataSize.
  std::uint8_t v[2] = {0, 0};
  return GetData(v) && v[0] != 0;
}

std::string BooleanField::AsString() const {
  std::uint8_t v[2] = {0, 0};
  if (!GetData(v)) return {};
  return v[0] ? DefaultFormatSettings().trueText : DefaultFormatSettings().falseText;
}

void BooleanField::SetAsString(const std::string& value) {
  const std::string t = trimmed(value);
  if (t.empty()) return Clear();
  // A case-insensitive prefix of the word matches, so "t" and "TR" both match "True". An empty
  // setting word never matches anything.
  auto starts = [&](const std::string& word) {
    return !word.empty() && t.size() <= word.size() && std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
  };
  // The true word is tried first, so text that is a prefix of both words sets true.
  if (starts(DefaultFormatSettings().trueText)) return SetAsBoolean(true);
  if (starts(DefaultFormatSettings().falseText)) return SetAsBoolean(false);
  throw ConvertError("'" + value + "' is not a valid boolean value for field '" + FieldName() + "'");
}

void BooleanField::SetAsBoolean(bool value) {
  const std::uint8_t v[2] = {static_cast<std::uint8_t>(value ? 1 : 0), 0};
  SetData(v);
}

// Date

TDateTime DateField::AsDateTime() const {
  TDateTime v = 0;
  return GetData(&v) ? v : 0;
}

std::string DateField::AsString() const {
  TDateTime v = 0;
  return GetData(&v) ? DateToStr(v) : std::string();
}

void DateField::SetAsString(const std::string& value) {
  if (trimmed(value).empty()) return Clear();
  SetAsDateTime(StrToDate(value));
}

// No calendar check is made, so any day number is stored as given.
void DateField::SetAsDateTime(TDateTime value) { SetData(&value); }

// Memo

std::string MemoField::AsString() const {
  DataSet* ds = Dataset();
  if (!ds) throw DatabaseError("Field '" + FieldName() + "' has no dataset");
  std::unique_ptr<BlobStream> stream = ds->CreateBlobStream(const_cast<MemoField&>(*this), BlobStreamMode::Read);
  std::string text;
  char chunk[4096];
  while (const std::size_t n = stream->Read(chunk, sizeof chunk)) text.append(chunk, n);
  return text;
}

void MemoField::SetAsString(const std::string& value) {
  DataSet* ds = Dataset();
  if (!ds) throw DatabaseError("Field '" + FieldName() + "' has no dataset");
  std::unique_ptr<BlobStream> stream = ds->CreateBlobStream(*this, BlobStreamMode::Write);
  // An empty value opens the stream for writing but writes no bytes.
  if (!value.empty()) stream->Write(value.data(), value.size());
}

// Size is used only for String fields.
std::unique_ptr<Field> MakeField(FieldType type, const std::string& name, int size) {
  switch (type) {
    case FieldType::String: return std::make_unique<StringField>(name, size);
    case FieldType::Integer: return std::make_unique<IntegerField>(name);
    case FieldType::Float: return std::make_unique<FloatField>(name);
    case FieldType::Boolean: return std::make_unique<BooleanField>(name);
    case FieldType::Date: return std::make_unique<DateField>(name);
    case FieldType::Memo: return std::make_unique<MemoField>(name);
  }
  return nullptr;
}

}  // namespace data
