#pragma once
// MasterWindow: what the project, activity and timekeeper windows share. A toolbar with the
// navigator, the list button and an incremental search box; the window's own pages; New,
// Delete, Save and Cancel; and a record menu. While the main table is in edit or insert only
// Save and Cancel work, so a half-made record is never left by moving away from it.
//
// A derived window opens its tables in its constructor and calls start(); when an open
// failed (the catalogue has said why) the window closes itself as it is shown.
#include <QWidget>
#include <functional>
#include <string>

#include "company/near_match.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/data_source.h"
#include "ui/window_host.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ui {
class DbNavigator;
class IncrementalSearch;
class TPOAPlace;
}  // namespace ui

namespace timeentry {

class MasterWindow : public QWidget {
 public:
  ~MasterWindow() override;
  bool openFailed() const { return openFailed_; }
  qn::TQnTable& table() { return table_; }
  QTabWidget* pages() const { return pages_; }

 protected:
  // What a window keeps.
  struct Records {
    company::NearMatchKind kind;  // the user's words for them and the list command's list
    const char* objectName;       // the window and its placement entry ("FrmProject")
    const char* tableName;        // the main table component
    const char* captionField;     // the caption is the word, " - " and this field
    const char* newKey;           // the rights of New and Delete
    const char* deleteKey;
  };
  MasterWindow(ui::WindowHost& host, const Records& records, QWidget* parent);

  // After the tables are open (opened false: one failed). searchField: the field the
  // search box seeks when the table has no order.
  void start(bool opened, QTabWidget* pages, const std::string& searchField);

  virtual void newRecord() = 0;     // the rights are checked before
  virtual void deleteRecord() = 0;  // the rights are checked before; the table is not empty
  // The checks of a save; false keeps the record in edit.
  virtual bool saveAllowed() { return true; }
  // Adds a control of the derived window at the end of the toolbar.
  void addToToolbar(QWidget* label, QWidget* control);
  // Controls of the derived window that work only while browsing.
  virtual void setBrowsing(bool) {}
  // Asked when the window closes while editing (Yes/No/Cancel); empty: not asked.
  std::string closeQuestion;

  // Deletes the window's controls; the first step of a derived window's destructor, since
  // the controls are bound to tables that die before this class's destructor runs.
  void dropControls();

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // Boxes in the user's words (Windows-1252 texts).
  void inform(const std::string& text);
  void warn(const std::string& text);
  bool confirm(const std::string& text);  // OK/Cancel
  // Asks `guard` with the company's Slip table, opened for this alone (a window that keeps
  // Slip open holds up its packs), and shows its refusal. True when the record may be
  // deleted; with no company open there are no slips to ask.
  bool slipsAllowDelete(const std::function<std::string(qn::TQnTable& slips)>& guard);
  // Asks `question` (OK/Cancel) and deletes the current record on OK.
  void confirmDelete(const std::string& question);
  // Posts after the checks; false when refused or when the post failed (its message shown).
  bool save();
  bool editing() const;

  ui::WindowHost& host_;
  company::Session& session_;
  qn::TQnTable table_;
  const std::string word_, plural_;

 private:
  void updateState();
  void listRecords();

  const Records records_;

  bool openFailed_ = false;
  data::DataSource source_;
  ui::TPOAPlace* placement_;
  ui::DbNavigator* navigator_;
  QToolButton* BtnSearch;
  QLabel* searchLabel_;
  QHBoxLayout* toolbar_;
  ui::IncrementalSearch* EdName;
  QPushButton *BtnNew, *BtnDelete, *BtnSave, *BtnCancel;
  QMenu* recordMenu_;
  QAction *MnNew, *MnDelete, *MnPrevious, *MnNext, *MnList;
  QTabWidget* pages_ = nullptr;
};

}  // namespace timeentry
