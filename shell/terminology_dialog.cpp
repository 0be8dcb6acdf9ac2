/*
 * Lets the user edit the session's terms, one line edit per term, found by the object name "Ed"
 * plus the term's key. The constructor fills every edit from the session's Terminology through
 * ForEachTerm. Ok reads the edits back, in the same key order, into a fresh Terminology. If any
 * text cannot be held as table bytes, the whole set is refused; otherwise the set goes to
 * AcceptTerminology. The dialog is accepted only when that call does not throw.
 */
#include "shell/terminology_dialog.h"

#include <QLineEdit>

#include "company/terminology.h"
#include "shell/message_boxes.h"
#include "ui_terminology_dialog.h"
#include "ui/table_text.h"

namespace shell {

namespace {

// The edit of each word, by the word's [Terminology] key.
QLineEdit* editOf(QDialog& dialog, const std::string& key) {
  // The form must hold an edit for every key ForEachTerm visits: key "X" is looked up as "EdX".
  return dialog.findChild<QLineEdit*>(QString::fromStdString("Ed" + key));
}

}  // namespace

TFrmTerminology::TFrmTerminology(ui::WindowHost& host, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TFrmTerminology>()), host_(host) {
  form_->setupUi(this);
  setObjectName("FrmTerminology");
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmTerminology::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  company::ForEachTerm(host_.session().Terms, [this](const char* key, const std::string& word) {
    editOf(*this, key)->setText(ui::fromTable(word));
  });
}

TFrmTerminology::~TFrmTerminology() = default;

void TFrmTerminology::BtnOkClick() {
  company::Terminology typed;
  bool representable = true;
  company::ForEachTerm(typed, [&](const char* key, std::string& word) {
    const std::optional<std::string> text = ui::TypedTableText(editOf(*this, key)->text());
    // Once one edit fails, this stays false, and that word keeps its default; the set is then
    // thrown away anyway.
    representable = representable && text;
    if (text) word = *text;
  });
  // Returns without accept, so the dialog stays open for the text to be corrected.
  if (!representable) return Information(this, ui::kNot1252);
  try {
    if (company::AcceptTerminology(host_.session(), typed)) Information(this, company::kTerminologyRestart);
  } catch (const std::exception& error) {  // "Corrindel.cfg" cannot be written
    // The dialog stays open and nothing is accepted.
    return Warning(this, error.what());
  }
  accept();
}

}  // namespace shell
