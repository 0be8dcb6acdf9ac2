/*
 * Holds the fixed texts of the three form families and the rules over one family's folder: listing
 * its files, mapping a name to its file, checking new names and copying a form to a new name.
 * FormFiles refers to one family's static texts, so every path starts from the installed folder
 * plus that family's folder and extension. fileFor is where a name becomes a path; exists and
 * copyAs both go through it.
 */
#include "company/form_files.h"

#include <algorithm>

#include "company/file_copy.h"
#include "company/helpers.h"
#include "platform/os/paths.h"

namespace company {
namespace fs = std::filesystem;
namespace {

// Only the invoice family sets unlockable; its six system forms are the names listed here.
const FormFamilyTexts kInvoices{
    "Forms", ".inv",
    {"Professional Invoice on Blank Paper", "Service Invoice on Blank Paper", "Professional Invoice on Letterhead",
     "Service Invoice on Letterhead", "Professional Invoice on Multi-Purpose Form",
     "Service Invoice on Multi-Purpose Form"},
    true, "New Invoice Form",
    "This option will create a new invoice form, using the selected form as the basis for the new form.  Select a "
    "unique name for the new form.",
    "New Form Name:", "Invalid Form Name.", "Delete Invoice Form: ",
    "invoice form layout, choose the Create New Form button.", " missing.  This form type should be removed.",
    "Edit Form Layout...", "Create New Form...", "Delete Form..."};

const FormFamilyTexts kStatements{
    "Forms", ".stm",
    {"Statement on Blank Paper", "Statement on Multi-Purpose Form", "Statement on Company Letterhead"},
    false, "New Statement Form",
    "This option will create a new statement form, using the selected form as the basis for the new form.  Select a "
    "unique name for the new form.",
    "New Form Name:", "Invalid Form Name.", "Delete Statement Form: ",
    "statement form layout, choose the Create New Form button.", " missing.  This form type should be removed.",
    "Edit Form Layout...", "Create New Form...", "Delete Form..."};

// Letters have no system forms, so refusesEditing never refuses them.
const FormFamilyTexts kLetters{
    "Letters", ".ltr", {}, false, "New Form Letter",
    "This option will create a new form letter, using the selected form letter as the basis for the new form.  "
    "Select a unique name for the new form.",
    "New Letter Name:", "Invalid Form Letter Name.", "Delete Form Letter: ", "",
    " missing.  This form letter should be removed.", "Edit Form Letter...", "New Form Letter...", "Delete..."};

// Folds only A to Z, so the bytes of UTF-8 letters compare as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A strict order: names that differ only in case fall back to byte order, so "ABC" always sorts
// before "abc".
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char x, char y) { return lowerAscii(x) < lowerAscii(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower)) return false;
  return a < b;  // names equal but for case keep one order
}

// Characters of UTF-8 text: every byte but the continuation bytes.
std::size_t characters(const std::string& text) {
  // Counts every byte not of the form 10xxxxxx, so a two-byte letter counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// C0 controls and DEL are single bytes; the C1 controls appear in UTF-8 as C2 80 to C2 9F.
bool hasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080..U+009F, the second set of control characters
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

}  // namespace

// Letter and any value outside the enum both reach the letter texts.
const FormFamilyTexts& FamilyTexts(FormFamily family) {
  switch (family) {
    case FormFamily::Invoice: return kInvoices;
    case FormFamily::Statement: return kStatements;
    case FormFamily::Letter: break;
  }
  return kLetters;
}

bool MayUnlockSystemForms(const Session& session) { return session.CurrentUserLevel >= kSystemFormUnlockLevel; }

// Trimming only decides emptiness and the dot names; the other checks run on the typed text, so
// surrounding blanks count toward the length.
bool IsValidFormName(const std::string& typed) {
  const std::string trimmed = Trim(typed);
  return !trimmed.empty() && trimmed != "." && trimmed != ".." &&
         typed.find_first_of("/\\") == std::string::npos && !hasControlCharacter(typed) &&
         characters(typed) <= static_cast<std::size_t>(kMaxFormNameLength);
}

FormFiles::FormFiles(FormFamily family, fs::path installedFolder)
    : texts_(FamilyTexts(family)), installedFolder_(std::move(installedFolder)) {}

fs::path FormFiles::folder() const { return os::findExisting(installedFolder_ / texts_.folder); }

std::vector<FormFile> FormFiles::list() const {
  const std::string extension = texts_.extension;
  const fs::path where = folder();
  int error = 0;
  std::vector<FormFile> files;
  for (const fs::path& file : os::matchFiles(where, "*" + extension, error)) {
    // The extension's length is cut from the end, so "Letterhead.inv" lists as "Letterhead".
    const std::string name = file.native();
    files.push_back({name.substr(0, name.size() - extension.size()), where / file});
  }
  std::sort(files.begin(), files.end(),
            [](const FormFile& a, const FormFile& b) { return lessIgnoringCase(a.name, b.name); });
  return files;
}

// An unknown name selects the first file; only an empty list gives -1. With A and B listed, "C"
// gives 0 and "B" gives 1; the match is case-sensitive.
int FormFiles::indexOf(const std::vector<FormFile>& files, const std::string& name) {
  if (files.empty()) return -1;
  const auto found = std::find_if(files.begin(), files.end(), [&](const FormFile& f) { return f.name == name; });
  return found == files.end() ? 0 : static_cast<int>(found - files.begin());
}

bool FormFiles::refusesEditing(const std::string& name, bool unlocked) const {
  // Unlocking lifts the refusal only for an unlockable family; otherwise the name must equal a
  // system form exactly, case included.
  if (texts_.unlockable && unlocked) return false;
  return std::find(texts_.systemForms.begin(), texts_.systemForms.end(), name) != texts_.systemForms.end();
}

FormFile FormFiles::fileFor(const std::string& name) const {
  // The name is taken back from the found path, so it carries an existing file's spelling and may
  // differ in case from `name`.
  const fs::path path = os::findExisting(folder() / (name + texts_.extension));
  const std::string file = path.filename().native();
  return {file.substr(0, file.size() - std::string(texts_.extension).size()), path};
}

bool FormFiles::exists(const std::string& name) const {
  // A filesystem error counts as not existing rather than throwing.
  std::error_code ignored;
  return fs::is_regular_file(fileFor(name).path, ignored);
}

FormFile FormFiles::copyAs(const FormFile& source, const std::string& name) const {
  // When a file of that name exists, its contents are replaced.
  const FormFile target = fileFor(name);
  CopyFileContents(source.path, target.path);
  return target;
}

}  // namespace company
