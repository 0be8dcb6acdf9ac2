// The grid and its model under the offscreen platform: a window of rows around the current
// record that painting reads without moving anything, the current row following the
// dataset, moves by keys, cells edited in place, a layout saved and restored, and page fills
// read as one read run that another process's writer waits for no longer than the fill.
#include "ui/db_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <fstream>

#include "engine/dataset/qn_table.h"
#include "engine/index/semaphore.h"  // StaleWait
#include "engine/storage/navigation.h"
#include "ui/grid_layout.h"
#include "ui/ui_testing.h"

namespace {

using ui_testing::KitTest;

// Builds a column from field, title and width only; every other GridColumn member keeps its
// default, so an empty title and a width of 0 are passed through as they are.
ui::GridColumn col(std::string field, QString title = {}, int width = 0) {
  ui::GridColumn column;
  column.field = std::move(field);
  column.title = std::move(title);
  column.width = width;
  return column;
}

// Fixture over KitTest, which supplies the table() writer, the temporary dir, showActive and the
// collected errors used below; clients is bound to the table that openClients writes.
class DbGridTest : public KitTest {
 protected:
  // Writes record i as number "N" + (1000 + i), name "Name i" and rate "i.5", so record 5 is N1005
  // / Name 5 / 5.5. Record 2's name is then replaced by raw single-byte text, so count must be at
  // least 2.
  void openClients(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({"N" + std::to_string(1000 + i), "Name " + std::to_string(i), std::to_string(i) + ".5"});
    rows[1][1] = "B\xE4ker";
    table("CLIENT", {{"NUMBER", 'C', 5, 0}, {"NAME", 'C', 10, 0}, {"RATE", 'N', 8, 2}}, rows);
    clients.SetTable(dir.path().string(), "CLIENT.dbf");
    clients.Open();
  }
  // Selects the clients work area before asking the engine, because RecNo answers for the selected
  // area; this is the engine's own position, which the grid's reads must not disturb.
  std::int32_t engineRecord() {
    qn::Select(clients.AreaNumber());
    return qn::RecNo();
  }
  // Reads the display text of a model cell; row is a row of the shown window, not a record number.
  static QString cell(const ui::DbGrid& grid, int row, int column) {
    return grid.model()->data(grid.model()->index(row, column)).toString();
  }
  qn::TQnTable clients{"TblClient"};
};

// The height is twelve default rows plus room for the header and frame, so at least ten rows fit.
// With 200 records in record order the scroll bar runs 0..199.
TEST_F(DbGridTest, TheWindowFollowsTheDatasetAndPaintingMovesNothing) {
  openClients(200);
  ui::DbGrid grid;
  grid.resize(400, 12 * grid.view()->verticalHeader()->defaultSectionSize() + 30);
  grid.setDataSet(&clients);
  showActive(grid);
  const int rows = grid.windowRows();
  ASSERT_GE(rows, 10);
  EXPECT_EQ(grid.model()->rowCount(), rows) << "only the rows shown are read";
  EXPECT_EQ(grid.model()->currentRow(), 0);
  EXPECT_EQ(cell(grid, 1, 1), QString::fromUtf8("B\u00e4ker")) << "1252 text";
  EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "RATE");
  EXPECT_EQ(grid.scrollBar()->maximum(), 199) << "record order: the scroll bar is the record number";

