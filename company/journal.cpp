/*
 * Turns a Journal into the bytes of its journal file and back. Encode writes the payload through a
 * ByteWriter, then frames it with the magic, an 8-byte little-endian payload length and a 16-byte
 * libsodium generic hash of the payload. Decode accepts the bytes only when the magic, the length
 * and the hash all agree and the payload parses to its last byte. Salvage skips those checks and
 * keeps what the shared read routine got before the bytes stopped fitting. ReadFieldValue and
 * WriteFieldValue carry single values between dataset fields and the journal.
 */
#include "company/journal.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/os/bytes.h"

namespace company {

namespace {

constexpr char kMagic[] = "CTBJRNL1";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kHeaderSize = kMagicSize + 8;
constexpr std::size_t kChecksumSize = 16;

using Bytes = std::vector<std::uint8_t>;

void checksum(std::span<const std::uint8_t> payload, std::uint8_t* out) {
  // sodium_init may be called again after it has succeeded, so each checksum makes sure the
  // library is ready; a failure throws rather than leave the sum unwritten.
  if (sodium_init() < 0) throw std::runtime_error("The checksum library cannot start.");
  crypto_generichash(out, kChecksumSize, payload.data(), payload.size(), nullptr, 0);
}

using Writer = os::ByteWriter;
using Reader = os::ByteReader;

void writeValues(Writer& w, const std::vector<FieldValue>& values) {
  w.count(values.size());
  for (const FieldValue& v : values) {
    w.text(v.field);
    w.u8(static_cast<std::uint8_t>(v.kind));
    w.text(v.text);
    w.f64(v.number);
  }
}

std::vector<FieldValue> readValues(Reader& r) {
  // The argument is the size of one value's fixed parts, in the order writeValues writes them:
  // field text, kind byte, text, 8-byte number.
  std::vector<FieldValue> values(r.count(4 + 1 + 4 + 8));
  for (FieldValue& v : values) {
    v.field = r.text();
    v.kind = r.kind(FieldValue::Kind::Date);
    v.text = r.text();
    v.number = r.f64();
  }
  return values;
}

}  // namespace

FieldValue ReadFieldValue(const data::Field& field) {
  FieldValue value;
  value.field = field.FieldName();
  // A null field comes back with only its name set, whatever its type.
  if (field.IsNull()) return value;
  switch (field.DataType()) {
    case data::FieldType::Integer:
    // Integers go through AsFloat too, so both number types come back as Number and are written
    // back with SetAsFloat.
    case data::FieldType::Float: value.kind = FieldValue::Kind::Number, value.number = field.AsFloat(); break;
    // Booleans and dates also live in `number`: a boolean as 0 or 1, a date as its AsDateTime
    // value.
    case data::FieldType::Boolean: value.kind = FieldValue::Kind::Boolean, value.number = field.AsBoolean(); break;
    case data::FieldType::Date: value.kind = FieldValue::Kind::Date, value.number = field.AsDateTime(); break;
    case data::FieldType::String:
    case data::FieldType::Memo: value.kind = FieldValue::Kind::Text, value.text = field.AsString(); break;
  }
  return value;
}

void WriteFieldValue(const FieldValue& value, data::Field& field) {
  switch (value.kind) {
    case FieldValue::Kind::Null: return field.Clear();
    case FieldValue::Kind::Text: return field.SetAsString(value.text);
    case FieldValue::Kind::Number: return field.SetAsFloat(value.number);
    // Any nonzero number counts as true, matching the 0 or 1 that ReadFieldValue stores.
    case FieldValue::Kind::Boolean: return field.SetAsBoolean(value.number != 0);
    case FieldValue::Kind::Date: return field.SetAsDateTime(value.number);
  }
}

// The payload is built first because the header needs its length; every record change writes both
// value lists, even when they are empty.
std::vector<std::uint8_t> Journal::Encode() const {
  Bytes payload;
  Writer w(payload);
  w.text(operation);
  w.count(records.size());
  for (const RecordChange& change : records) {
    w.u8(static_cast<std::uint8_t>(change.kind));
    w.u8(static_cast<std::uint8_t>(change.layout));
    w.text(change.table);
    w.i32(change.record);
    writeValues(w, change.before);
    writeValues(w, change.after);
  }
  w.count(files.size());
  for (const FileChange& file : files) {
    w.text(file.path);
    w.text(file.bytes);
  }
  w.count(renames.size());
  for (const FileRename& rename : renames) {
    w.text(rename.from);
    w.text(rename.to);
  }
  // Example: a 100-byte payload makes a 132-byte file, with the length at offset 8 and the hash at
  // offset 116.
  Bytes out(kHeaderSize + payload.size() + kChecksumSize);
  std::copy(kMagic, kMagic + kMagicSize, out.begin());
  os::putLE(out.data() + kMagicSize, payload.size(), 8);
  std::copy(payload.begin(), payload.end(), out.begin() + kHeaderSize);
  checksum(payload, out.data() + kHeaderSize + payload.size());
  return out;
}

namespace {

// Reads the payload into `journal` up to its end or to the first byte that does not fit.
void read(Reader& r, Journal& journal) {
  journal.operation = r.text();
  const std::size_t records = r.count(1 + 1 + 4 + 4 + 4 + 4);
  // Stopping on a failed read, and pushing only changes whose reads all succeeded, leaves
  // `records` holding just the complete changes before the damage, which is what Salvage reports.
  for (std::size_t i = 0; i < records && r.ok(); ++i) {
    RecordChange change;
    change.kind = r.kind(RecordChange::Kind::Delete);
    change.layout = r.kind(Table::CompanyFile);
    change.table = r.text();
    change.record = r.i32();
    change.before = readValues(r);
    change.after = readValues(r);
    if (r.ok()) journal.records.push_back(std::move(change));
  }
  // Files and renames are still read after a failure; Decode then rejects the result, while
  // Salvage keeps whatever was read.
  journal.files.resize(r.count(4 + 4));
  for (FileChange& file : journal.files) {
    file.path = r.text();
    file.bytes = r.text();
  }
  journal.renames.resize(r.count(4 + 4));
  for (FileRename& rename : journal.renames) {
    rename.from = r.text();
    rename.to = r.text();
  }
}

}  // namespace

std::optional<Journal> Journal::Decode(std::span<const std::uint8_t> bytes) {
  // Bytes too short to hold a header and a hash, or not starting with the magic, give nothing.
  if (bytes.size() < kHeaderSize + kChecksumSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) return {};
  Reader header(bytes.subspan(kMagicSize, 8));
  const std::uint64_t length = header.le(8);
  // The stated length must account for every byte between the header and the hash; a 132-byte file
  // must state 100.
  if (length != bytes.size() - kHeaderSize - kChecksumSize) return {};
  const auto payload = bytes.subspan(kHeaderSize, static_cast<std::size_t>(length));
  std::uint8_t sum[kChecksumSize];
  checksum(payload, sum);
  if (std::memcmp(sum, bytes.data() + kHeaderSize + length, kChecksumSize) != 0) return {};

  Reader r(payload);
  Journal journal;
  read(r, journal);
  // Even when the hash matches, the payload must parse completely, with no bytes left over.
  if (!r.ok() || !r.atEnd()) return {};
  return journal;
}

Journal Journal::Salvage(std::span<const std::uint8_t> bytes) {
  Journal journal;
  // With no byte after the header there is nothing to read, so an empty journal comes back.
  if (bytes.size() <= kHeaderSize) return journal;
  // Magic, length and hash go unchecked: the reader starts at offset 16 and runs to the end of
  // whatever bytes there are, the hash included.
  Reader r(bytes.subspan(kHeaderSize));
  read(r, journal);
  // A name that is no short plain text was read from damaged bytes, and so was all after it.
  constexpr std::size_t kLongestName = 64;
  // Control bytes and DEL fail, while bytes from 0x80 up pass, so UTF-8 names are kept; "invoice
  // finalize" passes, but a name holding a line feed, or 65 characters long, gives an empty
  // journal.
  const bool plain = std::all_of(journal.operation.begin(), journal.operation.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= ' ' && c != '\x7f'; });
  if (!plain || journal.operation.size() > kLongestName) return {};
  return journal;
}

}  // namespace company
