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
  int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }
  bool mergeWith(const QUndoCommand* other) override {
    after_ = static_cast<const Snapshot*>(other)->after_;
    return true;
  }

 private:
  FormDocument& document_;
  forms::Form before_, after_;
  int mergeKey_;
};

FormDocument::FormDocument(std::filesystem::path path, QObject* parent)
    : QObject(parent), path_(std::move(path)), form_(forms::ReadFormFile(path_)) {}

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
  forms::ParseForm(forms::SerializeForm(form_), path_.string());
  forms::WriteFormFile(path_, form_);
  history_.setClean();
}

}  // namespace report::designer