  // Ctrl+End goes to N1200 and puts it on the bottom row, so the top row is N(1200 - rows + 1);
  // with 12 rows that is N1189.
  QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "N1200");
  EXPECT_EQ(grid.model()->currentRow(), rows - 1);
  EXPECT_EQ(cell(grid, rows - 1, 0), "N1200");
  EXPECT_EQ(cell(grid, 0, 0), QString("N%1").arg(1200 - rows + 1));
  EXPECT_EQ(grid.view()->currentIndex().row(), rows - 1) << "the highlighted row is the current record";
  // Page Up moves back one window: from record 1200 to 1200 - rows, e.g. N1188 with 12 rows.
  QTest::keyClick(grid.view(), Qt::Key_PageUp);
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), QString("N%1").arg(1200 - rows).toStdString());
  // Up moves one more record, to 1200 - rows - 1; the scroll bar is that record number minus one.
  // With 12 rows: record 187 gives value 186 = 200 - 12 - 2.
  QTest::keyClick(grid.view(), Qt::Key_Up);
  EXPECT_EQ(grid.scrollBar()->value(), 200 - rows - 2);

  // Painting and reading every cell leaves the engine where other code put it.
  const std::string current = clients.FieldByName("NUMBER").AsString();
  // Moves the engine to record 1 without the dataset knowing; grabbing the widget and reading
  // every cell must leave both the engine there and the dataset's field on its own record.
  qn::Select(clients.AreaNumber());
  qn::GO(1);
  for (int i = 0; i < 3; ++i) grid.grab();
  for (int row = 0; row < grid.model()->rowCount(); ++row) cell(grid, row, 1);
  EXPECT_EQ(engineRecord(), 1);
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), current);

  // A click makes the row current; an index order gives the scroll bar three places.
  QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {},
                    grid.view()->visualRect(grid.model()->index(2, 0)).center());
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), cell(grid, 2, 0).toStdString());
  // After the reopen the list is ordered by NAME; the expectation below shows it descending. In
  // text order "Name 99" is the greatest name, since '9' sorts after '1' and '2'. The scroll bar
  // then has only three places, 0..2.
  clients.IndexList = {"NAME,T,F,NAME", ""};
  clients.Close();
  clients.Open();
  clients.SetIndexName("NAME");
  EXPECT_EQ(grid.scrollBar()->maximum(), 2);
  EXPECT_EQ(grid.scrollBar()->value(), 0);
  EXPECT_EQ(cell(grid, 0, 1), "Name 99") << "descending names";
}

// The initialiser lists fill field, title, width, then per the checks below a read-only flag, a
// pick list and a mask flag.
TEST_F(DbGridTest, CellsAreEditedThroughTheirFields) {
  openClients(5);
  ui::DbGrid grid;
  grid.resize(400, 300);
  grid.setDataSet(&clients);
  grid.setColumns({{"NUMBER", "No.", 60, true, {}, false},
                   {"NAME", "Name", 120, false, {"Adams", "Baker"}, false},
                   {"RATE", "Rate", 80, false, {}, true}});
  showActive(grid);
  ui::DatasetTableModel& model = *grid.model();
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable) << "read-only column";
  EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  // A masked cell shows stars instead of the stored 1.5.
  EXPECT_EQ(cell(grid, 0, 2), "***") << "masked: 1.5";
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");

  // Pick lists offer their values in a drop-down.
  grid.view()->setCurrentIndex(model.index(0, 1));
  QTest::keyClick(grid.view(), Qt::Key_F2);
  auto* box = grid.view()->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 2);
  box->setCurrentText("Adams");
  QTest::keyClick(box, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits after the editor has seen the key
  EXPECT_EQ(clients.State(), data::DataSetState::Edit);
  EXPECT_EQ(cell(grid, 0, 1), "Adams");
  // "7.25" fits N 8.2. "1000000" would need seven digits before the point plus ".00", ten
  // characters in all against eight, so it is refused, one error is reported and 7.25 stays.
  EXPECT_TRUE(model.setData(model.index(0, 2), "7.25"));
  EXPECT_FALSE(model.setData(model.index(0, 2), "1000000")) << "more than N 8.2 holds";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), "7.25") << "the stored value stays";

  QTest::keyClick(grid.view(), Qt::Key_Down);  // leaving the row posts it
  EXPECT_EQ(clients.State(), data::DataSetState::Browse);
  clients.First();
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Adams");
  EXPECT_EQ(clients.FieldByName("RATE").AsFloat(), 7.25);
  // Moves to the second record, the one with the single-byte name; the setData below starts an
  // edit there that Escape must undo.
  QTest::keyClick(grid.view(), Qt::Key_Down);
  EXPECT_TRUE(model.setData(model.index(1, 1), "Cole"));
  QTest::keyClick(grid.view(), Qt::Key_Escape);
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "B\xE4ker") << "Esc cancels the edit";
}

