// Field reads of the evaluator: the field opcodes take a field number (and an area number
// for ALIAS->FIELD) and push the field's value of that area's current record.
#include <algorithm>
#include <cstring>

#include "engine/index/decimal_text.h"
#include "engine/index/expr_codes.h"
#include "engine/index/expr_eval.h"
#include "engine/index/expr_machine.h"
#include "engine/index/julian.h"
#include "engine/storage/memo_lines.h"
#include "engine/storage/record.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

using namespace expr;

constexpr std::int32_t kKindTypes[] = {kChar, kNumeric, kLogical, kDate, kMemo};

const TFieldDesc* FieldOf(const TWorkArea* area, long long n) {
  if (!area || n < 1 || n > static_cast<long long>(area->fields.size())) return nullptr;
  return &area->fields[static_cast<std::size_t>(n - 1)];
}

// The raw bytes of a field, or nullptr when the record cannot hold them.
const std::uint8_t* RawField(const TWorkArea& area, const TFieldDesc& f) {
  if (!area.raw || f.offset + f.width > area.recordLength) return nullptr;
  return area.raw + f.offset;
}

const std::uint8_t* TypedSlot(const TWorkArea& area, const TFieldDesc& f) {
  if (!area.typed || f.slot + SlotSize(f.type, f.width, f.decimals) > area.typedSize) return nullptr;
  return area.typed + f.slot;
}

std::string_view Chars(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

void ExprMachine::Field(std::int32_t opcode, std::int32_t argCount) {
  const bool aliased = argCount == 2;
  const int areaNo = aliased ? static_cast<int>(TruncToInt(Pop().number)) : CurrentArea;
  const long long fieldNo = TruncToInt(Pop().number);
  const std::int32_t type = kKindTypes[opcode - (aliased ? kAliasField : kField)];
  const TWorkArea* area = areaNo >= 1 && areaNo <= kAreaCount ? WorkAreas[static_cast<std::size_t>(areaNo)].get() : nullptr;
  const TFieldDesc* f = FieldOf(area, fieldNo);
  const bool raw = ExprFieldSource == FieldSource::Raw;
  const std::uint8_t* p = f ? (raw ? RawField(*area, *f) : TypedSlot(*area, *f)) : nullptr;
  if (!p || area->recordCount < 1) {
    // An empty table (or a field the area no longer has) reads blank.
    switch (type) {
      case kChar: {
        char blanks[kMaxTextValue + 1];
        const std::size_t width = f ? std::min<std::size_t>(f->width, sizeof blanks) : 0;
        std::memset(blanks, ' ', width);
        PushText({blanks, width}, kChar, width, true);
        break;
      }
      case kDate: PushNumber(kBlankJulian, kDate); break;
      case kMemo: PushText({}, kMemo, 0, false); break;
      default: PushNumber(0, type); break;
    }
    return;
  }
  switch (type) {
    case kChar: {
      const std::size_t n = raw ? f->width : std::min<std::size_t>(p[0], f->width);
      PushText(Chars(raw ? p : p + 1, n), kChar, n, true);
      break;
    }
    case kNumeric:
      if (raw) PushNumber(ParseNumber(Chars(p, f->width)), kNumeric);
      else PushNumber(f->decimals > 0 ? SlotDouble(p) : SlotInt(p), kNumeric);
      break;
    case kLogical:
      PushLogical(raw ? std::strchr("YyTt", p[0]) != nullptr && p[0] != 0 : p[0] != 0);
      break;
    case kDate:
      PushNumber(JulianFromDtos(raw ? std::string(Chars(p, f->width)) : DateTextToDtos(SlotString(p))), kDate);
      break;
    default:  // kMemo
      PushMemo(areaNo, raw ? static_cast<std::int32_t>(TruncToInt(ParseNumber(Chars(p, f->width)))) : SlotInt(p));
      break;
  }
}

void ExprMachine::PushMemo(int area, std::int32_t block) {
  PushText({}, kMemo, 0, false);
  // A table whose memo file is not open (no memo layer started) reads its memos empty.
  if (block == 0 || !WorkAreas[area] || !WorkAreas[area]->memo) return;
  const std::uint8_t current = CurrentArea;
  CurrentArea = static_cast<std::uint8_t>(area);
  const std::vector<MemoLine> lines = GetMemo(block);
  CurrentArea = current;
  for (const MemoLine& line : lines) AppendText(std::string_view(line.text).substr(0, kMaxTextValue));
}

}  // namespace qn
