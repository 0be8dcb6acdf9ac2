#pragma once
// The help window: the pages' titles on the left (narrowed by the search box above them)
// and the chosen page on the right; links between pages work as in a browser.
#include <QWidget>
#include <memory>
#include <vector>

#include "shell/help_pages.h"

namespace Ui {
class HelpWindow;
}

namespace shell {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Shows the page of `topic` (a window's name), or the contents when it has none.
  void showTopic(const QString& topic);
  // Puts the keyboard into the search box.
  void startSearch();
  QString currentFile() const;
  QStringList listedTitles() const;

 private:
  void search(const QString& query);
  void showFile(const QString& file);

  std::unique_ptr<Ui::HelpWindow> ui_;
  QString folder_;
  std::vector<HelpPage> pages_;
  std::vector<const HelpPage*> listed_;
};

}  // namespace shell
