#pragma once
// The process-wide values of the main program: the open company, the installed folder, the
// logged-in user, the terminology and the settings names. The program owns one Session and
// hands it to its windows; tests make their own. Everything is empty, zero or false until
// the step that owns a value sets it. Texts are Windows-1252 bytes, as the tables hold them;
// folders are paths (UTF-8 file names), joined with "/".
#include <filesystem>
#include <string>

namespace company {

// The user's words for the four kinds of master record, singular and plural (20 characters
// at most each).
struct Terminology {
  std::string TermClient, TermClients;
  std::string TermActivity, TermActivities;
  std::string TermProject, TermProjects;
  std::string TermTimekeeper, TermTimekeepers;
  bool operator==(const Terminology&) const = default;
};
inline constexpr int kMaxTermLength = 20;

// Calls visit(key, word) for each word with its [Terminology] key, which is also the
// default word, in the order Client, Clients, Activity, ... Timekeepers.
template <class Terms, class Visit>
void ForEachTerm(Terms& terms, Visit visit) {
  visit("Client", terms.TermClient);
  visit("Clients", terms.TermClients);
  visit("Activity", terms.TermActivity);
  visit("Activities", terms.TermActivities);
  visit("Project", terms.TermProject);
  visit("Projects", terms.TermProjects);
  visit("Timekeeper", terms.TermTimekeeper);
  visit("Timekeepers", terms.TermTimekeepers);
}

// A folder the session holds: a path that never turns into a std::string unasked, so it is
// joined with "/" and leaves as text only through .string(), never glued to a name as bytes.
// A folder given relative is made absolute as the session takes it: a file of one folder
// named from another (as a journal names its files from the company's) is then the same
// file, and a later change of the current folder moves nothing.
struct FolderPath : std::filesystem::path {
  FolderPath() = default;
  template <class Source>
  FolderPath(const Source& source) : path(absolute(path(source))) {}
  operator std::string() const = delete;

 private:
  static path absolute(const path& folder) {
    std::error_code error;
    const path whole = folder.empty() ? folder : std::filesystem::absolute(folder, error);
    return error ? folder : whole;
  }
};

struct Session {
  FolderPath CompanyFolder;        // folder of the open company; empty when none
  std::string CompanyPrefix;       // file-name prefix of the open company's tables
  std::string CurrentCompanyName;  // COMPNAME of the company's Setup record
  FolderPath InstalledFolder;      // the installed (data) folder
  std::string CurrentUserID;       // EMPNUMBER of the logged-in timekeeper
  int CurrentUserLevel = 0;        // EMPLEVEL of the logged-in timekeeper
  std::string LastLoginName;       // the ID the login offers first; [HXSettings] Login Name
  std::string ReportFontName;      // font of the code-drawn reports
  std::string EditionName;         // "Corrindel", shown as EditionName + " Time Billing"
  std::string SettingsIniName;     // "Corrindel.ini"
  Terminology Terms;
  bool FormOpenFailed = false;     // set by a window whose tables failed to open

  // The slip window's launch values, set by the caller before the window is made:
  // mode 1 edit, 2 view billed, 3 new slip for a client, 4 empty.
  int TimeSlipMode = 0;
  long TimeSlipNumber = 0;
  std::string TimeSlipClient;
  // The client the "Print Invoices" and "Receive Payments" windows preselect when the client
  // window opens them; empty when the main window does.
  std::string InvoiceClientID;
  std::string PaymentClientID;
  // The archived invoice the "ReprintInvoice" window prints again into the report viewer.
  long ReprintInvoiceNumber = 0;
  // The catalogue node the "Print Reports" window starts on when a report command opens it
  // (the command's tag); 0 when none was handed over.
  int ReportNode = 0;
};

}  // namespace company
