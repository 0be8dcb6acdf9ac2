// The catalogue and the options dialog: nodes in the company's words, the node a command
// opens on, the option groups each report shows, and the date presets with the subtitle.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "company/reports/report_catalogue.h"
#include "company/sample_company_testing.h"
#include "reports/report_options_dialog.h"
#include "reports/reports_window.h"
#include "ui/window_host.h"
#include "ui/window_host_testing.h"

namespace reports {
namespace {

using Host = ui_testing::RecordingHost;

// Replaces the client, activity, project and timekeeper words, so a test can see which terminology
// reached the window.
const company::Terminology kCustomer{"Customer", "Customers", "Task", "Tasks", "Matter", "Matters", "Lawyer", "Lawyers"};

class ReportsWindowTest : public company::SampleCompanyFixture {
 protected:
  // ReportNode must be set before construction and show, because the first showEvent reads it and
  // clears it.
  std::unique_ptr<TFrmReports> catalogue(int node) {
    session.ReportNode = node;
    auto window = std::make_unique<TFrmReports>(host);
    window->show();
    return window;
  }
  // Empty when nothing is selected, which matches the expectation for a node that does not exist.
  QString selected(const TFrmReports& w) const {
    const auto items = w.TreeView1->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
  }
  // The window and the test share one session, so the test sees ReportNode and Terms as the window
  // leaves them.
  Host host{session};
};

TEST_F(ReportsWindowTest, OpensOnTheCommandsReportInTheCompanysWords) {
  struct Case {
    company::Terminology terms;
    int node;
    QString selected;  // empty: nothing selected
    bool selectable;
  };
  // Kept before the loop changes session.Terms, so the default cases can restore it.
  const company::Terminology defaults = session.Terms;
  // Node 0 hands over nothing and opens on the first report; 8 and 17 are group headings, selected
  // but not runnable; 23 lies past the catalogue, so node() returns nullptr and nothing is
  // selected.
  const Case cases[] = {
      {defaults, 0, "Slip Listing by Client", true},  // the toolbar hands over nothing
      {kCustomer, 0, "Slip Listing by Customer", true},
      {defaults, 10, "Aged Receivables Report - Summary", true},
      {kCustomer, 13, "Customer Listing", true},
      {kCustomer, 20, "Lawyer Listing", true},
      {kCustomer, 16, "Matter Budget to Actual", true},
      {defaults, 8, "Client Analysis Reports", false},  // a group node cannot be run
      {kCustomer, 17, "Miscellaneous Reports", false},
      {defaults, 23, "", false},  // no such node
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    // Set before the window is built, because the node texts come from the terms at construction.
    session.Terms = c.terms;
    const auto window = catalogue(c.node);
    EXPECT_EQ(window->windowTitle(), "Print Reports");
    EXPECT_EQ(selected(*window), c.selected);
    EXPECT_EQ(window->BtnSelect->isEnabled(), c.selectable);
    // showEvent clears ReportNode even when the wanted node does not exist.
    EXPECT_EQ(session.ReportNode, 0) << "the command's node is taken once";
    // Node 19 follows the activity word: Task Totals under kCustomer, Activity Totals with the
    // defaults.
    EXPECT_EQ(window->node(19)->text(0), c.terms.TermActivity == "Task" ? "Task Totals" : "Activity Totals");
    // Node 22 must still hang under group 17, so the builder carries the current group from node
    // 17 through to node 22.
    EXPECT_TRUE(window->node(22)->parent() == window->node(17)) << "reports sit under their group";
  }
}

// A user picks with the mouse: a click selects the report and enables Select, a double
// click opens its options; a click on a group leaves nothing to run.
TEST_F(ReportsWindowTest, MouseClicksSelectAndOpenAReport) {
  const auto window = catalogue(0);
  QStringList opened;
  // Records the dialog titles instead of calling exec(), so the test never blocks; each Select
  // that opens a dialog adds one title.
  window->runOptions = [&](TFrmRptOptions& o) { opened << o.windowTitle(); };
  QWidget* viewport = window->TreeView1->viewport();
  const auto centre = [&](int node) {
    window->TreeView1->scrollToItem(window->node(node));  // as the user scrolls to it
    return window->TreeView1->visualItemRect(window->node(node)).center();
  };

  // Node 8 is a group: the click makes it current and selected, and TreeView1Change turns Select
  // off.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(8));
  EXPECT_FALSE(window->BtnSelect->isEnabled()) << "a group node";
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(12));
  EXPECT_EQ(selected(*window), "Payment Report");
  EXPECT_TRUE(window->BtnSelect->isEnabled());
  // Opens the payment report's options, the first title expected below.
  window->BtnSelect->click();
  // A double click: a click, then the second press that the system reports as a double click.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(15));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, centre(15));
  // Only two titles: the click on group 8 opened nothing.
  EXPECT_EQ(opened.join(", "), "Payment Report Options, Project Listing Options");
}

TEST_F(ReportsWindowTest, SelectShowsTheReportsOptionGroups) {
  // One bit per option group, in the order of the groups array below; 255 means all eight are
  // shown.
  enum : unsigned { C = 1, Y = 2, A = 4, P = 8, T = 16, D = 32, S = 64, U = 128 };
  struct Case {
    int node;
    unsigned groups;
  };
  // Node 21 shows no group at all; its status label is shown in their place.
  const Case cases[] = {
      {13, C | Y | U},         {18, A | U},   {20, T | U},         {15, P | U},
      {9, C | Y | U},          {10, C | Y | U}, {1, 255},          {5, 255},
      {2, A | P | T | D | S | U}, {7, A | P | T | D | S | U},      {19, A | P | T | D | S | U},
      {22, D | U},             {11, C | Y | D | U}, {12, C | Y | D | U}, {21, 0}, {3, 255}, {16, 255},
  };
  // Each case runs under both terminologies, because the group titles and the inactives tooltip
  // are built from the terms.
  for (const company::Terminology& terms : {session.Terms, kCustomer}) {
    session.Terms = terms;
    for (const Case& c : cases) {
      SCOPED_TRACE(terms.TermClient + " " + std::to_string(c.node));
      const auto window = catalogue(c.node);
      // ~0u survives when runOptions never runs, so a disabled Select or a dialog that did not
      // open fails the comparison.
      unsigned shown = ~0u;
      window->runOptions = [&](TFrmRptOptions& o) {
        EXPECT_EQ(o.windowTitle(), window->node(c.node)->text(0) + " Options");
        const QGroupBox* groups[] = {o.GrpBxClient,     o.GrpBxCycle, o.GrpBxActivity, o.GrpBxProject,
                                     o.GrpBxTimekeeper, o.GrpBxDate,  o.GrpBxSlips,    o.GrpBxSubtitle};
        shown = 0;
        // Example: node 18 shows only the activity and subtitle groups, so shown is 4 | 128 = 132.
        for (unsigned i = 0; i < 8; ++i)
          if (!groups[i]->isHidden()) shown |= 1u << i;
        // The status label is shown exactly when no option group is.
        EXPECT_EQ(o.LblStatus->isHidden(), c.groups != 0);
        EXPECT_EQ(o.GrpBxClient->title(), QString::fromStdString(terms.TermClient) + " Range:");
        EXPECT_EQ(o.GrpBxCycle->title(), QString::fromStdString(terms.TermClient) + " Cycle:");
        EXPECT_EQ(o.GrpBxTimekeeper->title(), QString::fromStdString(terms.TermTimekeeper) + " Range:");
        EXPECT_EQ(o.CkBxInactives->toolTip(), "Check to include inactive " + QString::fromStdString(terms.TermClients));
      };
      window->BtnSelect->click();
      EXPECT_EQ(shown, c.groups);
    }
  }
}

TEST_F(ReportsWindowTest, OptionsStartWithEveryCodeAndAgedReportsWithTheirSubtitle) {
  TFrmRptOptions options(session, "Slip Listing by Client");
  ASSERT_TRUE(options.opened());
  // The date only anchors the All preset, whose range runs from 3650 days before it to 3650 days
  // after it.
  const company::reports::ReportOptions o = options.CurrentOptions(data::EncodeDate(2026, 12, 13));
  EXPECT_FALSE(o.ClientFrom.empty());
  EXPECT_FALSE(o.ClientTo.empty());
  EXPECT_LE(o.ClientFrom, o.ClientTo);
  EXPECT_FALSE(o.StaffFrom.empty());
  // Cycles 1 to 10 by default, the same range the PDF tests use to choose the selected clients.
  EXPECT_EQ(o.CycleFrom, 1);
  EXPECT_EQ(o.CycleTo, 10);
  EXPECT_FALSE(o.IncludeInactives);
  EXPECT_TRUE(o.IncludeUnassigned && o.IncludeBillable && o.IncludeExpense);
  EXPECT_EQ(o.IncludeStatus, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(options.CmBxDateRange->currentText(), "All");
  EXPECT_EQ(o.StartDate, data::EncodeDate(2026, 12, 13) - 3650);
  EXPECT_EQ(o.EndDate, data::EncodeDate(2026, 12, 13) + 3650);

  TFrmRptOptions aged(session, "Aged Receivables Report - Detailed");
  EXPECT_TRUE(aged.EdSubtitle->text().startsWith("Aging as of "));
  // Its few options leave a narrow dialog; its caption, the report's name, still shows whole.
  QFont bold = aged.font();
  bold.setBold(true);
  // The narrow dialog must still be more than 100 pixels wider than its bold caption.
  EXPECT_GT(aged.width(), QFontMetrics(bold).horizontalAdvance("Aged Receivables Report - Detailed Options") + 100);
}

TEST_F(ReportsWindowTest, PresetsFillThePickersAndTheSubtitleUnlessTheUserTypedOne) {
  // The date style these texts are written in.
  struct DateStyle {
    // The member initializer runs before the constructor body, so saved holds the old format; the
    // destructor restores it even when an assertion ends the test early.
    std::string saved = data::DefaultFormatSettings().shortDateFormat;
    DateStyle() { data::DefaultFormatSettings().shortDateFormat = "MM/dd/yy"; }
    ~DateStyle() { data::DefaultFormatSettings().shortDateFormat = saved; }
  } style;
  TFrmRptOptions options(session, "Slip Listing by Number");
  // Today is a leap day, so last year-to-date must end on 28 February 2023, which has no 29th.
  options.today = [] { return data::EncodeDate(2024, 2, 29); };
  const auto pick = [&](const char* preset) {
    options.CmBxDateRange->setCurrentText(preset);
    // The preset is applied by CmBxDateRangeCloseUp, called as when the dropdown list closes.
    options.CmBxDateRangeCloseUp();
  };
  pick("Last Year-To-Date");
  EXPECT_EQ(options.DateSelect1->text(), "01/01/23");
  EXPECT_EQ(options.DateSelect2->text(), "02/28/23");
  EXPECT_EQ(options.EdSubtitle->text(), "01/01/23 through 02/28/23");
  const auto run = options.CurrentOptions(options.today());
  EXPECT_EQ(run.StartDate, data::EncodeDate(2023, 1, 1));
  EXPECT_EQ(run.EndDate, data::EncodeDate(2023, 2, 28));

  // Typing in a picker makes the range the user's own and rewrites a dates subtitle.
  options.DateSelect2->setFocus();
  options.DateSelect2->selectAll();
  // Typed key by key so the picker's edit handling runs: the preset turns Custom and the dates
  // subtitle follows the new end date.
  QTest::keyClicks(options.DateSelect2, "03/15/23");
  EXPECT_EQ(options.CmBxDateRange->currentText(), "Custom");
  EXPECT_EQ(options.EdSubtitle->text(), "01/01/23 through 03/15/23");
  EXPECT_EQ(options.CurrentOptions(options.today()).EndDate, data::EncodeDate(2023, 3, 15));

  // All empties both pickers, and the subtitle too, because that subtitle was built from the
  // dates.
  pick("All");
  EXPECT_TRUE(options.DateSelect1->text().isEmpty());
  EXPECT_TRUE(options.DateSelect2->text().isEmpty());
  EXPECT_TRUE(options.EdSubtitle->text().isEmpty());

  // A subtitle the user typed stays, whatever the dates.
  options.EdSubtitle->setText("Year-end review");
  pick("This Quarter");
  // This Quarter from 29 February 2024 is 1 January to 31 March 2024.
  EXPECT_EQ(options.DateSelect1->text(), "01/01/24");
  EXPECT_EQ(options.DateSelect2->text(), "03/31/24");
  EXPECT_EQ(options.EdSubtitle->text(), "Year-end review");
  pick("All");
  EXPECT_EQ(options.EdSubtitle->text(), "Year-end review");

  // A custom range with an empty picker runs from today; picking "Custom" shows it.
  options.CmBxDateRange->setCurrentText("Custom");
  options.DateSelect2->setText("03/31/24");
  // An empty start picker under Custom runs the report from today, 29 February 2024.
  EXPECT_EQ(options.CurrentOptions(options.today()).StartDate, data::EncodeDate(2024, 2, 29));
  pick("Custom");
  // Picking Custom fills the empty start with today and keeps the end date already typed.
  EXPECT_EQ(options.DateSelect1->text(), "02/29/24");
  EXPECT_EQ(options.DateSelect2->text(), "03/31/24") << "a date in the picker stays";
}

}  // namespace
}  // namespace reports
