/*
 * Checks that the invoice form, fed by TDMPrintInvoices from reprint work tables, prints the lines
 * of the high-numbered invoice and not those of invoice 1 kept in the same lines table. The
 * fixture copies the archived header of kHigh and the archived lines of both kHigh and invoice 1
 * into the work tables, tagging kHigh's lines with a known description. The test then runs the
 * configured invoice form to a document and searches its text. A NumberMismatch from the run is
 * caught so its message can be shown, but the test still requires that none was thrown.
 */
#include "billing/invoice_data_module.h"

#include <gtest/gtest.h>

#include <string>

#include "company/billing/high_invoice_numbers_testing.h"
#include "company/billing/invoice_reprint.h"
#include "company/form_files.h"
#include "company/number_search.h"
#include "company/settings.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/forms/shipped_forms.h"

namespace billing {
namespace {

namespace cb = company::billing;

// The invoice form prints the lines of its own invoice, found by number, and never those
// of invoice 1 that lie beside them in the same table.
class InvoiceFormDetailTest : public cb::HighInvoiceNumbersFixture {
 protected:
  // The work tables of a reprint holding invoice 100000 and the archived lines of both
  // invoices; its own lines say so.
  void fillWork(cb::InvoiceWorkTables& work) {
    qn::TQnTable headers("TblArchiveH"), lines("TblArchiveD");
    ASSERT_TRUE(company::OpenArchiveHTable(session, headers));
    ASSERT_TRUE(company::OpenArchiveDTable(session, lines));
    // Appends a copy of the current record of `from` to `to`. FindField is used so that a table
    // without SL_INVOICE simply gets a plain copy, while lines of kHigh get kHighLine as their
    // description.
    const auto copy = [](qn::TQnTable& from, qn::TQnTable& to) {
      to.Append();
      ASSERT_TRUE(company::CopyRecord(from, to));
      if (const data::Field* line = to.FindField("SL_INVOICE"); line && line->AsFloat() == kHigh)
        to.FieldByName("SL_DESCCLN").SetAsString(kHighLine);
      to.Post();
    };
    for (headers.First(); !headers.Eof(); headers.Next())
      if (headers.FieldByName("INV_NUMBER").AsFloat() == kHigh) copy(headers, work.invoices());
    // Lines of invoice 1 are copied too, so the form must pick its lines by invoice number; lines
    // of any other invoice are left out.
    for (lines.First(); !lines.Eof(); lines.Next())
      if (const double invoice = lines.FieldByName("SL_INVOICE").AsFloat(); invoice == kHigh || invoice == 1)
        copy(lines, work.slips());
  }
  static constexpr const char* kHighLine = "A line of the high invoice";
};

TEST_F(InvoiceFormDetailTest, TheDetailOfInvoice100000IsItsOwnLines) {
  report::forms::WriteShippedForms(session.InstalledFolder);
  const std::unique_ptr<cb::InvoiceWorkTables> work = cb::ReprintTables(session);
  ASSERT_TRUE(work);
  ASSERT_EQ(work->Prepare(), cb::InvoiceWorkTables::Outcome::Ready);
  fillWork(*work);
  const std::string formName = company::Read(company::ConfigFile(session), company::cfg_keys::InvoiceFormName);
  const std::filesystem::path file =
      company::FormFiles(company::FormFamily::Invoice, session.InstalledFolder).fileFor(formName).path;
  TDMPrintInvoices module(session, work->invoices(), work->slips());
  ASSERT_TRUE(module.OpenTables());
  report::forms::FormRunner runner(report::forms::ReadFormFile(file), file);
  module.AddTo(runner);
  std::string text, refusal;
  try {
    const std::optional<report::Document> document = runner.RunToDocument();
    ASSERT_TRUE(document);
    for (const report::Page& page : document->pages)
      for (const report::Item& item : page.items)
        if (const auto* written = std::get_if<report::TextItem>(&item)) text += written->text + "\n";
  } catch (const company::NumberMismatch& mismatch) {
    refusal = mismatch.what();
  }
  const bool printed = text.find(kHighLine) != std::string::npos;
  EXPECT_EQ(text.find("Work of invoice one"), std::string::npos) << text;
  // Passes when the text printed or the run refused with a message naming 100000, so a failure
  // shows which of the two happened; the next two checks then demand a print with no refusal.
  EXPECT_TRUE(printed || refusal.find("100000") != std::string::npos) << refusal << text;
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(printed) << text;
}

}  // namespace
}  // namespace billing
