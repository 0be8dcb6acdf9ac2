#pragma once
// TQnCDataSet: the typed record calls shared by the DBF and memory table components. They
// read and write fields of the current record by name straight in the engine's typed
// record, after a check of the field's type, and append or write back records at engine
// level before bringing the dataset's buffers in line.
//
// A failed field check sets error 220 (shown or raised by the engine's error settings) and
// the call returns the empty value of its type, changing nothing. A set call puts the
// dataset into edit state; the record reaches the file when the dataset is posted or
// ReplaceRec is called.
#include <cstdint>
#include <string>

#include "engine/dataset/qn_data_set.h"
#include "engine/storage/locate.h"

namespace qn {

class TQnCDataSet : public TQnDataSet {
 public:
  using TQnDataSet::TQnDataSet;

  bool ReadOnly = false;

  std::string GetField(const std::string& name);
  std::string GetCField(const std::string& name);
  bool GetLField(const std::string& name);
  std::string GetDField(const std::string& name);
  std::int32_t GetLongField(const std::string& name);
  double GetRealField(const std::string& name);
  void SetCField(const std::string& name, const std::string& value);
  void SetLField(const std::string& name, bool value);
  void SetDField(const std::string& name, const std::string& value);
  void SetLongField(const std::string& name, std::int32_t value);
  void SetRealField(const std::string& name, double value);

  void AppendBlank();
  void AppendRec();  // appends the typed record as it stands
  void ReplaceRec();
  void ClearRecord();
  void GoTop() { First(); }
  int Skip(int n) { return MoveBy(n); }
  bool IsEof() { return Eof(); }
  bool IsBof() { return Bof(); }
  // Every named field (";" between names) matches its value: the whole trimmed value, or
  // its beginning with loPartialKey; case-insensitive with loCaseInsensitive. Not found:
  // the dataset shows its last record.
  bool Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
              data::LocateOptions options) override;
  // LocateByValue of the engine; not found: the dataset moves to its last record.
  bool LocateRec(const std::string& fieldSpec, const FieldValue& value);

 protected:
  bool GetCanModify() override { return !ReadOnly; }

 private:
  // The field's typed-record slot after the check, or nullptr.
  std::uint8_t* checkedField(const char* method, const std::string& name, char kind);
  template <typename Write>
  void setField(const char* method, const std::string& name, char kind, Write write);
  void appendWith(const char* method, bool clear);
};

}  // namespace qn