// TWICE is added before NAME and RATE, so the calculated column is not the last field.
// OnCalcFields sets it to 2 * RATE, so 2.5 shows as "5.00" through DisplayFormat.
TEST_F(DbGridTest, CalculatedFieldsShowAndCannotBeEdited) {
  table("CLIENT", {{"NAME", 'C', 10, 0}, {"RATE", 'N', 8, 2}}, {{"ann", "2.5"}});
  clients.SetTable(dir.path().string(), "CLIENT.dbf");
  auto& twice = clients.AddField(std::make_unique<data::FloatField>("TWICE"));
  twice.SetKind(data::FieldKind::Calculated);
  twice.DisplayFormat = "0.00";
  clients.OnCalcFields = [](data::DataSet& d) { d.FieldByName("TWICE").SetAsFloat(2 * d.FieldByName("RATE").AsFloat()); };
  clients.AddField(std::make_unique<data::StringField>("NAME", 10));
  clients.AddField(std::make_unique<data::FloatField>("RATE"));
  clients.Open();
  ui::DbGrid grid;
  grid.resize(300, 200);
  grid.setDataSet(&clients);
  grid.setColumns({col("NAME"), col("TWICE", "Twice")});
  EXPECT_EQ(cell(grid, 0, 1), "5.00");
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
  // The edit of NAME puts the dataset into an edit, so the RATE change below is seen in the same
  // record and TWICE is recomputed to 8.00. Cancel at the end drops that edit.
  EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 0), "bob"));
  clients.FieldByName("RATE").SetAsFloat(4);
  EXPECT_EQ(cell(grid, 0, 1), "8.00") << "recalculated as the record changes";
  clients.Cancel();
}

// moveSection changes only the visual order, to RATE, NUMBER, NAME. resizeSection takes logical
// indexes, so NAME gets 150 and RATE gets 70.
TEST_F(DbGridTest, LayoutIsSavedAndRestored) {
  openClients(3);
  const std::filesystem::path file = dir.path() / "clients.grid";
  {
    ui::DbGrid grid;
    grid.setDataSet(&clients);
    grid.setColumns({col("NUMBER", "No."), col("NAME", "Name"), col("RATE", "Rate")});
    grid.view()->horizontalHeader()->moveSection(2, 0);  // the user drags Rate to the front
    grid.view()->horizontalHeader()->resizeSection(1, 150);
    grid.view()->horizontalHeader()->resizeSection(2, 70);
    std::string error;
    ASSERT_TRUE(grid.saveLayout(file, error)) << error;
  }
  ui::DbGrid grid;
  grid.setDataSet(&clients);
  // The new grid offers "Client No." as the title; the restore must replace it with the saved
  // "No.".
  grid.setColumns({col("NUMBER", "Client No."), col("NAME", "Name"), col("RATE", "Rate")});
  std::string error;
  ASSERT_TRUE(grid.restoreLayout(file, error)) << error;
  const std::vector<ui::GridColumn> shown = grid.columns();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].field, "RATE");
  EXPECT_EQ(shown[0].width, 70);
  EXPECT_EQ(shown[1].field, "NUMBER");
  EXPECT_EQ(shown[1].title, "No.");
  EXPECT_EQ(shown[2].field, "NAME");
  EXPECT_EQ(shown[2].width, 150);
  // The model's column 0 is RATE after the restore, so the model itself is reordered, not only the
  // header.
  EXPECT_EQ(cell(grid, 0, 0), "1.5");

  std::ofstream(file) << "Corrindel grid layout 1\nRATE\tten\tRate\n";
  EXPECT_FALSE(grid.restoreLayout(file, error));
  EXPECT_EQ(error, "Line 2 of the grid layout cannot be read");
  EXPECT_EQ(grid.columns()[0].field, "RATE") << "a bad layout changes nothing";
}

// Columns without a width are as wide as their bold title and their field's text; widths the
// user set stay when the columns are set again (a new sort mark).
TEST_F(DbGridTest, ColumnsFitTitleAndTextAndKeepTheUsersWidths) {
  // Column 0's width comes from its long bold title, column 1's from NAME's ten characters, and
  // column 2's from the N 8.2 text pattern.
  openClients(3);
  ui::DbGrid grid;
  grid.setDataSet(&clients);
  const QString longTitle = "A Rather Long Client Number";
  grid.setColumns({col("NUMBER", longTitle), col("NAME", "N"), col("RATE", "R")});
  showActive(grid);
  QHeaderView& header = *grid.view()->horizontalHeader();
  QFont bold = header.font();
  bold.setBold(true);
  const QFontMetrics body = grid.view()->fontMetrics();
  EXPECT_GT(header.sectionSize(0), QFontMetrics(bold).horizontalAdvance(longTitle));
  EXPECT_GT(header.sectionSize(1), 10 * body.averageCharWidth()) << "the field's ten characters";
  EXPECT_GT(header.sectionSize(2), body.horizontalAdvance("0,000.00"));

  // The user's width of 30 for column 1 must survive setColumns being called again with only the
  // bold mark changed.
  header.resizeSection(1, 30);
  std::vector<ui::GridColumn> columns = grid.columns();
  columns[2].boldTitle = true;
  grid.setColumns(columns);
  EXPECT_EQ(header.sectionSize(1), 30);
}

