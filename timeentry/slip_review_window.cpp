/*
 * Shows the company's slips in a read-only grid, sorted by one of the orders from
 * company::SlipReviewOrders, which the user picks from the combo box or by clicking a key column's
 * title. The constructor adds a calculated status-text field and opens the slip table inside
 * ui::RunCommand. It records any failure in both openFailed_ and session_.FormOpenFailed, stops
 * before wiring any signal, and showEvent then queues a close. Edit and New hand the slip to
 * company::LaunchSlipEdit or LaunchNewSlip and ask the host to open "FrmTimeSlip". Delete is
 * refused by status and otherwise needs the user's Yes. Placement is restored on the first
 * programmatic show and saved on destruction only when the table opened.
 */
#include "timeentry/slip_review_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QShowEvent>
#include <QTableView>
#include <algorithm>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/slip_rules.h"
#include "timeentry/locate_dialog.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/table_text.h"
#include "ui/window_placement.h"
#include "ui_slip_review_window.h"

namespace timeentry {

namespace {

// The grid's columns: field and title.
struct SlipColumn {
  // The table field the column binds to; setOrder compares it with SlipOrder::column to choose the
  // bold title, and SL_TIMERON makes a checkbox column.
  const char* field;
  std::string title;
};

}  // namespace

// orders_ is built from session_.Terms in the initializer list, which works only because session_
// is declared, and so initialized, before orders_.
TFrmSlipReview::TFrmSlipReview(ui::WindowHost& host, QWidget* parent)
    : QWidget(parent), host_(host), session_(host.session()), form_(std::make_unique<Ui::TFrmSlipReview>()),
      orders_(company::SlipReviewOrders(session_.Terms)) {
  form_->setupUi(this);
  setObjectName("FrmSlipReview");
  setAttribute(Qt::WA_DeleteOnClose);
  placement_ = new ui::TPOAPlace(this);
  ui::UseSettingsFile(*placement_, session_);
  // The combo's items follow orders_ one for one, so a combo index is also a position in orders_;
  // setOrder and SlipTypestoViewCloseUp rely on that.
  for (const company::SlipOrder& order : orders_) form_->SlipTypestoView->addItem(ui::fromTable(order.text));

  // Cleared first so that the flag left by any earlier window cannot stand for this one; it is set
  // from openFailed_ once the attempt is over.
  session_.FormOpenFailed = false;
  // A false from RunCommand counts as a failed open just as a false from OpenSlipTable does.
  if (!ui::RunCommand([&] {
        {
          // The status is shown as words; the stored number stays as it is.
          auto& status = TblSlip.AddField(std::make_unique<data::StringField>("STATUSTEXT", 13));
          // The field and its OnCalcFields handler are both in place before the table is opened
          // below, so STATUSTEXT exists whenever a record is computed.
          status.SetKind(data::FieldKind::Calculated);
          TblSlip.OnCalcFields = [](data::DataSet& d) {
            d.FieldByName("STATUSTEXT").SetAsString(company::SlipStatusText(d.FieldByName("SL_STATUS").AsInteger()));
          };
        }
        openFailed_ = !company::OpenSlipTable(session_, TblSlip);
      }))
    openFailed_ = true;
  session_.FormOpenFailed = openFailed_;
  form_->SlipTypestoView->setCurrentIndex(0);
  // A failed window keeps no grid or connections; showEvent closes it.
  if (openFailed_) return;
  // Shows hours with two decimal places.
  TblSlip.FieldByName("SL_HOURS").DisplayFormat = "####.00";
  TblSlip.FieldByName("SL_TOTAL").Money = true;
  TblSlip.FieldByName("SL_RATE").Money = true;

  QTableView* view = form_->DBGridSlips->view();
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  form_->DBGridSlips->setDataSet(&TblSlip);
  // The first setOrder call finds the grid's model without columns and lays them out; it also
  // selects the first order's index before the cursor moves.
  setOrder(0);
  TblSlip.Last();  // the newest slip, the one a user most likely looks for
  // QComboBox::activated fires only on a user's choice, so setOrder's own setCurrentIndex call
  // does not loop back into this slot.
  connect(form_->SlipTypestoView, &QComboBox::activated, this, &TFrmSlipReview::SlipTypestoViewCloseUp);
  connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmSlipReview::DBGridSlipsTitleButtonClick);
  connect(view, &QTableView::doubleClicked, this, &TFrmSlipReview::BtnEditSlipClick);
  connect(form_->BtnEditSlip, &QPushButton::clicked, this, &TFrmSlipReview::BtnEditSlipClick);
  connect(form_->BtnNewSlip, &QPushButton::clicked, this, &TFrmSlipReview::BtnNewSlipClick);
  connect(form_->BtnDeleteSlip, &QPushButton::clicked, this, &TFrmSlipReview::BtnDeleteSlipClick);
  connect(form_->BtnSearchSlip, &QPushButton::clicked, this, &TFrmSlipReview::BtnSearchSlipClick);
}

