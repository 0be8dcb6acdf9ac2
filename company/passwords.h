#pragma once
// Timekeeper passwords. A password is kept only as a salted libsodium hash (Argon2id through
// crypto_pwhash_str) of its upper-cased text, in the Staff field EMPPWHASH, so that the check
// stays case-insensitive and no file holds it in the clear. EMPPASS, where the old format
// kept the clear password, stays blank. A timekeeper without a password has an empty hash
// and logs in with an empty one.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/data/data_set.h"

namespace qn {
class TQnTable;
}

namespace company {

inline constexpr const char* kPasswordHashField = "EMPPWHASH";

// The stored form of a typed password (1252 text, upper-cased here); empty for an empty one.
// Throws std::runtime_error when libsodium cannot work (out of memory).
std::string HashPassword(std::string_view typed);
// True when `typed` is the password of `stored`, a hash made by HashPassword (empty: none).
bool PasswordMatches(std::string_view stored, std::string_view typed);

// The current Staff record: whether it has a password, whether `typed` is it, and setting a
// new one (the record is in edit). A record the upgrade could not reach yet (clear EMPPASS,
// no hash) is compared with its clear password, upper-cased.
bool HasPassword(data::DataSet& staff);
bool StaffPasswordMatches(data::DataSet& staff, std::string_view typed);
void SetStaffPassword(data::DataSet& staff, std::string_view typed);

// True when the open Staff table is of the old format: no hash field, or a clear password.
bool StaffNeedsUpgrade(qn::TQnTable& staff);

// Brings a Staff table of the old format up to date: the hash field added when missing,
// every clear password hashed and blanked. Done with the table held exclusively; the table
// is rewritten beside itself and renamed over the old one, and its index removed so that
// the catalogue builds it anew. Returns false, changing nothing, when the table is in use
// elsewhere (the next open tries again); throws std::runtime_error when it cannot be read
// or written. A table that needs nothing is left untouched.
bool UpgradeStaffTable(const std::filesystem::path& folder, const std::string& fileName);

}  // namespace company
