/*
 * Shows a record's memo field in a read-only rich-text box, changes it through a modal editor
 * dialog and prints it through a report engine. bind attaches the page's own data source to a
 * table. The source's callbacks call showMemo, which lays the memo out again only when its text
 * differs from shown_, and notes in whole_ whether all of it fitted. editClicked turns the edited
 * HTML back into RTF, checks it against kLongestMemo, puts the record into edit and writes the
 * field. printClicked hands the shown document to PrintNotes. editNotes and printDialog default to
 * the real dialogs.
 */
#include "timeentry/notes_page.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

#include "company/helpers.h"
#include "company/layouts.h"
#include "company/session.h"
#include "report/canvas.h"
#include "report/fonts.h"
#include "report/printer_engine.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/memo_limit.h"
#include "ui/message_box.h"
#include "ui/notes_edit.h"
#include "ui/rtf_text.h"
#include "ui_notes_page.h"

namespace timeentry {
namespace {

// The editor: a rich-text box with bold, italic and underline (Ctrl+B, Ctrl+I, Ctrl+U).
bool EditInDialog(QWidget* parent, const QString& caption, QString& html) {
  // The dialog lives on the stack; the toolbar, editor and buttons are parented to it and go with
  // it.
  QDialog dialog(parent);
  dialog.setObjectName("NotesEditor");
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* tools = new QToolBar(&dialog);
  auto* editor = new ui::NotesEdit(&dialog);
  editor->setObjectName("NotesEdit");
  editor->setHtml(html);
  // Builds one checkable toolbar action. `apply` sets the property on a format that is merged into
  // the selection. `shown` reads it back on every cursor move, so the check mark follows the text
  // under the cursor.
  auto style = [&](const char* name, const QString& text, QKeySequence keys, auto apply, auto shown) {
    QAction* action = tools->addAction(text);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setCheckable(true);
    QObject::connect(action, &QAction::triggered, editor, [editor, apply](bool on) {
      QTextCharFormat format;
      apply(format, on);
      editor->mergeCurrentCharFormat(format);
    });
    QObject::connect(editor, &QTextEdit::currentCharFormatChanged, action,
                     [action, shown](const QTextCharFormat& format) { action->setChecked(shown(format)); });
  };
  style("ActBold", "Bold", QKeySequence::Bold,
        [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); },
        [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; });
  style("ActItalic", "Italic", QKeySequence::Italic, [](QTextCharFormat& f, bool on) { f.setFontItalic(on); },
        [](const QTextCharFormat& f) { return f.fontItalic(); });
  style("ActUnderline", "Underline", QKeySequence::Underline,
        [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); },
        [](const QTextCharFormat& f) { return f.fontUnderline(); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(tools);
  layout->addWidget(editor);
  layout->addWidget(buttons);
  // A note that formatting took past the limit stays in the editor to be shortened.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (const std::size_t bytes = editor->storedBytes(); bytes > company::kLongestMemo)
      ui::ShowMessage(&dialog, QMessageBox::Warning, caption, ui::NoteTooLongText(bytes));
    else
      dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(560, 400);
  // `html` is written only on acceptance, so a cancelled edit leaves the caller's text as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  html = editor->toHtml();
  return true;
}

}  // namespace

NotesPage::NotesPage(QWidget* parent)
    : QWidget(parent),
      editNotes([this](QWidget* owner, QString& html) { return EditInDialog(owner, editorCaption_, html); }),
      printDialog([](QWidget* owner, report::TReportPrinter& printer) { return printer.ShowPrintDialog(owner); }),
      form_(std::make_unique<Ui::NotesPage>()) {
  form_->setupUi(this);
  connect(form_->BtnEditNote, &QPushButton::clicked, this, ui::Guarded([this] { editClicked(); }));
  connect(form_->BtnPrintNote, &QPushButton::clicked, this, ui::Guarded([this] { printClicked(); }));
  source_.OnDataChange = [this](data::DataSource&, const data::Field* field) {
    // A null field re-shows the memo, and so does a change to the bound field; changes to other
    // fields are ignored.
    if (!field || field->FieldName() == field_) showMemo();
  };
  source_.OnStateChange = [this](data::DataSource&) { showMemo(); };
}

NotesPage::~NotesPage() = default;

void NotesPage::bind(data::DataSet* table, const std::string& field, const company::Session* session,
                     const QString& memoName, const QString& editorCaption) {
  field_ = field;
  session_ = session;
  editorCaption_ = editorCaption;
  // With an empty name, the memo control keeps the object name from the form.
  if (!memoName.isEmpty()) form_->RichEditNotes->setObjectName(memoName);
  source_.SetDataSet(table);
  showMemo();
}

QTextBrowser* NotesPage::memo() const { return form_->RichEditNotes; }

void NotesPage::showMemo() {
  data::DataSet* table = source_.Dataset();
  // No table, an inactive one or an empty one shows an empty memo.
  const bool any = table && table->Active() && !table->IsEmpty();
  std::string memo = any ? table->FieldByName(field_).AsString() : std::string();
  // Moves that keep the record (a search typed letter by letter) lay nothing out again.
  if (memo == shown_) return;
  // Fills the memo box's document and reports whether the whole memo fitted.
  whole_ = ui::MemoToDocument(memo, *form_->RichEditNotes->document());
  shown_ = std::move(memo);
}

void NotesPage::editClicked() {
  data::DataSet* table = source_.Dataset();
  if (!table || !table->Active() || table->IsEmpty()) return;
  // Editing starts from the shown HTML, so saving a memo that was shown cut would store only the
  // cut part.
  if (!whole_) {
    ui::ShowMessage(this, QMessageBox::Warning, editorCaption_, ui::MemoCutNote());
    return;
  }
  QString html = form_->RichEditNotes->toHtml();
  if (!editNotes(this, html)) return;
  // The HTML goes through a fresh document so the RTF is produced and measured as it will be
  // stored.
  QTextDocument document;
  document.setHtml(html);
  const std::string rtf = ui::DocumentToRtf(document);
  // editNotes can be replaced, and a replacement may skip the editor's own limit check, so the
  // limit is enforced again here.
  if (rtf.size() > company::kLongestMemo) {
    ui::ShowMessage(this, QMessageBox::Warning, editorCaption_, ui::NoteTooLongText(rtf.size()));
    return;
  }
  company::TryEdit(*table, true);
  table->FieldByName(field_).SetAsString(rtf);
}

void NotesPage::printClicked() {
  report::TReportPrinter engine;
  engine.Title = "Notes";
  if (!printDialog(this, engine)) return;
  // Arial is used when there is no session or the session has no report font name.
  const std::string font = !session_ || session_->ReportFontName.empty() ? "Arial" : session_->ReportFontName;
  const QTextDocument& document = *form_->RichEditNotes->document();
  // The lambda captures `document` and `font` by reference, so it must run within Execute, before
  // this method returns.
  engine.OnPrint = [&](report::TCanvas& canvas) { PrintNotes(document, canvas, font); };
  engine.Execute();
}

void PrintNotes(const QTextDocument& document, report::TCanvas& canvas, const std::string& font) {
  canvas.SetFont(font, 10);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto run = block.begin(); !run.atEnd(); ++run) {
      const QTextFragment fragment = run.fragment();
      canvas.SetBold(fragment.charFormat().fontWeight() >= QFont::Bold);
      // Built after SetBold, so widths are measured with the fragment's own weight.
      const report::TextMeasure measure(canvas.font(), report::kMeasureDpi);
      QString text = fragment.text();
      text.replace('\t', ' ');  // the canvas's tabs are report columns, not a gap
      // Word by word, each with the blanks after it; a line break inside the paragraph
      // (Shift+Enter) starts a new line.
      for (qsizetype start = 0; start < text.size();) {
        if (text[start] == QChar::LineSeparator) {
          canvas.NewLine();
          ++start;
          continue;
        }
        // Trace for "ab  cd": end stops at 2 and only "ab" is measured. The blanks are then
        // skipped to 4, "ab  " is printed, and start moves to 4.
        qsizetype end = start;
        while (end < text.size() && text[end] != ' ' && text[end] != QChar::LineSeparator) ++end;
        const double width = measure.width(text.mid(start, end - start));
        while (end < text.size() && text[end] == ' ') ++end;
        // Trailing blanks are left out of the width, so a word that just fits stays on the line. A
        // new line is taken only away from the left edge, so a word wider than the section prints
        // there once instead of forcing endless new lines.
        if (canvas.XPos() > canvas.SectionLeft() && canvas.XPos() + width > canvas.SectionRight()) canvas.NewLine();
        canvas.Print(text.mid(start, end - start));
        start = end;
      }
    }
    // Ends each paragraph on its own line.
    canvas.NewLine();
  }
}

}  // namespace timeentry
