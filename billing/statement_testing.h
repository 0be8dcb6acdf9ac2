#pragma once
// Test support of statements and letters: the sample company with the shipped forms, aged
// on a fixed day, and one client of our own whose statement is known to the cent.
#include <gtest/gtest.h>

#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "report/forms/shipped_forms.h"
#include "ui/window_host.h"
#include "ui/window_host_testing.h"

namespace billing {

using TestHost = ui_testing::RecordingHost;

class StatementFixture : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    sample.slips = 150;  // invoices over the year, some paid
    SampleCompanyFixture::SetUp();
    report::forms::WriteShippedForms(session.InstalledFolder);
    qn::TQnTable clients{"Clients"}, invoices{"Invoices"};
    ASSERT_TRUE(company::OpenClientTable(session, clients));
    ASSERT_TRUE(company::OpenInvoiceTable(session, invoices));
    clients.Append();
    for (const auto& [field, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NUMBER", "ZZSTATE"}, {"NAME", "Zeta Statement Co"}, {"SADD", "9 Test Road"}, {"SADD2", "Floor 2"},
             {"SCITY", "Peoria"}, {"SSTATE", "IL"}, {"SZIP", "61602"}, {"CONTACT", "Zed Zee"}, {"ACTIVE", "Y"}})
      clients.FieldByName(field).SetAsString(value);
    clients.FieldByName("CYCLE").SetAsInteger(1);
    clients.Post();
    // Due 10, 45, 75 and 120 days before the run, and one paid.
    const struct {
      int number, daysPastDue;
      const char *total, *unpaid;
    } own[] = {{9001, 10, "100.00", "100.00"},
               {9002, 45, "250.00", "200.00"},
               {9003, 75, "300.00", "300.00"},
               {9004, 120, "400.00", "400.00"},
               {9005, 50, "80.00", "0.00"}};
    for (const auto& i : own) {
      invoices.Append();
      invoices.FieldByName("INV_CLIENT").SetAsString("ZZSTATE");
      invoices.FieldByName("INV_NUMBER").SetAsInteger(i.number);
      invoices.FieldByName("INV_DATE").SetAsDateTime(today - i.daysPastDue - 30);
      invoices.FieldByName("INV_DUE").SetAsDateTime(today - i.daysPastDue);
      invoices.FieldByName("INV_OTOTAL").SetAsCurrency(*data::Currency::Parse(i.total));
      invoices.FieldByName("INV_UTOTAL").SetAsCurrency(*data::Currency::Parse(i.unpaid));
      invoices.Post();
    }
  }

  // The sample's invoices of the year spread over the four columns on this day.
  const data::TDateTime today = data::EncodeDate(2025, 12, 15);
  TestHost host{session};
};

}  // namespace billing
