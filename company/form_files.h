#pragma once
// The family of form files that the invoice, statement and letter windows keep: where each
// family's files live, their names, which of them are the program's own and refuse editing,
// the checks of a new form's name, and the texts the windows show for each family.
//
// A form's name is its file name without the family's extension. File names are UTF-8, as
// Linux keeps them; a new form is always written inside the family's folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "company/session.h"

namespace company {

enum class FormFamily { Invoice, Statement, Letter };

struct FormFamilyTexts {
  const char* folder;     // below the installed folder
  const char* extension;  // with its dot
  std::vector<std::string> systemForms;
  bool unlockable;  // the system forms may be edited after the unlock
  // The new-name dialog.
  const char* dialogCaption;
  const char* dialogIntro;
  const char* dialogLabel;
  const char* errorText;  // a refused new name
  const char* deletePrompt;   // followed by the name and "?"
  const char* systemWarning;  // editing a system form: the end of the warning
  const char* missingSuffix;  // after the full path of a missing file
  // The window's buttons.
  const char* editButton;
  const char* newButton;
  const char* deleteButton;
};

const FormFamilyTexts& FamilyTexts(FormFamily family);

inline constexpr int kMaxFormNameLength = 80;  // characters of the new-name box
// Only a user at this level may unlock the system invoice forms.
inline constexpr int kSystemFormUnlockLevel = 9;

bool MayUnlockSystemForms(const Session& session);

// One form file of a family's folder.
struct FormFile {
  std::string name;
  std::filesystem::path path;
  bool operator==(const FormFile&) const = default;
};

// A plain file name: not empty after trimming, not "." or "..", without a path separator or
// a control character, at most kMaxFormNameLength characters. Blanks around it are kept.
bool IsValidFormName(const std::string& typed);

// The rules of one family over one installed folder.
class FormFiles {
 public:
  FormFiles(FormFamily family, std::filesystem::path installedFolder);

  const FormFamilyTexts& texts() const { return texts_; }
  // The family's folder, matched case-insensitively like every existing file.
  std::filesystem::path folder() const;

  // The family's files, sorted by name without regard to case. A missing folder lists none.
  std::vector<FormFile> list() const;
  // The position of `name` in `files`, else 0; -1 for an empty list.
  static int indexOf(const std::vector<FormFile>& files, const std::string& name);

  // True when `name` is one of the family's system forms and editing is refused: always for
  // statements, for invoices until `unlocked`, never for letters.
  bool refusesEditing(const std::string& name, bool unlocked) const;

  // The file a form named `name` (already checked) is held in: an existing one whose name
  // matches without regard to case, else a new one in the folder.
  FormFile fileFor(const std::string& name) const;
  // True when fileFor(name) already exists.
  bool exists(const std::string& name) const;
  // Copies `source` into the file of `name` and returns it; throws FileCopyError.
  FormFile copyAs(const FormFile& source, const std::string& name) const;

 private:
  const FormFamilyTexts& texts_;
  std::filesystem::path installedFolder_;
};

}  // namespace company
