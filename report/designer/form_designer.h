#pragma once
// The form designer: a form's bands and items drawn to scale, the data the window supplies
// (its connections with their fields, and its parameters) to bind items to, the properties
// of the selected item and band, cut, copy and paste of items (between forms too), undo and
// redo, and a live preview of the form run on the window's data. Save writes the file whole
// through a temporary file, and asks first when someone else saved the file since it was
// opened here; closing with unsaved changes asks first.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/designer/band_scene.h"
#include "report/designer/form_document.h"
#include "report/display_list.h"
#include "report/forms/data_connection.h"

class QTimer;

namespace Ui {
class FormDesigner;
}

namespace report::designer {

class PageView;

// What the window that opens the designer supplies: its data module's connections by the
// names forms use, and its parameters. The preview reads the connections as a print does but
// takes every row, so the window's row checks (which may queue labels) never run for it.
struct DesignerData {
  std::vector<std::pair<std::string, forms::DataConnection*>> connections;
  std::map<std::string, std::string> parameters;
  // What keeps the connections' tables open while the designer runs; released with it.
  std::shared_ptr<void> module;
};

class FormDesigner : public QDialog {
 public:
  // Opens `file`; throws forms::FormFileError when it cannot be read.
  FormDesigner(const std::filesystem::path& file, DesignerData supplied, QWidget* parent = nullptr);
  ~FormDesigner() override;

  FormDocument& document() { return document_; }
  BandScene& scene() { return *scene_; }
  PageView& preview();
  // Runs the form again for the preview, up to its first page (the preview otherwise follows
  // changes shortly after).
  void refreshPreview();
  // Saves; false (the error shown) when the file could not be written, or the user chose not
  // to overwrite another's save of it. Keeping the other's form (dropping the changes made
  // here) counts as done.
  bool save();
  // The clipboard's copy of the selected items, and its items pasted into the selected band
  // (else the first), offset to be seen, and selected.
  void copy();
  void cut();
  void paste();
  // Names the picture file to add; the file dialog unless a caller chooses otherwise.
  std::function<QString()> choosePicture;

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool mayClose();
  void warn(const QString& message);
  void listData();
  void addItem(forms::FormItem item);
  void addField();
  void addPicture();
  void addBand();
  void removeBand();
  void showSelection();
  void editItems(const QString& what, const std::function<void(forms::FormItem&)>& edit, int mergeKey = 0);
  void editBand(const QString& what, const std::function<void(forms::Band&)>& edit);
  void connectProperties();
  // One property of the selected items (Target FormItem) or of the current band (Band),
  // shown in and edited through `widget`: `access` gives the property of a target, `kinds`
  // the kinds of item it applies to (empty: all), and `check` names what is wrong with an
  // edited target (an empty text: nothing), which refuses the edit.
  template <class Target, class W, class Access>
  void bind(W* widget, const QString& what, Access access, std::vector<forms::ItemKind> kinds = {},
            std::function<QString(const Target&)> check = {});
  QString conditionProblem(const forms::Condition& condition) const;

  std::unique_ptr<Ui::FormDesigner> ui_;
  FormDocument document_;
  DesignerData data_;
  BandScene* scene_;
  QTimer* previewTimer_;
  // What shows each bound property of the first selected item and of the current band.
  std::vector<std::function<void(const forms::FormItem*, const forms::Band*)>> shows_;
  int pastes_ = 0;  // since the last copy here: each paste lands a little further on
  bool closing_ = false;
};

}  // namespace report::designer
