/*
 * Gives invoice tests a fixture on an empty company whose helpers append clients, activities,
 * projects, slips and earlier invoices through the catalogue's openers. A test adds its records
 * first, then calls pass1, which prepares fresh work tables, runs the generator from a given first
 * number and copies both work tables into plain rows. The tests then compare those rows and the
 * returned next number with what they expect; criteria() supplies a default run over December 2026
 * that a test can alter before pass1.
 */
#pragma once
// Test support of the invoice run: the company "Acme" (empty tables from the templates) and
// helpers that add its clients, activities, projects, slips and invoices, run pass 1 and read
// back what the work tables hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_rules.h"
#include "company/billing/invoice_work_tables.h"
#include "company/catalogue_testing.h"
#include "platform/data/field.h"

namespace company::billing {

// Turns a decimal literal into Currency for the records the helpers write and for the values tests
// expect.
inline data::Currency Money(const std::string& text) { return *data::Currency::Parse(text); }

// An invoice row of a work table or of a company table.
struct InvoiceRow {
  std::string client;
  // Read from a floating field and cast, so only whole invoice numbers survive.
  long number = 0;
  data::Currency total, unpaid, tax;
  data::TDateTime due = 0;
  std::string project;
};

// A line of the invoices: a slip, or a summary of several.
struct LineRow {
  std::string client, project, activity, description, taxable;
  long invoice = 0, slip = 0;
  data::Currency hours, total;
  data::TDateTime date = 0;
};

inline std::vector<InvoiceRow> ReadInvoices(qn::TQnTable& table) {
  std::vector<InvoiceRow> rows;
  // With no index named, rows come in the table's record order rather than a key order.
  table.SetIndexName("");
  for (table.First(); !table.Eof(); table.Next()) {
    const auto f = [&table](const char* name) -> data::Field& { return table.FieldByName(name); };
    std::string project = f("INV_PROJ").AsString();
    // Character fields come back padded with spaces; for an all-space value find_last_not_of gives
    // npos, npos + 1 wraps to 0 and the whole text is erased.
    project.erase(project.find_last_not_of(' ') + 1);
    std::string client = f("INV_CLIENT").AsString();
    client.erase(client.find_last_not_of(' ') + 1);
    // The braces follow InvoiceRow's member order: client, number, the three amounts, due date,
    // then project.
    rows.push_back({client, static_cast<long>(f("INV_NUMBER").AsFloat()), f("INV_OTOTAL").AsCurrency(),
                    f("INV_UTOTAL").AsCurrency(), f("INV_TAXAMT").AsCurrency(), f("INV_DUE").AsDateTime(), project});
  }
  return rows;
}

inline std::vector<LineRow> ReadLines(qn::TQnTable& table) {
  std::vector<LineRow> rows;
  table.SetIndexName("");
  // The same trailing-space trim, shared by every text field of a line.
  const auto trimmed = [&table](const char* name) {
    std::string s = table.FieldByName(name).AsString();
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  // The braces must follow LineRow's member order: the five texts, invoice and slip, hours and
  // total, then date.
  for (table.First(); !table.Eof(); table.Next())
    rows.push_back({trimmed("SL_CLIENT"), trimmed("SL_PROJECT"), trimmed("SL_ACT"), trimmed("SL_DESCCLN"),
                    trimmed("SL_TAXABLE"), static_cast<long>(table.FieldByName("SL_INVOICE").AsFloat()),
                    static_cast<long>(table.FieldByName("SL_NUMBER").AsFloat()),
                    table.FieldByName("SL_HOURS").AsCurrency(), table.FieldByName("SL_TOTAL").AsCurrency(),
                    table.FieldByName("SL_DATEBEG").AsDateTime()});
  return rows;
}

class InvoiceFixture : public CompanyFixture {
 protected:
  using Opener = bool (*)(const Session&, qn::TQnTable&);
  using Fill = std::function<void(data::DataSet&)>;

  // Appends one record through the catalogue.
  void add(Opener open, const Fill& fill) {
    // Each call opens its own table, appends and posts one record; an ASSERT failure returns from
    // add alone and the caller carries on.
    qn::TQnTable table("TblAdd");
    ASSERT_TRUE(open(session, table));
    table.Append();
    fill(table);
    table.Post();
  }
  // Defaults give an active client on Net 30 terms in cycle 1; name, address and contact are
  // derived from the ID.
  void client(const std::string& id, const std::string& terms = "Net 30", int cycle = 1, const std::string& active = "Y") {
    add(OpenClientTable, [&](data::DataSet& r) {
      r.FieldByName("NUMBER").SetAsString(id);
      r.FieldByName("NAME").SetAsString(id + " Ltd");
      r.FieldByName("SADD").SetAsString("1 Main St");
      r.FieldByName("SCITY").SetAsString("Springfield");
      r.FieldByName("SSTATE").SetAsString("IL");
      r.FieldByName("SZIP").SetAsString("62701");
      r.FieldByName("CONTACT").SetAsString("Pat " + id);
      r.FieldByName("TERMS").SetAsString(terms);
      r.FieldByName("CYCLE").SetAsInteger(cycle);
      r.FieldByName("ACTIVE").SetAsString(active);
    });
  }
  void activity(const std::string& code, const std::string& description, const std::string& taxRate = "0") {
    add(OpenActivityTable, [&](data::DataSet& r) {
      r.FieldByName("ACTIVITY").SetAsString(code);
      r.FieldByName("DESC").SetAsString(description);
      // Only a rate written exactly "0" marks the activity not taxable; "0.00" or any other text
      // marks it taxable.
      r.FieldByName("TAXABLE").SetAsString(taxRate == "0" ? "N" : "Y");
      r.FieldByName("TAXRATE").SetAsCurrency(Money(taxRate));
      r.FieldByName("ACTTYPE").SetAsInteger(1);
    });
  }
  void project(const std::string& code, const std::string& clientId, const std::string& description) {
    add(OpenProjectTable, [&](data::DataSet& r) {
      r.FieldByName("PJ_CODE").SetAsString(code);
      r.FieldByName("PJ_CLIENT").SetAsString(clientId);
      r.FieldByName("PJ_DESC").SetAsString(description);
    });
  }
  void slip(long number, const std::string& clientId, const std::string& projectCode, const std::string& activityCode,
            data::TDateTime date, const std::string& total, int slipStatus = 2, const std::string& hours = "1",
            bool taxable = false, const std::string& note = "") {
    // Every slip gets employee 101, rate 100 and SL_INVOICE -1, and its status defaults to 2.
    add(OpenSlipTable, [&](data::DataSet& r) {
      r.FieldByName("SL_NUMBER").SetAsFloat(static_cast<double>(number));
      r.FieldByName("SL_CLIENT").SetAsString(clientId);
      r.FieldByName("SL_PROJECT").SetAsString(projectCode);
      r.FieldByName("SL_ACT").SetAsString(activityCode);
      r.FieldByName("SL_EMPLOY").SetAsString("101");
      r.FieldByName("SL_DATEBEG").SetAsDateTime(date);
      r.FieldByName("SL_HOURS").SetAsCurrency(Money(hours));
      r.FieldByName("SL_RATE").SetAsCurrency(Money("100"));
      // SL_TOTAL takes the given total as it stands; it is not derived from the hours and the 100
      // rate, so a test can choose any total.
      r.FieldByName("SL_TOTAL").SetAsCurrency(Money(total));
      r.FieldByName("SL_TAXABLE").SetAsString(taxable ? "Y" : "N");
      r.FieldByName("SL_STATUS").SetAsInteger(slipStatus);
      r.FieldByName("SL_INVOICE").SetAsFloat(-1);
      // A description is written only for a non-empty note; other slips keep whatever the template
      // gives the field.
      if (!note.empty()) r.FieldByName("SL_DESCCLN").SetAsString(note);
    });
  }
  void invoice(const std::string& clientId, long number, const std::string& unpaid) {
    add(OpenInvoiceTable, [&](data::DataSet& r) {
      r.FieldByName("INV_CLIENT").SetAsString(clientId);
      r.FieldByName("INV_NUMBER").SetAsFloat(static_cast<double>(number));
      // An added invoice starts fully unpaid: its original and unpaid totals hold the same amount.
      r.FieldByName("INV_OTOTAL").SetAsCurrency(Money(unpaid));
      r.FieldByName("INV_UTOTAL").SetAsCurrency(Money(unpaid));
    });
  }

  // Criteria over every client and the dates of December 2026, run on the 13th.
  InvoiceCriteria criteria() const {
    InvoiceCriteria c;
    // Client IDs are compared without case, so an ID sorting before "A", such as one beginning
    // with a digit, falls outside this range.
    c.beginClient = "A";
    c.endClient = "ZZZ";
    c.today = today;
    c.beginDate = data::EncodeDate(2026, 12, 1);
    c.endDate = data::EncodeDate(2026, 12, 31);
    return c;
  }
  // Pass 1 from invoice `first` into fresh work tables; what they hold is read into the fields.
  void pass1(const InvoiceCriteria& c, long first = 100) {
    // Assigning destroys the previous tables, whose destructor closes and deletes their files,
    // before Prepare below makes them again.
    work = std::make_unique<InvoiceWorkTables>(session);
    ASSERT_EQ(work->Prepare(), InvoiceWorkTables::Outcome::Ready) << work->error();
    generator = std::make_unique<InvoiceGenerator>(session);
    ASSERT_TRUE(generator->OpenTables());
    // next takes what the generator's pass 1 returns, the number after the last invoice it gave.
    next = generator->Pass1(c, first, *work);
    // The rows are read once here; a test that changes the work tables afterwards must read them
    // again.
    invoices = ReadInvoices(work->invoices());
    lines = ReadLines(work->slips());
  }

  // A fixed today, also used by criteria(), keeps due dates and date ranges fixed numbers.
  const data::TDateTime today = data::EncodeDate(2026, 12, 13);
  const data::TDateTime dec1 = data::EncodeDate(2026, 12, 1), dec31 = data::EncodeDate(2026, 12, 31);
  std::unique_ptr<InvoiceWorkTables> work;
  std::unique_ptr<InvoiceGenerator> generator;
  long next = 0;
  std::vector<InvoiceRow> invoices;
  std::vector<LineRow> lines;
};

}  // namespace company::billing
