#include "company/billing/records_by_number.h"

#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace company::billing {

RecordsByNumber::RecordsByNumber(qn::TQnTable& table) : table_(table) {
  table_.DisableControls();
  qn::Select(table_.AreaNumber());
  count_ = qn::RecCount();
}

RecordsByNumber::~RecordsByNumber() {
  // The resync reads the current record again; should it fail, the table's next move puts
  // it right.
  try {
    table_.EnableControls();
  } catch (const std::exception&) {
    qn::ErrorCode = 0;
  }
}

bool RecordsByNumber::Read(std::int32_t record) {
  if (record < 1 || record > count_) return false;
  qn::Select(table_.AreaNumber());
  qn::Dbf4RawGo(record);
  if (qn::ErrorCode != 0) {
    qn::ErrorCode = 0;
    throw qn::EQuenError(qn::GetErrorText());
  }
  table_.SyncWithArea();
  return true;
}

}  // namespace company::billing
