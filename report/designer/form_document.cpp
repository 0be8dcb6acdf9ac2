/*
 * Keeps the edited form, the file's bytes as last read or written, and an undo stack of whole-form
 * snapshots. Edits reach the form only through change(), whose pushed Snapshot sets it on redo.
 * Undo and redo both pass through set(), which emits changed(). save() and reload() refresh the
 * remembered bytes that changedOnDisk() compares against.
 */
#include "report/designer/form_document.h"

#include "report/forms/form_file.h"

namespace report::designer {

// One step of the history: the form before and after it.
class Snapshot : public QUndoCommand {
 public:
  Snapshot(FormDocument& document, const QString& what, forms::Form before, forms::Form after, int mergeKey)
      : QUndoCommand(what), document_(document), before_(std::move(before)), after_(std::move(after)),
        mergeKey_(mergeKey) {}
  void undo() override { document_.set(before_); }
  void redo() override { document_.set(after_); }
  // -1 keeps the step from merging; any other key lets the stack join it to the step before it
  // when that step has the same id.
  int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }
  bool mergeWith(const QUndoCommand* other) override {
    // The merged step keeps its own before_ and takes the later after_, so one undo returns to the
    // form before the whole run.
    after_ = static_cast<const Snapshot*>(other)->after_;
    return true;
  }

 private:
  FormDocument& document_;
  forms::Form before_, after_;
  int mergeKey_;
};

int MergeKey(const std::set<ItemRef>& refs, int kind) {
  std::size_t hash = static_cast<std::size_t>(kind);
  for (const ItemRef& ref : refs) hash = hash * 1000003 ^ std::hash<int>{}(ref.band) * 31 ^ std::hash<int>{}(ref.item);
  // The mask and the +1 give a key from 1 to 0x40000000, never 0, which would mean no merging.
  return static_cast<int>(hash & 0x3FFFFFFF) + 1;
}

FormDocument::FormDocument(std::filesystem::path path, QObject* parent)
    : QObject(parent), path_(std::move(path)), onDisk_(forms::ReadFormBytes(path_)),
      form_(forms::ParseForm(onDisk_, path_.string())) {}

forms::FormItem& FormDocument::item(forms::Form& form, ItemRef ref) {
  return form.bands.at(static_cast<std::size_t>(ref.band)).items.at(static_cast<std::size_t>(ref.item));
}

void FormDocument::change(const QString& what, const std::function<void(forms::Form&)>& edit, int mergeKey) {
  forms::Form after = form_;
  edit(after);
  if (after == form_) return;
  history_.push(new Snapshot(*this, what, form_, std::move(after), mergeKey));
}

void FormDocument::set(const forms::Form& form) {
  form_ = form;
  emit changed();
}

void FormDocument::save() {
  // A form the reader would refuse is not written: the file would be lost to the next open.
  const std::string bytes = forms::SerializeForm(form_);
  // A throw from this parse leaves the file, onDisk_ and the clean state as they were.
  forms::ParseForm(bytes, path_.string());
  forms::WriteFormFile(path_, form_);
  onDisk_ = bytes;
  history_.setClean();
}

bool FormDocument::changedOnDisk() const {
  try {
    return forms::ReadFormBytes(path_) != onDisk_;
  } catch (const forms::FormFileError&) {
    return false;  // gone or unreadable: the save itself says what is wrong
  }
}

void FormDocument::reload() {
  std::string bytes = forms::ReadFormBytes(path_);
  forms::Form form = forms::ParseForm(bytes, path_.string());
  onDisk_ = std::move(bytes);
  history_.clear();
  set(form);
}

}  // namespace report::designer
