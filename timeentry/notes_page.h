#pragma once
// NotesPage: the rich-text notes of a record (a client's, a project's): the memo shown
// read-only, "Edit..." to change it in an editor dialog and "Print..." to print it with the
// job title "Notes". The memo is stored as RTF, so a company folder stays readable by both
// programs; a memo that is not RTF is shown as plain text. A memo longer than the limit is
// shown cut and cannot be edited here; an edit that would pass the limit is not stored. An edit puts the record into edit
// (taking its lock); the window's Save posts it, its Cancel drops it.
//
// The page follows the table by itself (a data source of its own) and lays a note out only
// when it differs from the one shown. A window whose table dies before its child widgets
// calls bind(nullptr, ...) first.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/data_source.h"

namespace Ui {
class NotesPage;
}
namespace company {
struct Session;
}
namespace report {
class TCanvas;
class TReportPrinter;
}  // namespace report
class QTextBrowser;
class QTextDocument;

namespace timeentry {

class NotesPage : public QWidget {
 public:
  explicit NotesPage(QWidget* parent = nullptr);
  ~NotesPage() override;

  // Shows and edits the memo `field` of `table`; `memoName` names the memo control, the
  // editor's title is `editorCaption`; the printout takes the session's report font.
  void bind(data::DataSet* table, const std::string& field, const company::Session* session,
            const QString& memoName = {}, const QString& editorCaption = {});
  QTextBrowser* memo() const;

  // What tests replace: the editor (true when the user saved; `html` in and out) and the
  // print dialog (true when the user chose to print).
  std::function<bool(QWidget* parent, QString& html)> editNotes;
  std::function<bool(QWidget* parent, report::TReportPrinter& printer)> printDialog;

 private:
  void showMemo();
  void editClicked();
  void printClicked();

  std::unique_ptr<Ui::NotesPage> form_;
  data::DataSource source_;
  std::string field_;
  const company::Session* session_ = nullptr;
  QString editorCaption_;
  std::string shown_;  // the memo the page shows
  bool whole_ = true;  // false while a memo longer than the limit is shown cut
};

// Prints the document from the canvas's current line in `font` at 10 points: each paragraph
// wrapped at the section's right edge, bold runs in bold.
void PrintNotes(const QTextDocument& document, report::TCanvas& canvas, const std::string& font);

}  // namespace timeentry