// Selecting a row leaves the titles as they were: only the sort column's is bold.
TEST_F(DbGridTest, ARowSelectedLeavesTheTitlesAlone) {
  // Compares header pixels before and after selecting a row; any change, such as a bolded title,
  // fails the test.
  openClients(3);
  ui::DbGrid grid;
  grid.setDataSet(&clients);
  grid.setColumns({col("NUMBER", "Number"), col("NAME", "Name")});
  showActive(grid);
  QHeaderView& header = *grid.view()->horizontalHeader();
  grid.view()->clearSelection();
  const QImage before = header.grab().toImage();
  grid.view()->selectRow(1);
  ASSERT_TRUE(grid.view()->selectionModel()->hasSelection());
  EXPECT_EQ(header.grab().toImage(), before);
}

// A check-box column shows the field's truth, not its text.
TEST_F(DbGridTest, CheckBoxColumnsShowTheFieldsTruth) {
  // The three fields are numeric, character and logical. Row 0 holds values expected to be
  // checked, row 1 values expected unchecked, and row 2 empty values, also unchecked. Every cell
  // shows no text.
  table("FLAGS", {{"RUNNING", 'N', 1, 0}, {"TAXABLE", 'C', 1, 0}, {"INCLUDE", 'L', 1, 0}},
        {{"1", "Y", "T"}, {"0", "N", "F"}, {"", "", ""}});
  qn::TQnTable flags("TblFlags");
  flags.SetTable(dir.path().string(), "FLAGS.dbf");
  flags.Open();
  ui::DbGrid grid;
  grid.setDataSet(&flags);
  ui::GridColumn running = col("RUNNING"), taxable = col("TAXABLE"), include = col("INCLUDE");
  running.checkBox = taxable.checkBox = include.checkBox = true;
  grid.setColumns({running, taxable, include});
  showActive(grid);
  const QAbstractItemModel& model = *grid.model();
  ASSERT_EQ(model.rowCount(), 3);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const QModelIndex index = model.index(row, column);
      EXPECT_EQ(model.data(index).toString(), "") << row << column;
      EXPECT_EQ(model.data(index, Qt::CheckStateRole).value<Qt::CheckState>(), row == 0 ? Qt::Checked : Qt::Unchecked)
          << row << column;
    }
}

