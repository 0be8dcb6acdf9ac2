#pragma once
// The form designer: a form's bands and items drawn to scale, the data the window supplies
// (its connections with their fields, and its parameters) to bind items to, the properties
// of the selected item and band, undo and redo, and a live preview of the form run on the
// window's data. Save writes the file whole through a temporary file; closing with unsaved
// changes asks first.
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
  // Saves; false (the error shown) when the file could not be written.
  bool save();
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
  void editItems(const QString& what, const std::function<void(forms::FormItem&)>& edit);
  void editBand(const QString& what, const std::function<void(forms::Band&)>& edit);
  void connectProperties();

  std::unique_ptr<Ui::FormDesigner> ui_;
  FormDocument document_;
  DesignerData data_;
  BandScene* scene_;
  QTimer* previewTimer_;
  bool closing_ = false;
};

}  // namespace report::designer
