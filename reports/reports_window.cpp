/*
 * Builds the Print Reports window: a read-only tree of report nodes with Select and Close buttons.
 * The tree is filled in catalogue order from the session's terminology, and each item is also kept
 * in nodes_, so a catalogue index maps straight to an item for node(), selectedIndex() and the
 * session's ReportNode. On first show the window restores its placement, selects the node handed
 * over in ReportNode and clears it. Tree changes enable Select only for a report node. Select or a
 * double click builds a TFrmRptOptions for that report and passes it to runOptions.
 */
#include "reports/reports_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "company/reports/report_catalogue.h"
#include "company/session.h"
#include "reports/report_options_dialog.h"
#include "ui/table_text.h"
#include "ui/window_host.h"
#include "ui/window_placement.h"

namespace reports {

using company::reports::IsGroupNode;

TFrmReports::TFrmReports(ui::WindowHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("FrmReports");
  setWindowTitle("Print Reports");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(TreeView1);
  auto* buttons = new QHBoxLayout;
  BtnSelect = new QPushButton("&Select", this);
  BtnSelect->setObjectName("BtnSelect");
  BtnClose = new QPushButton("&Close", this);
  BtnClose->setObjectName("BtnClose");
  buttons->addStretch();
  buttons->addWidget(BtnSelect);
  buttons->addWidget(BtnClose);
  layout->addLayout(buttons);

  // Each group node is followed by its reports.
  QTreeWidgetItem* group = nullptr;
  // nodes_[i] is built from texts[i]: a group node becomes a top-level item and the current group,
  // and each later report node hangs under it.
  const std::vector<std::string> texts = company::reports::ReportNodeTexts(host_.session().Terms);
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    const QStringList text{ui::fromTable(texts[static_cast<std::size_t>(i)])};
    QTreeWidgetItem* item = IsGroupNode(i) ? new QTreeWidgetItem(TreeView1, text) : new QTreeWidgetItem(group, text);
    if (IsGroupNode(i)) group = item;
    nodes_.push_back(item);
  }
  TreeView1->expandAll();

  // Placement is stored under the FrmReports entry of the session's settings file, restored in
  // showEvent and saved in closeEvent.
  placement_ = new ui::TPOAPlace(this);
  placement_->Entry = "FrmReports";
  ui::UseSettingsFile(*placement_, host_.session());

  // exec() blocks until the dialog closes, so BtnSelectClick returns focus to the tree only
  // afterwards.
  runOptions = [](TFrmRptOptions& options) { options.exec(); };
  // A mouse press makes the item current before it selects it: both changes count.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TFrmReports::TreeView1Change);
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &TFrmReports::TreeView1Change);
  // A double click on a group reaches BtnSelectClick too, but the press has already disabled
  // Select, so it returns early.
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TFrmReports::BtnSelectClick);
  connect(BtnSelect, &QPushButton::clicked, this, &TFrmReports::BtnSelectClick);
  connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
  BtnSelect->setEnabled(false);
}

TFrmReports::~TFrmReports() = default;

QTreeWidgetItem* TFrmReports::node(int index) const {
  // Out of range, including the -1 from selectedIndex, gives nullptr.
  return index >= 0 && index < static_cast<int>(nodes_.size()) ? nodes_[static_cast<std::size_t>(index)] : nullptr;
}

int TFrmReports::selectedIndex() const {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i] == TreeView1->currentItem() && nodes_[i]->isSelected()) return static_cast<int>(i);
  return -1;
}

void TFrmReports::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events repeat; the ReportNode hand-over and placement restore run only on the first.
  if (shown_) return;
  shown_ = true;
  placement_->RestorePlacement();
  TreeView1->expandAll();
  company::Session& session = host_.session();
  // Zero or less means no command asked for a report, so the window starts at kFirstReportNode; an
  // out-of-range value such as 23 finds no node and leaves nothing selected.
  const int wanted = session.ReportNode > 0 ? session.ReportNode : company::reports::kFirstReportNode;
  session.ReportNode = 0;  // handed over once
  if (QTreeWidgetItem* item = node(wanted)) {
    TreeView1->setCurrentItem(item);
    item->setSelected(true);
  } else {
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();
  }
  // The else branch may change nothing and fire no signal, so the button is refreshed here.
  TreeView1Change();
}

void TFrmReports::closeEvent(QCloseEvent* event) {
  ui::SavePlacementNoThrow(*placement_);
  QWidget::closeEvent(event);
}

void TFrmReports::TreeView1Change() {
  const int index = selectedIndex();
  BtnSelect->setEnabled(index >= 0 && !IsGroupNode(index));
}

void TFrmReports::BtnSelectClick() {
  if (!BtnSelect->isEnabled()) return;
  // The node's display text, converted back and cut to kMaxReportNameLength, names the report for
  // the dialog.
  const std::string name =
      ui::toTable(nodes_[static_cast<std::size_t>(selectedIndex())]->text(0)).substr(0, company::reports::kMaxReportNameLength);
  {
    // The dialog is destroyed when this scope ends, after runOptions returns; when opened() is
    // false nothing runs.
    TFrmRptOptions options(host_.session(), name, this);
    if (options.opened()) runOptions(options);
  }
  TreeView1->setFocus();
}

}  // namespace reports
