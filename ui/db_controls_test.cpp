// The data-aware controls as a user drives them under the offscreen platform: what they
// show, what typing and clicking writes to the table (read back by python3-dbfread), a lock
// held by another process, values a field cannot hold, the lookup combo and the navigator.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <thread>

#include "company/layouts.h"
#include "engine/dataset/qn_table.h"
#include "ui/db_choice.h"
#include "ui/db_edit.h"
#include "ui/db_lookup_combo.h"
#include "ui/db_navigator.h"
#include "ui/incremental_search.h"
#include "ui/rtf_text.h"
#include "ui/ui_testing.h"

namespace {

// dbfread hands back a dBase IV note's text and the 8 bytes after it (memo_interop_test): a
// post's note is followed by the memo file's post log, so those are its block's zero fill.
const std::string kPastNote = "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00";

using testing_support::dbfread;
using ui_testing::KitTest;

// Builds on KitTest; the tests use its dir, table(), showActive, retype and errors, the last
// holding each message shown.
class DbControlsTest : public KitTest {
 protected:
  // One field for each kind the controls bind: character, numeric with decimals, date, logical, a
  // one-character Y/N, a one-digit status code, a kind letter and a memo.
  const std::vector<qn::TFieldDef> kSlip = {{"NAME", 'C', 10, 0},  {"CODE", 'C', 4, 0},  {"PASS", 'C', 8, 0},
                                            {"AMOUNT", 'N', 10, 2}, {"HOURS", 'N', 6, 2}, {"WHEN", 'D', 0, 0},
                                            {"DONE", 'L', 0, 0},    {"YN", 'C', 1, 0},    {"STATUS", 'N', 1, 0},
                                            {"KIND", 'C', 1, 0},    {"NOTES", 'M', 0, 0}};

