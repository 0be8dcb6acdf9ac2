#pragma once
// Fills a form from named data connections and parameters and draws it page by page as
// display lists, the report layer's recording that every output replays (printer, PDF,
// report file, RTF). See form.h for how the bands are laid out.
//
// Connections are looked up by the names the form uses: "Invoice" finds a connection added
// as "Invoice" or as "CXNInvoice". Besides the connections, "{Param.Name}" reads a
// parameter and "{Page.Number}", "{Page.Count}" the page numbers. Every reference of the
// form is checked before the first row is read, so a form that asks for a field nobody
// supplies fails with a message naming it and prints nothing.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "report/display_list.h"
#include "report/forms/data_connection.h"
#include "report/forms/form.h"

namespace report::forms {

// A form that cannot run with these connections, or data it cannot print; what() is for the user.
class FormRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run was stopped between two forms by the go-on question (FormRunner::SetGoOn). What it
// drew is not handed on as a finished job: no document, no report file.
class FormRunCancelled : public FormRunError {
 public:
  FormRunCancelled() : FormRunError("The run was cancelled.") {}
};

class FormRunner {
 public:
  // `file` is the form's file: messages name it (its title may be anything, or nothing).
  FormRunner(const Form& form, const std::filesystem::path& file);
  void AddConnection(const std::string& name, DataConnection& connection);
  void SetParameter(const std::string& name, const std::string& value);
  // Asked after each form (the pages of one master row) with the number of forms drawn so
  // far, and while a long form is drawn after every kStepsBetweenQuestions steps of its
  // drawing (an item, a word wrapped, a line placed), so that it still shows its progress
  // and answers Cancel; false stops the run there and it throws FormRunCancelled.
  void SetGoOn(std::function<bool(int forms)> goOn);
  // Some milliseconds of drawing, far within the half second after which a window that does
  // not answer seems hung.
  static constexpr int kStepsBetweenQuestions = 1000;


  // Throws FormRunError when `condition` names a connection or field these connections do not
  // supply, or is no Connection.Field reference at all; an empty field always shows, and any
  // parameter may be named (one not set is empty).
  void CheckCondition(const Condition& condition) const;

  // Runs the form, handing each page to `page` as soon as it is finished (the page count is
  // not known yet: texts carry kPageCountToken). Returns the number of pages; 0 when no row
  // of the master connection qualified, and then `page` was never called.
  int Run(const std::function<void(Page&&)>& page);

  // The whole run as a document (for the printer, PDF and RTF); nullopt when no row qualified.
  std::optional<Document> RunToDocument();
  // Streams the pages into a report file; no file is written when no row qualified.
  int RunToReportFile(const std::filesystem::path& path);

 private:
  Form form_;  // a copy: the runner may outlive the form it was given
  std::string file_;
  std::map<std::string, DataConnection*, std::less<>> connections_;
  std::map<std::string, std::string, std::less<>> parameters_;
  std::function<bool(int)> goOn_;
};

}  // namespace report::forms
