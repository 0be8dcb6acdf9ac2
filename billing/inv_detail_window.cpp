/*
 * A read-only dialog for one invoice: labels from the invoice record, a grid of its slips and a
 * grid of its payment lines. Each payment line gets six calculated fields copied from its payment
 * header. The constructor opens the headers first, adds the calculated fields to the payment
 * lines, opens slips and lines, ranges both on the invoice number and binds the grids. A failed
 * open sets openFailed_ and returns before the grids are bound. The destructor detaches the grids
 * before the tables are destroyed.
 */
#include "billing/inv_detail_window.h"

#include <QPushButton>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "platform/data/number_format.h"
#include "ui/db_grid.h"
#include "ui/table_text.h"
#include "ui_inv_detail_window.h"

namespace billing {
namespace {

QString Money(data::Currency amount) { return ui::fromTable(company::Trim(data::FormatMoney(amount))); }

QString DateText(data::TDateTime date) {
  return ui::fromTable(company::YyyymmddToDateText(company::DateToYyyymmdd(date)));
}

// Every grid column is read-only; `checkBox` draws the field as a check box, as for Taxable.
ui::GridColumn Column(const char* field, const QString& title, bool checkBox = false) {
  ui::GridColumn c;
  c.field = field;
  c.title = title;
  c.readOnly = true;
  c.checkBox = checkBox;
  return c;
}

// The payment header's values shown beside each payment line. A looked-up text holds as
// much as the header's field and is fitted to its usual length (`chars`), not to that size,
// so that every column of the window is in sight at its first size.
struct LookedUp {
  const char* name;
  const char* field;
  data::FieldType type;
  const char* title;
  int chars;
};
// The grid uses these entries by index, so the order here decides the payment grid's column order.
// Date and amount entries have 0 for `chars`.
constexpr LookedUp kLookedUp[] = {
    {"PmtCheckNumber", "PMT_CHECK", data::FieldType::String, "Check No.", 10},
    {"PmtDate", "PMT_DATE", data::FieldType::Date, "Payment Date", 0},
    {"PmtDesc", "PMT_DESC", data::FieldType::String, "Description", 20},
    {"TotalCheckAmount", "PMT_AMOUNT", data::FieldType::Float, "Check Amount", 0},
    {"Adjustments", "PMT_ADJ", data::FieldType::Float, "Adjustments", 0},
    {"PaymentFromFunds", "PMT_FUND", data::FieldType::Float, "Funds Payment", 0}};

ui::GridColumn LookedUpColumn(const LookedUp& l) {
  ui::GridColumn c = Column(l.name, l.title);
  c.chars = l.chars;
  return c;
}

}  // namespace

TFrmInvDetail::TFrmInvDetail(const company::Session& session, data::DataSet& invoice, QWidget* parent)
    : QDialog(parent),
      form_(std::make_unique<Ui::TFrmInvDetail>()),
      tblSlip_(std::make_unique<qn::TQnTable>("TblSlip")),
      tblPayments_(std::make_unique<qn::TQnTable>("TblPayments")),
      tblPaymentH_(std::make_unique<qn::TQnTable>("TblPaymentH")) {
  form_->setupUi(this);
  setObjectName("FrmInvDetail");
  connect(form_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);

  const data::Currency total = invoice.FieldByName("INV_OTOTAL").AsCurrency();
  const long number = invoice.FieldByName("INV_NUMBER").AsInteger();
  form_->LblInvoiceNumber->setText(QString::number(number));
  form_->LblTax->setText(Money(invoice.FieldByName("INV_TAXAMT").AsCurrency()));
  form_->LblInvDate->setText(DateText(invoice.FieldByName("INV_DATE").AsDateTime()));
  form_->LblDueDate->setText(DateText(invoice.FieldByName("INV_DUE").AsDateTime()));
  form_->LblInvTotal->setText(Money(total));
  // Payments are the original total minus the amount still unpaid: 500.00 with 120.00 outstanding
  // shows 380.00.
  form_->LblPmtTotal->setText(Money(total - invoice.FieldByName("INV_UTOTAL").AsCurrency()));

  // Runs for each payment line read and copies each header value with the accessor matching its
  // type.
  tblPayments_->OnCalcFields = [this](data::DataSet& line) {
    qn::TQnTable& headers = *tblPaymentH_;
    bool found = false;
    try {
      // The header is found by the line's UNIQUE value in the PMT_UNIQUE index set below; a
      // mismatch leaves `found` false.
      found = company::FindNumber(headers, "PMT_UNIQUE", line.FieldByName("UNIQUE").AsInteger(), "payment");
    } catch (const company::NumberMismatch&) {
      // Another payment's check and date are never shown as this line's: it stays blank.
    }
    for (const LookedUp& l : kLookedUp) {
      data::Field& f = line.FieldByName(l.name);
      // Without a header, all six looked-up fields are cleared.
      if (!found)
        f.Clear();
      else if (l.type == data::FieldType::Date)
        f.SetAsDateTime(headers.FieldByName(l.field).AsDateTime());
      else if (l.type == data::FieldType::Float)
        f.SetAsCurrency(headers.FieldByName(l.field).AsCurrency());
      else
        f.SetAsString(headers.FieldByName(l.field).AsString());
    }
  };
  for (qn::TQnTable* t : {tblSlip_.get(), tblPayments_.get(), tblPaymentH_.get()}) t->HideDeletedRecs = true;
  // The lines look their header up as soon as they are read: the headers come first.
  if (!company::OpenPaymentHTable(session, *tblPaymentH_)) {
    openFailed_ = true;
    return;
  }
  tblPaymentH_->SetIndexName("PMT_UNIQUE");
  for (const LookedUp& l : kLookedUp) {
    // Text fields take the header field's size so that any value fits; dates and amounts pass 0.
    const int size = l.type == data::FieldType::String ? tblPaymentH_->FieldByName(l.field).Size() : 0;
    data::Field& f = tblPayments_->AddField(data::MakeField(l.type, l.name, size));
    // The fields are added before the lines' table is opened below and hold only computed values.
    // The amount entries are marked as money.
    f.SetKind(data::FieldKind::Calculated);
    f.Money = l.type == data::FieldType::Float;
  }
  if (!company::OpenSlipTable(session, *tblSlip_) || !company::OpenPaymentDTable(session, *tblPayments_)) {
    openFailed_ = true;
    return;
  }
  // Both ends of each range are the same key, so only rows for this invoice's number are shown.
  const std::string key = company::IntText(number);
  tblSlip_->SetIndexName("SL_INVOICE");
  tblSlip_->SetRange(tblSlip_->KeyOf({{"SL_INVOICE", key}}), tblSlip_->KeyOf({{"SL_INVOICE", key}}));
  tblPayments_->SetIndexName("INVNUM");
  tblPayments_->SetRange(tblPayments_->KeyOf({{"INVNUM", key}}), tblPayments_->KeyOf({{"INVNUM", key}}));
  // Hours show thousands separators and two decimals.
  tblSlip_->FieldByName("SL_HOURS").DisplayFormat = ",0.00";
  tblSlip_->FieldByName("SL_TOTAL").Money = true;
  tblPayments_->FieldByName("AMTPOSTED").Money = true;

  const company::Terminology& t = session.Terms;
  form_->GridSlips->setDataSet(tblSlip_.get());
  // The Activity, Timekeeper and Project titles come from the session's terminology.
  form_->GridSlips->setColumns({Column("SL_NUMBER", "Slip No."), Column("SL_ACT", ui::fromTable(t.TermActivity)),
                                Column("SL_DATEBEG", "Date"), Column("SL_EMPLOY", ui::fromTable(t.TermTimekeeper)),
                                Column("SL_HOURS", "Hours"), Column("SL_TOTAL", "Amount"),
                                Column("SL_PROJECT", ui::fromTable(t.TermProject)),
                                Column("SL_TAXABLE", "Taxable", true)});
  form_->GridPayments->setDataSet(tblPayments_.get());
  // Amount Applied comes from the line itself and sits between the header's description and check
  // amount.
  form_->GridPayments->setColumns({LookedUpColumn(kLookedUp[0]), LookedUpColumn(kLookedUp[1]),
                                   LookedUpColumn(kLookedUp[2]), Column("AMTPOSTED", "Amount Applied"),
                                   LookedUpColumn(kLookedUp[3]), LookedUpColumn(kLookedUp[4]),
                                   LookedUpColumn(kLookedUp[5])});
}

// The tables are members declared after form_, so they are destroyed before it; detaching here
// keeps the grids from holding them while they go.
TFrmInvDetail::~TFrmInvDetail() {
  form_->GridSlips->setDataSet(nullptr);
  form_->GridPayments->setDataSet(nullptr);
}

}  // namespace billing