TFrmSlipReview::~TFrmSlipReview() {
  // Placement is saved only when it could have been restored, that is, when the table opened.
  if (!openFailed_) ui::SavePlacementNoThrow(*placement_);
  // The controls go before the table they are bound to.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TFrmSlipReview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore after minimizing; only the
  // show the program asks for reaches the close or the restore.
  if (event->spontaneous()) return;
  if (openFailed_) {
    // Queued so the close runs after the show finishes; with WA_DeleteOnClose set, closing also
    // deletes the window.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  placement_->RestorePlacement();
}

// Sets the order and draws the title of its column in bold. The columns are laid out once,
// as wide as their titles and values need; later orders keep the user's widths and order.
void TFrmSlipReview::setOrder(int position) {
  const company::Terminology& t = session_.Terms;
  ui::DbGrid& grid = *form_->DBGridSlips;
  std::vector<ui::GridColumn> columns = grid.columns();
  // The layout is built only while the grid has a model with no columns; later calls keep the
  // columns as the user arranged them and change only the bold flags.
  if (grid.model() && grid.model()->columns().empty()) {
    // Activity, project and timekeeper titles use the session's own wording from Terms; the other
    // titles are fixed.
    const SlipColumn layout[] = {{"SL_NUMBER", "Slip Number"}, {"SL_DATEBEG", "Date"},   {"SL_ACT", t.TermActivity},
                                 {"SL_CLIENT", "Client"},      {"SL_PROJECT", t.TermProject}, {"SL_EMPLOY", t.TermTimekeeper},
                                 {"SL_HOURS", "Hours"},        {"SL_TOTAL", "Amount"},  {"STATUSTEXT", "Status"},
                                 {"SL_RATE", "Rate"},          {"SL_TAXABLE", "Taxable"}, {"SL_TIMERON", "Timer On"},
                                 {"SL_INVOICE", "Invoice No."}};
    columns.clear();
    for (const SlipColumn& c : layout) {
      ui::GridColumn column;
      column.field = c.field;
      column.title = ui::fromTable(c.title);
      column.readOnly = true;
      column.checkBox = column.field == "SL_TIMERON";
      columns.push_back(std::move(column));
    }
  }
  // A position of -1 clears every bold title. The test expects position 2 to set index tag
  // SL_ACTONLY yet bold the SL_ACT column, because tag and column are separate members of
  // SlipOrder.
  for (ui::GridColumn& column : columns)
    column.boldTitle = position >= 0 && orders_[static_cast<std::size_t>(position)].column == column.field;
  if (position >= 0) TblSlip.SetIndexName(orders_[static_cast<std::size_t>(position)].tag);
  grid.setColumns(std::move(columns));
  // Keeps the combo in step when the order came from a title click.
  form_->SlipTypestoView->setCurrentIndex(position);
}

void TFrmSlipReview::SlipTypestoViewCloseUp(int position) {
  if (position >= 0) setOrder(position);
}

// column is the header section index, used here as an index into the grid's columns.
void TFrmSlipReview::DBGridSlipsTitleButtonClick(int column) {
  const std::vector<ui::GridColumn> columns = form_->DBGridSlips->columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return;
  const int position = company::SlipOrderOfColumn(orders_, columns[static_cast<std::size_t>(column)].field);
  // SlipOrderOfColumn gives a negative position for a column with no order; clicking the Hours
  // title, for example, shows the refusal text and leaves the order as it was.
  if (position < 0) return inform(company::SlipSortRefusal(session_.Terms));
  setOrder(position);
}

void TFrmSlipReview::BtnEditSlipClick() {
  // An empty table returns before the rights check, so no rights prompt appears then; the rights
  // check comes before the lock test.
  if (TblSlip.IsEmpty() || !host_.checkMenuRights("C14")) return;
  // Another slip window or user holding the slip shows here, before a window opens.
  if (!company::TryEdit(TblSlip, false))
    return inform("This slip is currently locked by another user or by another window on this computer.");
  // Ends the edit state at once so the window keeps no lock, and the slip window can take it; the
  // test checks that the table is back in Browse.
  TblSlip.Cancel();
  const ui::WaitCursor wait;
  // SL_NUMBER is read as a float and truncated to long.
  company::LaunchSlipEdit(session_, TblSlip.FieldByName("SL_STATUS").AsInteger(),
                          static_cast<long>(TblSlip.FieldByName("SL_NUMBER").AsFloat()),
                          TblSlip.FieldByName("SL_CLIENT").AsString());
  host_.openWindow("FrmTimeSlip");
}

void TFrmSlipReview::BtnNewSlipClick() {
  // Needs no current record, so the table is not checked for being empty.
  if (!host_.checkMenuRights("C13")) return;
  const ui::WaitCursor wait;
  company::LaunchNewSlip(session_);
  host_.openWindow("FrmTimeSlip");
}

void TFrmSlipReview::BtnDeleteSlipClick() {
  // Rights are checked before emptiness here, the reverse of the order used by Edit.
  if (!host_.checkMenuRights("C15") || TblSlip.IsEmpty()) return;
  // An empty refusal means the status allows deletion; a billed slip yields a message that is
  // shown with OK only.
  if (std::string refusal = company::SlipDeleteRefusal(TblSlip.FieldByName("SL_STATUS").AsInteger());
      !refusal.empty()) {
    QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(), ui::fromTable(refusal), QMessageBox::Ok,
                this)
        .exec();
    return;
  }
  const std::string question =
      company::SlipDeleteQuestion(static_cast<long>(TblSlip.FieldByName("SL_NUMBER").AsFloat()));
  // Any answer but Yes, including closing the box, leaves the slip.
  if (ui::ShowMessage(this, QMessageBox::Question, QApplication::applicationDisplayName(), ui::fromTable(question),
                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // Delete and Refresh run together through ui::RunCommand, as the open in the constructor does.
  ui::RunCommand([&] {
    TblSlip.Delete();
    TblSlip.Refresh();
  });
}

void TFrmSlipReview::BtnSearchSlipClick() {
  // LocateDialog works on TblSlip itself, so a slip it finds becomes the current record in the
  // grid.
  if (TblSlip.IsEmpty()) return;
  LocateDialog dialog(TblSlip, company::SlipSearchFields(session_.Terms), this);
  dialog.setWindowTitle("Locate Time Entry");
  dialog.exec();
}

void TFrmSlipReview::inform(const std::string& text) {
  ui::ShowMessage(this, QMessageBox::Information, QApplication::applicationDisplayName(), ui::fromTable(text));
}

}  // namespace timeentry
