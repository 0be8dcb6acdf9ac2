/*
 * Edits the company's setup record through bound edits, and the next slip and invoice numbers
 * through two plain text boxes. The constructor builds the form, wires Ok and Cancel, and calls
 * FormCreate, which opens the setup table, binds each edit to its field and fills the number boxes
 * from the track table. Ok posts pending setup edits, copies the trimmed company name into the
 * session, then hands the typed numbers to StoreCounters, whose message reports any number it kept
 * back. Cancel drops pending edits.
 */
#include "shell/company_pref_dialog.h"

#include <QRegularExpressionValidator>

#include "company/catalogue.h"
#include "company/counters.h"
#include "company/helpers.h"
#include "company/session.h"
#include "engine/storage/runtime.h"
#include "shell/dialog_tables.h"
#include "shell/message_boxes.h"
#include "ui_company_pref_dialog.h"

namespace shell {

TFrmCompanyPref::TFrmCompanyPref(ui::WindowHost& host, QWidget* parent)
    : TableDialog("FrmCompanySetup", "TblSetup", host.session(), false, parent),
      form_(std::make_unique<Ui::TFrmCompanyPref>()),
      host_(host) {
  form_->setupUi(this);
  connect(form_->BtnOk, &QPushButton::clicked, this, &TFrmCompanyPref::BtnOkClick);
  connect(form_->BtnCancel, &QPushButton::clicked, this, &TFrmCompanyPref::BtnCancelClick);
  FormCreate();
}

TFrmCompanyPref::~TFrmCompanyPref() = default;

void TFrmCompanyPref::FormCreate() {
  const company::Session& session = host_.session();
  // Selects the first setup record; the display format shows the tax rate with two decimals and a
  // percent sign.
  if (OpenDialogTable(this, company::OpenSetupTable, session, table_)) {
    table_.First();
    table_.FieldByName("DEFTAXRATE").DisplayFormat = "#0.00%";
  }
  const std::pair<ui::DbEdit*, const char*> edits[] = {
      {form_->DBCompName, "COMPNAME"},  {form_->DBAddress1, "COMPADD1"}, {form_->DBAddress2, "COMPADD2"},
      {form_->DBCity, "COMPCITY"},      {form_->DBState, "COMPST"},      {form_->DBZip, "COMPZIP"},
      {form_->DBPhone, "COMPPH"},       {form_->DBFax, "COMPFAX"},       {form_->DBTaxRate, "DEFTAXRATE"},
      {form_->DBGLAR, "GLAR"},          {form_->DBGLCash, "GLCASH"},     {form_->DBGLPrepay, "GLPREPAY"},
      {form_->DBGLSalesTax, "GLSALESTAX"}, {form_->DBGLAdjust, "GLADJUST"}};
  for (const auto& [edit, field] : edits) edit->bind(&table_, field);
  // The accounting type is stored as "1" or "2" and shown by name.
  form_->DBAcctType->setItems({{"Cash Basis", "1"}, {"Accrual Basis", "2"}});
  form_->DBAcctType->bind(&table_, "ACCTGTYPE");

  // The numbers as stored now; what counts at Ok is what is stored then.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,8}"), this);
  // The validator accepts 0 to 8 digits, so "25x" ends as "25" while an empty box is still
  // possible; emptiness is caught at Ok by ParseCounter.
  form_->DBSlipNo->setValidator(digits);
  form_->DBInvoiceNo->setValidator(digits);
  // This track table is opened only for the read and closed with the local object; storeCounters
  // opens it again, so the comparison uses what is stored at Ok.
  qn::TQnTable track("TblTrack");
  if (OpenDialogTable(this, company::OpenTrackTable, session, track)) {
    const company::Counters counters = company::ReadCounters(track);
    form_->DBSlipNo->setText(QString::number(counters.nextSlip));
    form_->DBInvoiceNo->setText(QString::number(counters.nextInvoice));
  }
}

void TFrmCompanyPref::BtnOkClick() {
  // A failed post leaves the dialog open and stores no numbers.
  if (!PostPending(this, table_)) return;
  // The name is copied only when a setup record is current, trimmed of surrounding spaces.
  if (table_.Active() && !table_.Eof())
    host_.session().CurrentCompanyName = company::Trim(table_.FieldByName("COMPNAME").AsString());
  // Counter problems are reported in boxes but never keep the dialog open: accept follows in every
  // case.
  storeCounters();
  accept();
}

void TFrmCompanyPref::storeCounters() {
  const std::string slipText = form_->DBSlipNo->text().toStdString();
  const std::string invoiceText = form_->DBInvoiceNo->text().toStdString();
  const std::optional<long> slip = company::ParseCounter(slipText);
  const std::optional<long> invoice = company::ParseCounter(invoiceText);
  // When either number fails to parse, the message quotes the text that failed, the slip's when
  // both did, and nothing is stored.
  if (!slip || !invoice) return Information(this, company::NotACounter(slip ? invoiceText : slipText));
  qn::TQnTable track("TblTrack");
  if (!OpenDialogTable(this, company::OpenTrackTable, host_.session(), track)) return;
  try {
    // A non-empty message tells which numbers were not raised, for example a typed 3 below a
    // stored 25.
    const std::string message = company::StoreCounters(track, {*slip, *invoice});
    if (!message.empty()) Information(this, message);
  } catch (const std::exception& error) {
    // After a caught storage failure the error code is cleared, then the exception's text is
    // shown.
    qn::ErrorCode = 0;
    Warning(this, error.what());
  }
}

void TFrmCompanyPref::BtnCancelClick() {
  // Pending setup edits are dropped before the dialog closes.
  CancelPending(table_);
  reject();
}

}  // namespace shell
