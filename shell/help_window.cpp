#include "shell/help_window.h"

#include <QDir>
#include <QSignalBlocker>
#include <QUrl>

#include "ui_help_window.h"

namespace shell {

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::HelpWindow>()), folder_(folder), pages_(LoadHelpPages(folder)) {
  ui_->setupUi(this);
  ui_->page->setSearchPaths({folder_});
  connect(ui_->searchEdit, &QLineEdit::textChanged, this, &HelpWindow::search);
  connect(ui_->topicList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(listed_.size())) showFile(listed_[row]->file);
  });
  search(QString());
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::showTopic(const QString& topic) {
  const QString file = HelpPageFile(folder_, topic);
  showFile(file.isEmpty() ? QStringLiteral("index.html") : file);
}

void HelpWindow::startSearch() {
  ui_->searchEdit->setFocus();
  ui_->searchEdit->selectAll();
}

QString HelpWindow::currentFile() const { return ui_->page->source().fileName(); }

QStringList HelpWindow::listedTitles() const {
  QStringList titles;
  for (int i = 0; i < ui_->topicList->count(); ++i) titles << ui_->topicList->item(i)->text();
  return titles;
}

void HelpWindow::search(const QString& query) {
  listed_ = SearchHelp(pages_, query);
  const QSignalBlocker quiet(ui_->topicList);
  ui_->topicList->clear();
  for (const HelpPage* page : listed_) ui_->topicList->addItem(page->title);
}

void HelpWindow::showFile(const QString& file) {
  ui_->page->setSource(QUrl::fromLocalFile(QDir(folder_).filePath(file)));
}

}  // namespace shell