// The page fills of a grid in key order (opening, Page Down, Ctrl+End, Ctrl+Home) each read
// inside one read run, seen from the calculated field that every record fetched computes,
// and the run is over when the fill is: another process changes a key at once.
TEST_F(DbGridTest, PageFillsReadInsideOneRunAndEndIt) {
  // Sets the table and its NAME order but does not open it, so the caller can add fields first.
  const auto open = [](qn::TQnTable& table, const std::string& folder) {
    table.SetTable(folder, "CLIENT.dbf");
    table.IndexList = {"NAME,F,F,NAME", ""};
    table.SetIndexName("NAME");
  };
  // The same test, run again as a child process in the "writer" role, renames the last record in
  // NAME order to "AAA first" so that it sorts first. A reader count left over from the parent
  // makes that post fail after the 3-second StaleWait.
  if (testing_support::childRole() == "writer") {
    qn::StaleWait = std::chrono::seconds(3);  // a count left behind fails the post
    qn::TQnTable other("TblClientWriter");
    open(other, testing_support::childArgs().at(0));
    other.Open();
    other.Last();
    other.Edit();
    other.FieldByName("NAME").SetAsString("AAA first");
    other.Post();
    return;
  }
  // Names "Name 1001".."Name 1300" sort in the same order as the records, so the NAME order starts
  // at Name 1001.
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 300; ++i) rows.push_back({"N" + std::to_string(1000 + i), "Name " + std::to_string(1000 + i)});
  table("CLIENT", {{"NUMBER", 'C', 5, 0}, {"NAME", 'C', 10, 0}}, rows);
  open(clients, dir.path().string());
  std::vector<int> seen;
  // Each record fetched records the number of readers counted in the folder at that moment; during
  // a fill every value must be exactly 1, the fill's own run.
  clients.AddField(std::make_unique<data::IntegerField>("READERS")).SetKind(data::FieldKind::Calculated);
  clients.OnCalcFields = [&](data::DataSet& d) {
    seen.push_back(testing_support::countedReaders(dir.path()));
    d.FieldByName("READERS").SetAsInteger(seen.back());
  };
  clients.AddField(std::make_unique<data::StringField>("NUMBER", 5));
  clients.AddField(std::make_unique<data::StringField>("NAME", 10));
  clients.Open();

  ui::DbGrid grid;
  grid.resize(400, 12 * grid.view()->verticalHeader()->defaultSectionSize() + 30);
  // top is checked after a fill only where it is set; nullptr skips the check.
  const struct {
    const char* fill;
    std::function<void()> action;
    const char* top;  // the grid's first row after it
  } fills[] = {
      {"open", [&] { grid.setDataSet(&clients), showActive(grid); }, "Name 1001"},
      {"page down", [&] { QTest::keyClick(grid.view(), Qt::Key_PageDown), QTest::keyClick(grid.view(), Qt::Key_PageDown); },
       nullptr},
      {"end", [&] { QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier); }, nullptr},
      {"home", [&] { QTest::keyClick(grid.view(), Qt::Key_Home, Qt::ControlModifier); }, "Name 1001"},
  };
  for (const auto& [fill, action, top] : fills) {
    SCOPED_TRACE(fill);
    seen.clear();
    action();
    ASSERT_GT(seen.size(), 1u) << "the fill read records";
    EXPECT_EQ(seen, std::vector<int>(seen.size(), 1)) << "each record read counted in once, for the whole fill";
    EXPECT_EQ(testing_support::countedReaders(dir.path()), 0) << "counted out after the fill";
    if (top) {
      EXPECT_EQ(cell(grid, 0, 2), top);
    }
  }
  // After Ctrl+Home the window holds Name 1001 through Name (1000 + windowRows).
  EXPECT_EQ(cell(grid, grid.windowRows() - 1, 2), QString("Name %1").arg(1000 + grid.windowRows()));

  // Runs this same test as the writer child on the same folder; it must exit with code 0 within 60
  // seconds.
  const int writer = testing_support::startChild(
      "DbGridTest.PageFillsReadInsideOneRunAndEndIt", "writer", {dir.path().string()});
  ASSERT_EQ(testing_support::waitChildren({writer}, std::chrono::seconds(60)), std::vector<int>{0});
  // First rereads the NAME order from the top, where the writer's new key now stands.
  clients.First();
  EXPECT_EQ(cell(grid, 0, 2), "AAA first") << "the other process's new key is first";
}

// A restore moves the named columns to the front in file order, skips unknown names and leaves the
// others after them: "C then A" gives CAB, and "Z then B" gives BAC. A wrong version, empty text,
// a negative, missing or too large width, or an empty name refuses the whole text.
TEST(GridLayoutTest, Texts) {
  std::vector<ui::GridColumn> columns = {col("A", "a"), col("B", "b"), col("C", "c")};
  const struct {
    const char* text;
    const char* order;  // fields after restoring, "" when refused
  } cases[] = {
      {"Corrindel grid layout 1\nC\t10\tSee\nA\t0\ta\n", "CAB"},
      {"Corrindel grid layout 1\nZ\t10\tgone\nB\t5\tb\n", "BAC"},     // unknown names skipped
      {"Corrindel grid layout 1\n", "ABC"},
      {"Corrindel grid layout 2\nC\t10\tc\n", ""},
      {"", ""},
      {"Corrindel grid layout 1\nC\t-1\tc\n", ""},
      {"Corrindel grid layout 1\nC\t10\n", ""},
      {"Corrindel grid layout 1\n\t10\tc\n", ""},
      {"Corrindel grid layout 1\nC\t99999\tc\n", ""},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so a refused restore can be checked to leave ABC.
    std::vector<ui::GridColumn> restored = columns;
    std::string error;
    const bool ok = ui::RestoreGridLayout(c.text, restored, error);
    std::string order;
    for (const auto& column : restored) order += column.field;
    EXPECT_EQ(ok ? order : std::string(), c.order) << c.text;
    if (!ok) {
      EXPECT_EQ(order, "ABC") << "refused: unchanged";
    }
  }
  std::vector<ui::GridColumn> restored = columns;
  std::string error;
  // A tab inside a title would split the saved line, so after the round trip the title holds a
  // space there, and the width 42 is kept.
  ASSERT_TRUE(ui::RestoreGridLayout(ui::SaveGridLayout({col("B", QString::fromUtf8("Gr\u00fc\tn"), 42)}), restored, error));
  EXPECT_EQ(restored[0].title, QString::fromUtf8("Gr\u00fc n"));
  EXPECT_EQ(restored[0].width, 42);
}

}  // namespace
