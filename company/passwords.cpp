/*
 * Keeps timekeeper passwords as libsodium crypto_pwhash_str strings of their 1252 upper-cased
 * text, and moves Staff tables off clear EMPPASS values. HashPassword and PasswordMatches do the
 * hashing and checking. The record helpers read EMPPASS and the hash field of the current record,
 * and compare case-insensitively with the clear text while a record has no hash yet.
 * UpgradeStaffTable first opens the table shared to ask StaffNeedsUpgrade, and only then reopens
 * it exclusively. It then hashes in place when the hash field exists, and rewrites the file when
 * it does not.
 */
#include "company/passwords.h"

#include <sodium.h>

#include <filesystem>
#include <stdexcept>

#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/table_writer.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/file_names.h"
#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"

namespace company {

namespace {

void startSodium() {
  // sodium_init returns 0 on the first call and 1 when already started, so calling it before every
  // hash or check is harmless; only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("The password library cannot start.");
}

// EMPPASS is trimmed, so a value of nothing but spaces counts as no clear password.
std::string clearPassword(data::DataSet& staff) { return Trim(staff.FieldByName("EMPPASS").AsString()); }

std::string storedHash(data::DataSet& staff) {
  // FindField yields null on an old-format table without the hash field, so such a record reads as
  // having no hash instead of failing.
  data::Field* hash = staff.FindField(kPasswordHashField);
  return hash ? Trim(hash->AsString()) : std::string();
}

// The table has the hash field: each clear password becomes its hash.
void hashInPlace(qn::TQnTable& staff) {
  for (staff.First(); !staff.Eof(); staff.Next()) {
    // Records without a clear password keep whatever hash they already have.
    if (clearPassword(staff).empty()) continue;
    staff.Edit();
    // SetStaffPassword writes the hash and blanks EMPPASS, so a second pass finds nothing left to
    // do.
    SetStaffPassword(staff, clearPassword(staff));
    staff.Post();
  }
}

// The table lacks the hash field: it is written anew with the current layout beside the old
// one, with every record but the deleted ones and the clear passwords hashed, then copied
// over it. The old index goes first: it belongs to the old file.
void rewrite(qn::TQnTable& staff, const std::filesystem::path& folder, const std::string& fileName) {
  const TableLayout& layout = Layout(Table::Staff);
  const std::string tempName = "Staff-upgrade.dbf";
  {
    TableWriter writer(folder, tempName, layout);
    for (staff.First(); !staff.Eof(); staff.Next()) {
      if (staff.RecordDeleted()) continue;
      for (const FieldLayout& field : layout.fields) {
        const data::Field* old = staff.FindField(field.name);
        // Fields the old file lacks are left unwritten, and EMPPASS is never copied; on this path
        // the hash field is one of the missing ones and gets its value below.
        if (!old || field.name == "EMPPASS") continue;
        if (field.kind == 'C')
          writer.text(field.name, old->AsString());
        else
          writer.number(field.name, old->AsFloat());
      }
      // An empty clear password hashes to an empty string, the "no password" form.
      writer.text(kPasswordHashField, HashPassword(clearPassword(staff)));
      writer.append();
    }
    // The writer is closed inside its own scope, so the new file is complete before it is copied.
    writer.close();
  }
  std::error_code ignored;
  // The old index is removed and any error is ignored, so a table without an index is not a
  // failure.
  std::filesystem::remove(os::findExisting(qn::ForceExt((folder / fileName).string(), "MDX")), ignored);
  // The rewritten file's contents are copied over the existing Staff file rather than renamed over
  // it.
  CopyFileContents(folder / tempName, os::findExisting(folder / fileName));
  std::filesystem::remove(folder / tempName, ignored);
}

}  // namespace

bool StaffNeedsUpgrade(qn::TQnTable& staff) {
  // A table without the hash field always needs the upgrade, even when every EMPPASS is blank.
  if (!staff.FindField(kPasswordHashField)) return true;
  const auto run = staff.HoldReads();
  for (staff.First(); !staff.Eof(); staff.Next())
    if (!clearPassword(staff).empty()) return true;
  return false;
}

std::string HashPassword(std::string_view typed) {
  // An empty typed password gives an empty stored form, which PasswordMatches accepts only for an
  // empty typed one.
  if (typed.empty()) return {};
  startSodium();
  // Upper-casing before hashing is what makes the check case-insensitive; PasswordMatches
  // upper-cases the typed text the same way.
  const std::string upper = os::upper1252(typed);
  // crypto_pwhash_STRBYTES holds the whole NUL-terminated string: algorithm, parameters, salt and
  // hash.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, upper.data(), upper.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Not enough memory to store the password.");
  return hash;
}

bool PasswordMatches(std::string_view stored, std::string_view typed) {
  if (stored.empty()) return typed.empty();
  startSodium();
  // The view is copied into a std::string because crypto_pwhash_str_verify needs a NUL-terminated
  // string.
  const std::string hash(stored);
  const std::string upper = os::upper1252(typed);
  // A stored value that is not a valid hash string fails verification, so it never matches.
  return crypto_pwhash_str_verify(hash.c_str(), upper.data(), upper.size()) == 0;
}

bool HasPassword(data::DataSet& staff) { return !storedHash(staff).empty() || !clearPassword(staff).empty(); }

bool StaffPasswordMatches(data::DataSet& staff, std::string_view typed) {
  const std::string clear = clearPassword(staff);
  // Fallback for records with a clear password and no hash: both sides upper-cased, so clear
  // "ROSEBUD7" matches typed "Rosebud7".
  if (storedHash(staff).empty() && !clear.empty()) return os::upper1252(clear) == os::upper1252(typed);
  // A record with neither a hash nor a clear password reaches here with an empty hash, and matches
  // only an empty typed password.
  return PasswordMatches(storedHash(staff), typed);
}

void SetStaffPassword(data::DataSet& staff, std::string_view typed) {
  // The caller must have the record in edit; the hash field must exist in the table.
  staff.FieldByName(kPasswordHashField).SetAsString(HashPassword(typed));
  staff.FieldByName("EMPPASS").SetAsString("");
}

bool UpgradeStaffTable(const std::filesystem::path& folder, const std::string& fileName) {
  qn::TQnTable staff("TblStaffUpgrade");
  staff.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  staff.CreateIfNotFound = false;
  staff.SetTable(folder.string(), fileName);
  staff.Open();
  // A table that needs nothing is never reopened exclusively.
  if (!StaffNeedsUpgrade(staff)) return true;
  staff.Close();
  // Exclusive mode makes the open fail while anyone else has the table open, so no other user sees
  // the table change under them.
  staff.SetExclusive(true);
  try {
    staff.Open();
  } catch (const qn::EQuenError&) {
    // qn::ErrorCode is set back to 0 before reporting the table as busy.
    qn::ErrorCode = 0;
    return false;
  }
  if (staff.FindField(kPasswordHashField))
    hashInPlace(staff);
  else
    rewrite(staff, folder, fileName);
  return true;
}

}  // namespace company
