/*
 * Seeds receivables test data on top of the sample company. SetUp opens the client table under its
 * NUMBER index and appends client PAYCO. Each helper call then appends one invoice or one slip
 * through a table it opens itself. The clients table stays open for the whole test, so goToClient
 * can seek any client added before it.
 */
#pragma once
// Test support of receivables: a client of the small sample company with invoices, slips and
// projects of its own, written through the catalogue's tables.
#include <gtest/gtest.h>

#include <string>

#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

// The parse result is dereferenced directly, so every text passed in must be a valid amount, such
// as "125.50".
inline data::Currency Money(const char* text) { return *data::Currency::Parse(text); }

class ReceivablesFixture : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    addClient("PAYCO", 0);
  }

  // Appends and posts in one call, deriving the name from the ID: addClient("ACME", 0) gives "ACME
  // Partners" with a zero fund balance.
  void addClient(const std::string& id, double fundBalance) {
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString(id);
    clients.FieldByName("NAME").SetAsString(id + " Partners");
    clients.FieldByName("FUNDBAL").SetAsFloat(fundBalance);
    clients.Post();
  }
  // Stands `clients` on client `id`.
  void goToClient(const std::string& id) { ASSERT_TRUE(clients.FindKey(clients.KeyOf({{"NUMBER", id}}))) << id; }

  // The one date is both the invoice date and the due date. `original` and `unpaid` fill the
  // starting and still-open totals. A failed open ends only this helper, because gtest's ASSERT
  // returns from the void function.
  void addInvoice(const std::string& client, long number, const char* original, const char* unpaid,
                  data::TDateTime due = 0) {
    qn::TQnTable invoices("TblInvoiceSeed");
    ASSERT_TRUE(OpenInvoiceTable(session, invoices));
    invoices.Append();
    invoices.FieldByName("INV_CLIENT").SetAsString(client);
    invoices.FieldByName("INV_NUMBER").SetAsInteger(number);
    invoices.FieldByName("INV_DATE").SetAsDateTime(due);
    invoices.FieldByName("INV_DUE").SetAsDateTime(due);
    invoices.FieldByName("INV_OTOTAL").SetAsCurrency(Money(original));
    invoices.FieldByName("INV_UTOTAL").SetAsCurrency(Money(unpaid));
    invoices.Post();
  }

  struct Slip {
    long number;
    std::string client, project;
    int status;
    long invoice;
    data::TDateTime date;
    const char* hours;
    const char* total;
    const char* expense;
  };
  void addSlip(const Slip& s) {
    qn::TQnTable slips("TblSlipSeed");
    ASSERT_TRUE(OpenSlipTable(session, slips));
    slips.Append();
    slips.FieldByName("SL_NUMBER").SetAsInteger(s.number);
    slips.FieldByName("SL_CLIENT").SetAsString(s.client);
    slips.FieldByName("SL_PROJECT").SetAsString(s.project);
    slips.FieldByName("SL_STATUS").SetAsInteger(s.status);
    slips.FieldByName("SL_INVOICE").SetAsInteger(s.invoice);
    slips.FieldByName("SL_DATEBEG").SetAsDateTime(s.date);
    slips.FieldByName("SL_HOURS").SetAsCurrency(Money(s.hours));
    slips.FieldByName("SL_TOTAL").SetAsCurrency(Money(s.total));
    slips.FieldByName("SL_EXPAMT").SetAsCurrency(Money(s.expense));
    slips.Post();
  }

  qn::TQnTable clients{"TblClient"};
};

}  // namespace company::billing