  // Rows may give fewer values than there are fields; the rest are stored blank, which is why the
  // dbfread lines end in values such as '', False, 0 and None. The returned path is for reading
  // the table back.
  std::string openSlips(const std::vector<std::vector<std::string>>& rows) {
    const std::string path = table("SLIP", kSlip, rows);
    slips.SetTable(dir.path().string(), "SLIP.dbf");
    slips.TableLanguage = qn::TQnTableLanguage::tlAnsi;
    slips.Open();
    return path;
  }
  // A memo box over the slips' notes with a navigator below, shown in `form`.
  std::pair<ui::DbMemo*, ui::DbNavigator*> showMemoForm(QWidget& form) {
    auto* layout = new QVBoxLayout(&form);
    auto* notes = new ui::DbMemo;
    auto* nav = new ui::DbNavigator;
    layout->addWidget(notes);
    layout->addWidget(nav);
    notes->bind(&slips, "NOTES");
    nav->setDataSet(&slips);
    showActive(form);
    return {notes, nav};
  }
  qn::TQnTable slips{"TblSlip"};
};

// One record driven through every control, then posted with the navigator and read back from the
// file.
TEST_F(DbControlsTest, TypingAndClickingThenPostingWritesTheTable) {
  const std::string path = openSlips({{"ann", "", "", "1234.5", "1.5", "01/02/2026", "F", "N", "0", "A"}});
  data::DefaultFormatSettings().decimalSeparator = ',';
  data::DefaultFormatSettings().thousandSeparator = '.';
  // Money adds the "$" prefix; the German separators set above give "1.234,50".
  slips.FieldByName("AMOUNT").Money = true;
  // The display format shows two decimals, so 1.5 shows as "1,50" with the comma separator.
  slips.FieldByName("HOURS").DisplayFormat = "####.00";

  QWidget form;
  auto* layout = new QFormLayout(&form);
  auto* name = new ui::DbEdit;
  auto* code = new ui::DbEdit;
  auto* pass = new ui::DbEdit;
  auto* amount = new ui::DbEdit;
  auto* hours = new ui::DbEdit;
  auto* when = new ui::DbDateEdit;
  auto* done = new ui::DbCheckBox("Done");
  auto* yn = new ui::DbCheckBox("Taxable");
  auto* statusBox = new ui::DbComboBox;
  auto* kind = new ui::DbRadioGroup("Kind");
  auto* notes = new ui::DbMemo;
  auto* nav = new ui::DbNavigator;
  for (QWidget* w : std::initializer_list<QWidget*>{name, code, pass, amount, hours, when, done, yn, statusBox, kind, notes, nav})
    layout->addRow(w);
  name->bind(&slips, "NAME");
  code->bind(&slips, "CODE");
  code->setUpperCase(true);
  pass->bind(&slips, "PASS");
  pass->setPasswordMask(true);
  amount->bind(&slips, "AMOUNT");
  hours->bind(&slips, "HOURS");
  when->bind(&slips, "WHEN");
  done->bind(&slips, "DONE");
  yn->bind(&slips, "YN");
  // The values are digits, while STATUS is numeric; holds compares them by value.
  statusBox->setItems({{"Pending", "0"}, {"On Hold", "1"}, {"Ready To Bill", "2"}});
  statusBox->bind(&slips, "STATUS");
  kind->setItems({{"Activity", "A"}, {"Expense", "E"}});
  kind->bind(&slips, "KIND");
  notes->bind(&slips, "NOTES");
  nav->setDataSet(&slips);
  showActive(form);

  // What the controls show of the stored record.
  EXPECT_EQ(name->text(), "ann");
  EXPECT_EQ(name->maxLength(), 10);
  EXPECT_EQ(amount->text(), "$1.234,50") << "the money format, German separators";
  EXPECT_EQ(hours->text(), "1,50");
  EXPECT_EQ(when->text(), "01/02/2026");
  EXPECT_FALSE(done->isChecked());
  EXPECT_EQ(statusBox->currentText(), "Pending");
  EXPECT_TRUE(kind->findChildren<QRadioButton*>()[0]->isChecked());
  EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

  // retype replaces the box's whole text with the given text.
  retype(name, QString::fromUtf8("Zo\u00eb Smith"));
  // The first keystroke puts the dataset into edit; later controls write into the same edit.
  EXPECT_EQ(slips.State(), data::DataSetState::Edit) << "typing starts the edit";
  retype(code, "ab1");
  EXPECT_EQ(code->text(), "AB1");
  retype(pass, "secret");
  retype(amount, "12,5");   // the user's decimal separator
  retype(hours, "7.25");    // and the point alike
  retype(when, "");         // emptied: a blank date
  // Space toggles each check box: DONE becomes True and YN becomes 'Y'.
  QTest::keyClick(done, Qt::Key_Space);
  QTest::keyClick(yn, Qt::Key_Space);
  statusBox->setFocus();
  // Typing "R" selects "Ready To Bill" as a user choice, so its value 2 is written.
  QTest::keyClicks(statusBox, "R");
  // The second radio button stores 'E'.
  QTest::keyClick(kind->findChildren<QRadioButton*>()[1], Qt::Key_Space);
  notes->setFocus();
  QTest::keyClicks(notes, "line one");
  // A Return in the memo is stored as CR LF, as the dbfread line below shows.
  QTest::keyClick(notes, Qt::Key_Return);
  QTest::keyClicks(notes, "line two");
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // After the post, the money format shows the stored 12.5 again.
  EXPECT_EQ(amount->text(), "$12,50");
  slips.Close();
  // Fields in table order: the emptied date reads back as None, and the memo's text is followed by
  // kPastNote.
  EXPECT_EQ(dbfread(path),
            "'Zo\xC3\xAB Smith'|'AB1'|'secret'|12.5|7.25|None|True|'Y'|2|'E'|'line one\\r\\nline two" + kPastNote + "'\n");
}

TEST_F(DbControlsTest, AValueTheFieldCannotHoldIsRefusedAndTheStoredOneShown) {
  const std::string path = openSlips({{"ann", "", "", "5", "1.5", "01/02/2026"}});
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* hours = new ui::DbEdit;
  auto* when = new ui::DbDateEdit;
  auto* name = new ui::DbEdit;
  layout->addWidget(hours);
  layout->addWidget(when);
  layout->addWidget(name);
  hours->bind(&slips, "HOURS");  // N 6.2: up to 999.99
  when->bind(&slips, "WHEN");
  name->bind(&slips, "NAME");
  showActive(form);
  const struct {
    ui::DbEdit* box;
    const char* typed;
    const char* shown;
    const char* message;
  } cases[] = {{hours, "1000", "1.5", "1000 is not a valid value for field 'HOURS'. The allowed range is -99.99 to 999.99"},
               {hours, "12x", "1.5", "'12x' is not a valid number"},
               {when, "13452026", "01/02/2026", "'13/45/2026' is not a valid date"}};
  for (const auto& c : cases) {
    errors.clear();
    retype(c.box, c.typed);
    name->setFocus();  // leaving the box writes it
    ASSERT_EQ(errors.size(), 1u) << c.typed;
    EXPECT_EQ(errors[0], c.message);
    // The refused text is replaced by the stored value.
    EXPECT_EQ(c.box->text(), c.shown) << c.typed;
  }
  slips.Post();
  slips.Close();
  // None of the refused values reached the file; the posted record keeps what it had.
  EXPECT_EQ(dbfread(path), "'ann'|''|''|5.0|1.5|datetime.date(2026, 1, 2)|False|''|0|''|None\n");
}

TEST_F(DbControlsTest, ChoicesShowAStoredTextWhateverItsCase) {
  // The first row stores lower-case texts that match items; the second row's "Net 99" and "X"
  // match none.
  openSlips({{"net 10", "", "", "0", "0", "", "F", "N", "0", "e"}, {"Net 99", "", "", "0", "0", "", "F", "N", "0", "X"}});
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* terms = new ui::DbComboBox;
  auto* kind = new ui::DbRadioGroup("Kind");
  layout->addWidget(terms);
  layout->addWidget(kind);
  terms->setItems({{"Net 10", "Net 10"}, {"Net 30", "Net 30"}});
  terms->bind(&slips, "NAME");
  kind->setItems({{"Activity", "A"}, {"Expense", "E"}});
  kind->bind(&slips, "KIND");
  showActive(form);
  EXPECT_EQ(terms->currentText(), "Net 10") << "stored as \"net 10\" by another program";
  // "e" matches the item "E", at index 1.
  EXPECT_EQ(kind->selected(), 1);
  slips.Next();
  EXPECT_EQ(terms->currentIndex(), -1) << "a value outside the list shows nothing";
  EXPECT_EQ(kind->selected(), -1);
  // Showing a value, matched or not, never starts an edit.
  EXPECT_EQ(slips.State(), data::DataSetState::Browse) << "showing changes nothing";
}

TEST_F(DbControlsTest, ACharacterTheTableCannotHoldIsRefusedByNameAndTheTextKeptToMend) {
  const std::string path = openSlips({{"ann"}});
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* name = new ui::DbEdit;
  auto* notes = new ui::DbMemo;
  auto* nav = new ui::DbNavigator;
  for (QWidget* w : std::initializer_list<QWidget*>{name, notes, nav}) layout->addWidget(w);
  name->bind(&slips, "NAME");
  notes->bind(&slips, "NOTES");
  nav->setDataSet(&slips);
  showActive(form);
  // The expected message names the character's code point and where it stands: after the text
  // before it, or at the start.
  const auto refused = [](const std::string& code, const std::string& where) {
    return "The character U+" + code + " (" + where +
           ") cannot be stored: this field holds Western European (Windows-1252) text only. Remove or replace it.";
  };

  // The arrow has no Windows-1252 byte, so writing the name must fail.
  retype(name, QString::fromUtf8("Nord\u2192Sud"));
  notes->setFocus();  // leaving the box writes it
  EXPECT_EQ(errors, std::vector<std::string>{refused("2192", "after \"Nord\"")});
  // The box keeps the refused text so the user can mend it, instead of showing the stored value
  // again.
  EXPECT_EQ(name->text(), QString::fromUtf8("Nord\u2192Sud")) << "the user's text stays to be mended";
  // A memo that starts with another character outside Windows-1252.
  retype(notes, QString::fromUtf8("\u0416ok"));
  errors.clear();
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  // The post stops at the name's error, so only that message appears and the memo is not yet
  // reported.
  EXPECT_EQ(errors, std::vector<std::string>{refused("2192", "after \"Nord\"")});
  EXPECT_EQ(slips.State(), data::DataSetState::Edit) << "nothing is posted";

  // Western characters beyond ASCII are the table's own: the euro sign is stored as it is.
  retype(name, QString::fromUtf8("Nord\u20acSud"));
  errors.clear();
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  // With the name now storable, the post reaches the memo and refuses its first character.
  EXPECT_EQ(errors, std::vector<std::string>{refused("0416", "at the start")});
  EXPECT_EQ(notes->toPlainText(), QString::fromUtf8("\u0416ok"));
  retype(notes, "ok");
  errors.clear();
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
  slips.Close();
  // The row is written only once both texts are storable.
  EXPECT_EQ(dbfread(path), "'Nord\xE2\x82\xACSud'|''|''|0.0|0.0|None|False|''|0|''|'ok" + kPastNote + "'\n");
}

// A memo stops at the limit as stored (a line end is CR LF), typed or pasted; one longer than
// the limit already in the table is shown cut under a note and cannot be changed, so it is
// never stored cut.
TEST_F(DbControlsTest, AMemoStopsAtTheLimitAndALongerOneIsShownCutAndKept) {
  // kLimit is the memo's limit in stored bytes, where a line end counts as two.
  constexpr auto kLimit = static_cast<qsizetype>(company::kLongestMemo);
  openSlips({{"near"}, {"long"}});
  // The stored memo is 106 bytes over the limit: "start " plus kLimit + 100 x's.
  const std::string longer = "start " + std::string(kLimit + 100, 'x');
  slips.Last();
  slips.Edit();
  slips.FieldByName("NOTES").SetAsString(longer);
  slips.Post();
  slips.First();
  QWidget form;
  auto [notes, nav] = showMemoForm(form);

  notes->setFocus();
  const auto paste = [memo = notes](const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  };
  // Traced in bytes: kLimit - 4 a's, then the Return makes kLimit - 2, "b" and "c" reach kLimit,
  // "d" is refused, and the paste finds no room at all.
  paste(QString(kLimit - 4, 'a'));
  QTest::keyClick(notes, Qt::Key_Return);  // two bytes stored
  QTest::keyClicks(notes, "bcd");          // the last of them passes the limit
  paste("pasted");
  EXPECT_EQ(notes->toPlainText(), QString(kLimit - 4, 'a') + "\nbc");
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The line end typed as one character is stored as CR LF.
  EXPECT_EQ(slips.FieldByName("NOTES").AsString(), std::string(kLimit - 4, 'a') + "\r\nbc");

  slips.Last();
  // The long memo is shown under the cut note and only in part.
  EXPECT_TRUE(notes->toPlainText().startsWith(ui::MemoCutNote() + "\n\nstart xxx"));
  EXPECT_LT(notes->toPlainText().size(), kLimit + ui::MemoCutNote().size() + 3) << "never the whole memo";
  EXPECT_TRUE(notes->isReadOnly());
  notes->setFocus();
  // Typing and pasting into the read-only box change nothing; leaving it writes nothing, so the
  // dataset stays in browse and the stored memo is whole.
  QTest::keyClicks(notes, "typed");
  paste("pasted");
  nav->setFocus();  // leaving the box writes it
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
  EXPECT_EQ(slips.FieldByName("NOTES").AsString(), longer);
}

// A paste is cut to the room left before it goes in: a megabyte laid out whole held the window
// for most of a minute before it was cut.
TEST_F(DbControlsTest, AMegabytePasteIsCutToTheLimitBeforeItGoesIn) {
  openSlips({{"ann"}});
  QWidget form;
  auto [notes, nav] = showMemoForm(form);
  // Records the largest single insertion into the document, which must never exceed the limit.
  int mostInserted = 0;
  QObject::connect(notes->document(), &QTextDocument::contentsChange,
                     [&](int, int, int added) { mostInserted = std::max(mostInserted, added); });

  std::string megabyte;
  while (megabyte.size() < 1024 * 1024) megabyte += "A line of the pasted text.\r\n";
  notes->setFocus();
  QApplication::clipboard()->setText(QString::fromStdString(megabyte));
  QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
  EXPECT_LE(mostInserted, static_cast<int>(company::kLongestMemo)) << "never more than the memo goes in";
  QTest::mouseClick(nav->button(ui::DbNavigator::Post), Qt::LeftButton);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::string stored = slips.FieldByName("NOTES").AsString();
  // The cut may fall between a CR and its LF, which would leave the stored text one byte short of
  // the limit.
  EXPECT_GE(stored.size(), company::kLongestMemo - 1) << "all but half a line end";
  EXPECT_LE(stored.size(), company::kLongestMemo);
  // What is stored is exactly the start of the pasted text.
  EXPECT_EQ(megabyte.substr(0, stored.size()), stored);
}

TEST_F(DbControlsTest, ALockHeldByAnotherProcessRefusesTheEditAndShowsTheStoredValue) {
  // The same test binary, started again in the "holder" role, takes the lock from a separate
  // process.
  if (testing_support::childRole() == "holder") {
    const std::filesystem::path folder = testing_support::childArgs().at(0);
    qn::TQnTable other("TblSlip");
    other.SetTable(folder.string(), "SLIP.dbf");
    other.Open();
    other.Edit();  // holds the record lock
    // The "locked" file tells the parent that the lock is held.
    std::ofstream(folder / "locked") << "1";
    // Waits up to 2000 × 10 ms, about twenty seconds, for the parent's "release" file.
    for (int i = 0; i < 2000 && !std::filesystem::exists(folder / "release"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    other.Cancel();
    return;
  }
  openSlips({{"ann"}});
  QWidget form;
  auto* name = new ui::DbEdit(&form);
  auto* done = new ui::DbCheckBox("Done", &form);
  done->move(0, 40);
  name->bind(&slips, "NAME");
  done->bind(&slips, "DONE");
  showActive(form);
  // Starts this same test in the holder role, with the table's folder as its argument.
  const int child = testing_support::startChild(
      "DbControlsTest.ALockHeldByAnotherProcessRefusesTheEditAndShowsTheStoredValue", "holder", {dir.path().string()});
  ASSERT_GT(child, 0);
  // The parent waits the same twenty seconds for the lock to be taken before typing.
  for (int i = 0; i < 2000 && !std::filesystem::exists(dir.path() / "locked"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  name->setFocus();
  // The keystroke tries to start the edit, the lock is refused, and the dataset stays in browse.
  QTest::keyClicks(name, "x");
  ASSERT_EQ(errors, std::vector<std::string>{"Lock failed [Edit]"});
  EXPECT_EQ(name->text(), "ann") << "the stored value again";
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
  // The check box meets the same refused lock, giving a second message, and stays unchecked.
  QTest::keyClick(done, Qt::Key_Space);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_FALSE(done->isChecked());

  std::ofstream(dir.path() / "release") << "1";
  // The holder cancels its edit, which frees the lock, and exits with 0.
  EXPECT_EQ(testing_support::waitChild(child), 0);
  QTest::keyClicks(name, "x");  // free again
  EXPECT_EQ(slips.State(), data::DataSetState::Edit);
  EXPECT_EQ(name->text(), "annx");
  // Cancel leaves the edit and releases this process's lock without writing.
  slips.Cancel();
}

TEST_F(DbControlsTest, LookupComboStoresTheKeyAndMovesItsDataset) {
  table("CLIENT", {{"NUMBER", 'C', 4, 0}, {"NAME", 'C', 10, 0}},
        {{"A01", "Adams"}, {"B02", "Baker"}, {"C03", "Cole"}, {"C04", "Cooper"}});
  qn::TQnTable clients("TblClient");
  clients.SetTable(dir.path().string(), "CLIENT.dbf");
  clients.Open();
  // The second slip has no client yet.
  const std::string path = table("SLIP2", {{"CLIENT", 'C', 4, 0}}, {{"B02"}, {""}});
  qn::TQnTable work("TblSlip");
  work.SetTable(dir.path().string(), "SLIP2.dbf");
  work.Open();

  QWidget form;
  auto* combo = new ui::DbLookupCombo(&form);
  // The list shows NAME and then NUMBER; the key stored is NUMBER.
  combo->setList(&clients, "NUMBER", {{"NAME", "Name", 0}, {"NUMBER", "No.", 0}});
  combo->bind(&work, "CLIENT");
  showActive(form);
  // The box shows the name for the stored key B02.
  EXPECT_EQ(combo->currentText(), "Baker");
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "B02") << "showing a key moves the list";
  EXPECT_EQ(combo->model()->headerData(1, Qt::Horizontal).toString(), "No.");

  work.Next();
  EXPECT_EQ(combo->currentIndex(), -1) << "no client yet";
  combo->setFocus();
  QTest::keyClicks(combo, "Coo");  // typing narrows to Cooper
  EXPECT_EQ(combo->currentText(), "Cooper");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Cooper");
  // Choosing writes the chosen client's key to the bound field.
  EXPECT_EQ(work.FieldByName("CLIENT").AsString(), "C04");
  work.Post();
  work.Close();
  EXPECT_EQ(dbfread(path), "'B02'\n'C04'\n");

  // Unbound, the box chooses keys: choosing still moves the list, and a key shown keeps
  // its place when the list is read again.
  auto* chooser = new ui::DbLookupCombo(&form);
  chooser->setList(&clients, "NUMBER", {{"NUMBER", "No.", 0}});
  chooser->show();
  EXPECT_EQ(chooser->key(), "");
  chooser->setFocus();
  // "A" picks the first key that begins with it, A01.
  QTest::keyClicks(chooser, "A");
  EXPECT_EQ(chooser->key(), "A01");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Adams");
  // setKey also moves the list dataset to that client.
  chooser->setKey("C03");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Cole");
  chooser->reloadList();
  EXPECT_EQ(chooser->key(), "C03");
  // A key that is not in the list clears the choice.
  chooser->setKey("nope");
  EXPECT_EQ(chooser->key(), "");
}

// The ID a user types is the one chosen: however slowly it is typed, typed with the list open
// and left with Tab, and the list then opens on it.
TEST_F(DbControlsTest, LookupComboPicksTheTypedIdWithTheListOpenOrShut) {
  // Two IDs share the prefix "NORD", so the choice depends on the letters typed after it.
  table("CLIENT", {{"NUMBER", 'C', 8, 0}, {"NAME", 'C', 10, 0}},
        {{"CAFEJOSE", "Cafe"}, {"NORDHAUS", "Haus"}, {"NORDIC", "Nordic"}, {"OAKS", "Oaks"}});
  qn::TQnTable clients("TblClient");
  clients.SetTable(dir.path().string(), "CLIENT.dbf");
  clients.Open();
  const std::string path = table("SLIP3", {{"CLIENT", 'C', 8, 0}}, {{"CAFEJOSE"}});
  qn::TQnTable work("TblSlip");
  work.SetTable(dir.path().string(), "SLIP3.dbf");
  work.Open();

  QWidget form;
  auto* combo = new ui::DbLookupCombo(&form);
  combo->setList(&clients, "NUMBER", {{"NUMBER", "ID", 0}, {"NAME", "Name", 0}});
  combo->bind(&work, "CLIENT");
  auto* next = new QLineEdit(&form);
  auto* layout = new QFormLayout(&form);
  layout->addRow(combo);
  layout->addRow(next);
  showActive(form);
  ASSERT_EQ(combo->key(), "CAFEJOSE");

  // The list open: the typed ID is marked, and Tab picks it and moves on.
  combo->setFocus();
  combo->showPopup();
  // The typed letters go to the open list itself.
  QTest::keyClicks(combo->view(), "nordic");
  QTest::keyClick(combo->view(), Qt::Key_Tab);
  EXPECT_FALSE(combo->view()->isVisible());
  EXPECT_EQ(combo->key(), "NORDIC");
  EXPECT_EQ(work.FieldByName("CLIENT").AsString(), "NORDIC");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Nordic");
  // Tab also moves focus on to the next box.
  EXPECT_EQ(QApplication::focusWidget(), next);

  // The list shut, typed slowly, a letter at a time: the letters add up.
  combo->setFocus();
  // The wait between letters is longer than the keyboard input interval, and the letters still add
  // up to one search text.
  for (const char* letter : {"N", "O", "R", "D", "H"}) {
    QTest::keyClicks(combo, letter);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
  }
  EXPECT_EQ(combo->key(), "NORDHAUS");
  // Backspace drops the "H", and "i" makes "NORDI", which picks NORDIC.
  QTest::keyClick(combo, Qt::Key_Backspace);
  QTest::keyClicks(combo, "i");
  EXPECT_EQ(combo->key(), "NORDIC");
  QTest::keyClicks(combo, "o");  // no ID goes on so: a new text, "O"
  EXPECT_EQ(combo->key(), "OAKS");
  QTest::keyClicks(combo, "x");  // nothing starts so: the choice stays
  EXPECT_EQ(combo->key(), "OAKS");
  combo->showPopup();
  // OAKS is the fourth of the four clients, row 3 counting from 0.
  EXPECT_EQ(combo->view()->currentIndex().row(), 3) << "the list opens on the typed ID";
  QTest::keyClick(combo->view(), Qt::Key_Escape);
  work.Post();
  work.Close();
  EXPECT_EQ(dbfread(path), "'OAKS'\n");
}

TEST_F(DbControlsTest, NavigatorButtonsFollowTheState) {
  // Deleted records are hidden, so after the delete the dataset shows the next record.
  slips.HideDeletedRecs = true;
  openSlips({{"ann"}, {"bob"}, {"cy"}});
  ui::DbNavigator nav;
  // With confirmDelete off, no confirmation box interrupts the clicks below.
  nav.confirmDelete = false;
  nav.setDataSet(&slips);
  // One digit per button, in the enum's order from First to Cancel, 1 for enabled.
  auto states = [&] {
    std::string s;
    for (int b = ui::DbNavigator::First; b <= ui::DbNavigator::Cancel; ++b)
      s += nav.button(static_cast<ui::DbNavigator::Button>(b))->isEnabled() ? '1' : '0';
    return s;
  };
  auto click = [&](ui::DbNavigator::Button b) { QTest::mouseClick(nav.button(b), Qt::LeftButton); };
  nav.show();
  //            first prior next last insert delete post cancel
  EXPECT_EQ(states(), "00111100") << "browse, at the top";
  click(ui::DbNavigator::Next);
  EXPECT_EQ(states(), "11111100") << "browse, in the middle";
  click(ui::DbNavigator::Last);
  EXPECT_EQ(states(), "11001100") << "browse, at the end";
  slips.Edit();
  EXPECT_EQ(states(), "11001111") << "edit";
  click(ui::DbNavigator::Cancel);
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
  click(ui::DbNavigator::Insert);
  EXPECT_EQ(slips.State(), data::DataSetState::Insert);
  // Only the four editing buttons are checked while inserting.
  EXPECT_EQ(states().substr(4), "1111") << "insert";
  slips.FieldByName("NAME").SetAsString("dee");
  click(ui::DbNavigator::Post);
  EXPECT_EQ(slips.RecordCount(), 4);
  click(ui::DbNavigator::First);
  // Deleting the first record, "ann", leaves "bob" current.
  click(ui::DbNavigator::Delete);
  EXPECT_EQ(slips.FieldByName("NAME").AsString(), "bob");
  slips.ReadOnly = true;
  slips.Refresh();
  // After the dataset turns read-only and is refreshed, the four editing buttons are off.
  EXPECT_EQ(states().substr(4), "0000") << "read-only";
  slips.Close();
  // A closed dataset turns every button off.
  EXPECT_EQ(states(), "00000000") << "closed";
}

TEST_F(DbControlsTest, IncrementalSearchOnTheCurrentTag) {
  table("CLIENT", {{"NUMBER", 'C', 4, 0}, {"NAME", 'C', 10, 0}},
        {{"A01", "Adams"}, {"B02", "Baker"}, {"C03", "Cole"}, {"C04", "Cooper"}});
  qn::TQnTable clients("TblClient");
  clients.SetTable(dir.path().string(), "CLIENT.dbf");
  // The NAME tag is built over UPPER(NAME), and setUpperCase makes the typed text match those
  // keys.
  clients.IndexList = {"NAME,F,F,UPPER(NAME)", ""};
  clients.SetIndexName("NAME");
  clients.Open();
  ui::IncrementalSearch search;
  search.setDataSet(&clients);
  search.setUpperCase(true);
  showActive(search);
  // "c" finds the first key that begins with C, Cole; "coo" then finds Cooper.
  QTest::keyClicks(&search, "c");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Cole");
  QTest::keyClicks(&search, "oo");
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Cooper");
  EXPECT_TRUE(search.found());
  // No name begins with "cooz", so found() turns false.
  QTest::keyClicks(&search, "z");
  EXPECT_FALSE(search.found());
}

}  // namespace
