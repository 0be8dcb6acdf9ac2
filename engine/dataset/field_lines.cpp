/*
 * Turns text lines of the form "name, type, width, decimals" into table field definitions, builds
 * a DBF from such lines, and writes the current area's fields back out as lines. part splits a
 * line at its commas. corrected moves each definition to the nearest valid one and warns when it
 * changes anything; both ParseDbfFieldLine and CorrectFieldDef go through it, so every correction
 * warning has the same format. CreateFromDbfFields checks that the list is non-empty and that
 * every line is well formed, and only then parses the lines and creates the file. Its result is
 * read from ErrorCode after the create.
 */
#include "engine/dataset/field_lines.h"

#include <algorithm>

#include "engine/dataset/utilities.h"
#include "engine/storage/dbf.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"

namespace qn {

namespace {

// Part k (0-based) of a line: between the k-th and the next comma, trimmed.
std::string part(const std::string& line, int k) {
  // Skips k commas. If the line has fewer than k commas the part is empty. Example: part("b_rate1,
  // N, 7, 2", 2) starts after the second comma, stops at the third and trims " 7 " to "7".
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) {
    start = line.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = line.find(',', start);
  // The last part has no closing comma, so at most 255 characters are taken from its start.
  return AllTrim(line.substr(start, end == std::string::npos ? 255 : end - start));
}

// Clamps before narrowing, so a negative or oversized value becomes 0 or 255 instead of wrapping.
std::uint8_t byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A definition as read: the numbers before any clamping.
struct ReadDef {
  std::string name;
  char type;
  int width;
  int decimals;
};

// The nearest valid definition; a warning tells what changed.
TFieldDef corrected(const ReadDef& read, const std::string& owner) {
  // A type letter not in the list becomes C. That includes a lowercase letter or a blank: "c"
  // becomes "C" and warns.
  static const std::string kTypes = "CDFLMN";
  TFieldDef def{read.name, kTypes.find(read.type) == std::string::npos ? 'C' : read.type, 0, 0};
  // Negative decimals are raised to 0 for every type, and that counts as a change: "neg, F, 6, -2"
  // becomes F 6 0 with a warning.
  int width = read.width, decimals = std::max(read.decimals, 0);
  if (def.type == 'N' || def.type == 'F') {
    // Numbers get a width of 1..20 and at most 18 decimals. Then width - decimals must be at least
    // 2. Example: N 3 2 gives 3 - 2 = 1, so decimals become 1. N 1 1 gives max(0, -1) = 0. N 25 20
    // becomes 20 18, which leaves exactly 2.
    width = std::clamp(width, 1, 20);
    decimals = std::min(decimals, 18);
    // Decimals need the point and a digit in front of them.
    if (decimals > 0 && width - decimals < 2) decimals = std::max(0, width - 2);
  } else if (def.type == 'C') {
    // Character fields get a width of 1..254 and no decimals: "notes, C, 255, 0" becomes C 254 0.
    width = std::clamp(width, 1, 254);
    decimals = 0;
  } else {
    // D, L and M keep what they read, within one byte, so "since, D, 8, 0" passes without a
    // warning.
    width = std::clamp(width, 0, 255);
    decimals = std::min(decimals, 255);
  }
  def.width = byte(width);
  def.decimals = byte(decimals);
  // The clamped ints are compared with the values as read, so a change to the type, width or
  // decimals gives one warning. A name is never compared.
  if (def.type != read.type || width != read.width || decimals != read.decimals)
    ShowWarningFmt("Invalid field definition for %s: %s,%s,%d,%d. Will use corrected definition: %s,%s,%d,%d",
                   {owner, read.name, std::string(1, read.type), std::to_string(read.width),
                    std::to_string(read.decimals), def.name, std::string(1, def.type), std::to_string(def.width),
                    std::to_string(def.decimals)});
  return def;
}

}  // namespace

bool ParseDbfFieldLine(const std::string& line, TFieldDef& def, bool isVirtual, const std::string& owner) {
  const std::string type = part(line, 1);
  // The name is cut to 10 characters before correction, so a long name is shortened without a
  // warning: "averylongname" becomes "averylongn". An empty type part becomes ' ', which corrected
  // turns into C.
  ReadDef read{part(line, 0).substr(0, 10), type.empty() ? ' ' : type[0], ValInt(part(line, 2)), ValInt(part(line, 3))};
  // An X line leaves def untouched.
  if (read.type == 'X') return false;
  // The memo is replaced before correction, so N 10 0 matches what was "read" and gives no
  // warning.
  if (isVirtual && read.type == 'M') read = {read.name, 'N', 10, 0};
  def = corrected(read, owner);
  return true;
}

void CorrectFieldDef(TFieldDef& def, const std::string& owner) {
  def = corrected({def.name, def.type, def.width, def.decimals}, owner);
}

bool WellFormedFieldLines(const std::vector<std::string>& lines) {
  // Counts commas only. "rate, N, 7" has two and fails. An empty list passes here, but
  // CreateFromDbfFields turns it away first.
  return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return Occurs(",", l) == 3; });
}

bool CreateFromDbfFields(const std::vector<std::string>& lines, const std::string& fileName, const std::string& owner) {
  if (lines.empty()) {
    ShowEngineWarning(kFieldListEmpty);
    return false;
  }
  // A malformed list returns false without a warning and without creating a file.
  if (!WellFormedFieldLines(lines)) return false;
  std::vector<TFieldDef> defs;
  for (const std::string& line : lines) {
    TFieldDef def;
    // X lines are dropped from the table.
    if (ParseDbfFieldLine(line, def, false, owner)) defs.push_back(def);
  }
  // Error checking is off during the create so that a failure only sets ErrorCode. The previous
  // setting is restored afterwards, and success is read from ErrorCode.
  const bool check = SetErrorCheck(false);
  // A local work area is used for the create; it ends when the function returns.
  TWorkArea scratch;
  CreateDbf(scratch, fileName, defs);
  SetErrorCheck(check);
  return ErrorCode == 0;
}

std::vector<std::string> FieldLinesFromArea(const std::string& owner) {
  std::vector<std::string> lines;
  for (int n = 1; n <= FieldCount(); ++n) {
    const TFieldDesc& f = Area()->fields[static_cast<std::size_t>(n - 1)];
    TFieldDef def{f.name, f.type, f.width, f.decimals};
    // Each stored definition passes through the correction, so an invalid definition in the file
    // warns here.
    CorrectFieldDef(def, owner);
    std::string name = def.name.substr(0, 10);
    for (char& c : name) c = LowerChar(c);
    // Lowercase name, then ", " between the parts. A field RATE N 7 2 gives "rate, N, 7, 2", which
    // ParseDbfFieldLine reads back.
    lines.push_back(name + ", " + def.type + ", " + std::to_string(def.width) + ", " + std::to_string(def.decimals));
  }
  return lines;
}

std::string NormalizeDbfFileName(const std::string& name) {
  const std::string trimmed = AllTrim(name);
  // An empty name and a name ending in "." come back unchanged. Otherwise DefaultExt adds "DBF"
  // only when there is no extension, so "slips.tmp" stays as it is.
  if (trimmed.empty() || trimmed.back() == '.') return trimmed;
  return DefaultExt(trimmed, "DBF");
}

}  // namespace qn
