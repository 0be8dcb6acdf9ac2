#pragma once
// The form the designer edits, with its undo history. Every change goes through change(),
// which records the form before and after it, so undo and redo restore whole states and no
// edit needs an inverse of its own. A run of changes with the same merge key (the arrow
// presses that nudge one selection) is one step of the history.
#include <QObject>
#include <QUndoStack>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "report/forms/form.h"

namespace report::designer {

// An item of the form: its band and its place in the band's list.
struct ItemRef {
  int band = -1, item = -1;
  auto operator<=>(const ItemRef&) const = default;
};

// A merge key (FormDocument::change) for a run of one kind of edit, `kind`, on these items:
// a run on the same items is one step of the history, one on other items starts another.
int MergeKey(const std::set<ItemRef>& refs, int kind);

class FormDocument : public QObject {
  Q_OBJECT
 public:
  // Opens `path`; throws forms::FormFileError when it cannot be read.
  explicit FormDocument(std::filesystem::path path, QObject* parent = nullptr);

  const forms::Form& form() const { return form_; }
  const std::filesystem::path& path() const { return path_; }
  QUndoStack& history() { return history_; }
  bool modified() const { return !history_.isClean(); }

  forms::FormItem& item(ItemRef ref) { return item(form_, ref); }
  static forms::FormItem& item(forms::Form& form, ItemRef ref);

  // Applies `edit` to a copy of the form and, when that changes anything, makes it the form
  // as one undoable step named `what`. `mergeKey` other than 0 joins the step to the one
  // before it when that had the same key.
  void change(const QString& what, const std::function<void(forms::Form&)>& edit, int mergeKey = 0);

  // Writes the form to its file (a temporary file renamed over it); throws FormFileError, and
  // writes nothing, when the file could not be written or would not read back.
  void save();

  // Someone else saved the file since it was opened or last saved here: it reads, and its
  // bytes differ.
  bool changedOnDisk() const;
  // Takes the file as it is now, dropping the changes made here and their history; throws
  // forms::FormFileError when it cannot be read (the form is then kept).
  void reload();

 signals:
  // The form changed (an edit, undo or redo): views rebuild from form().
  void changed();

 private:
  friend class Snapshot;
  void set(const forms::Form& form);

  std::filesystem::path path_;
  std::string onDisk_;  // the file's bytes when opened or last saved here
  forms::Form form_;
  QUndoStack history_;
};

}  // namespace report::designer
