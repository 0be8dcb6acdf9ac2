#pragma once
// TFrmReports, "Print Reports": the catalogue of built-in reports in the company's words,
// grouped under four headings. Select (or a double click on a report) opens that report's
// options. Opened by a report command, it starts on that command's report (the session's
// ReportNode); from the toolbar, on the first report.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class TPOAPlace;
class WindowHost;
}

namespace reports {

class TFrmRptOptions;

class TFrmReports : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmReports(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmReports() override;

  // Runs the options dialog of a report; tests replace it to look at the dialog.
  std::function<void(TFrmRptOptions&)> runOptions;

  QTreeWidget* TreeView1;
  QPushButton *BtnSelect, *BtnClose;

  // The node shown at `index` (the catalogue's order), or nullptr.
  QTreeWidgetItem* node(int index) const;
  void BtnSelectClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TreeView1Change();
  int selectedIndex() const;

  ui::WindowHost& host_;
  std::vector<QTreeWidgetItem*> nodes_;
  ui::TPOAPlace* placement_;
  bool shown_ = false;
};

}  // namespace reports
