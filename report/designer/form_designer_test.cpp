/*
 * Drives the form designer as a user would, through its named widgets, mouse and key events on the
 * band view, and message boxes answered in advance, then checks the outcome in three places: the
 * designer's document, the file that save writes, and the page a form runner prints from that
 * file. Each test starts from a fixture form written to a scratch file: a 0.75 inch page header
 * holding one "INVOICE" text item, then a 2 inch master band bound to "Invoice", with in-memory
 * rows for two connections. Positions are compared in inches on the form and in scene pixels on
 * the view.
 */
#include "report/designer/form_designer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QImage>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "report/designer/designer_testing.h"
#include "report/designer/page_view.h"
#include "report/designer/property_widgets.h"
#include "report/fonts.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/forms/shipped_forms.h"
#include "report/paper.h"
#include "tests/file_bytes.h"
#include "tests/modal_hand.h"
#include "tests/scratch_dir.h"

namespace report::designer {
namespace {
namespace fs = std::filesystem;
using forms::BandKind;
using forms::ItemKind;

// Each test gets its own scratch folder and form file, and `original` keeps the form as written so
// later checks can compare against it after undo or a reread.
class FormDesignerTest : public ::testing::Test {
 protected:
  // The header's item keeps the FormItem defaults apart from its text; later expectations rely on
  // them (x and y of 0, and a width of 1 and height of 0.2 inch, as the resize test reads them).
  void SetUp() override {
    forms::Form form;
    form.title = "Test Invoice";
    forms::Band header;
    header.kind = BandKind::PageHeader;
    header.height = 0.75;
    forms::FormItem title;
    title.text = "INVOICE";
    header.items.push_back(title);
    forms::Band master;
    master.kind = BandKind::Master;
    master.connection = "Invoice";
    master.height = 2;
    form.bands = {header, master};
    forms::WriteFormFile(file, form);
    original = form;
  }
  // Waits until the window is active before returning, because the tests then send keys and clicks
  // to it.
  std::unique_ptr<FormDesigner> open() {
    auto designer = std::make_unique<FormDesigner>(file, data);
    designer->show();
    designer->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    return designer;
  }
  // Key presses go to the view itself, while mouse events go to its viewport, whose coordinates
  // are what mapFromScene returns.
  static QWidget* view(FormDesigner& d) { return d.findChild<QGraphicsView*>("ViewBands"); }
  static QWidget* viewport(FormDesigner& d) { return d.findChild<QGraphicsView*>("ViewBands")->viewport(); }
  static QPoint onScreen(FormDesigner& d, QPointF scenePoint) {
    return d.findChild<QGraphicsView*>("ViewBands")->mapFromScene(scenePoint);
  }
  static void click(FormDesigner& d, const char* button) {
    QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The master band's area, clicked where it holds no item: the band is selected.
  static void selectMasterBand(FormDesigner& d) {
    // The master band begins after the header's strip, the 0.75 inch header and its own strip; 150
    // pixels into it and 300 across lies below anything the tests place there.
    const QPoint empty = onScreen(d, {300, kBandStrip + 0.75 * kPixelsPerInch + kBandStrip + 150});
    QTest::mouseClick(viewport(d), Qt::LeftButton, {}, empty);
  }
  // Sets the tree's current item to the field under the named connection; when either name is
  // missing, the tree's selection is left as it was.
  static void pickField(FormDesigner& d, const QString& connection, const QString& field) {
    auto* tree = d.findChild<QTreeWidget*>("TreeFields");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == connection)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
          if (tree->topLevelItem(i)->child(j)->text(0) == field) tree->setCurrentItem(tree->topLevelItem(i)->child(j));
  }
  // The drop is tested by the resulting form values, so the points are given in scene units and
  // mapped to the viewport at both ends.
  static void drag(FormDesigner& d, QPointF from, QPointF by) {
    const QPoint start = onScreen(d, from), end = onScreen(d, from + by);
    QTest::mousePress(viewport(d), Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport(d), start + (end - start) / 2);
    QTest::mouseMove(viewport(d), end);
    QTest::mouseRelease(viewport(d), Qt::LeftButton, {}, end);
    QApplication::processEvents();  // the drop is taken after the mouse event
  }
  // Where the text `shown` is drawn on the first page, its left edge and baseline in inches.
  static std::optional<QPointF> placeOf(const Document& document, const std::string& shown) {
    // Returns the first matching text on the first page only; no pages, or no item with exactly
    // that text, gives nullopt.
    if (document.pages.empty()) return std::nullopt;
    for (const Item& item : document.pages.front().items)
      if (const auto* text = std::get_if<TextItem>(&item); text && text->text == shown)
        return QPointF(text->x, text->y);
    return std::nullopt;
  }
  // The form run on the test's rows: its first page.
  Page printed(const forms::Form& form) {
    // Runs outside the designer on the fixture's rows; a run that gives no document yields an
    // empty Page, so predicates on it find nothing.
    forms::FormRunner runner(form, "Test.inv");
    runner.AddConnection("Invoice", invoices);
    runner.AddConnection("Detail", details);
    const std::optional<Document> document = runner.RunToDocument();
    return document ? document->pages.at(0) : Page{};
  }
  // Ctrl+A selects what the box holds so the typed text replaces it, and Return commits the edit.
  static void type(QWidget* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  }
  testing_support::ScratchDir dir;
  fs::path file = dir.path() / "Mine.inv";
  forms::Form original;
  // Two fields, one row; only ClientName has a value, which the band-visibility test relies on.
  designer_testing::MemoryRows invoices{{"InvoiceTotal", "ClientName"},
                                        {{{"ClientName", forms::FieldValue::Text("Able & Sons")}}}};
  // Declares the Hours field but holds no rows.
  designer_testing::MemoryRows details{{"Hours"}, {}};
  // Both connections are passed by address, so the rows must outlive every designer opened with
  // `data`; no module is held open.
  DesignerData data{{{"Invoice", &invoices}, {"Detail", &details}}, {{"DCurrDate", "12/13/2026"}}, nullptr};
};

TEST_F(FormDesignerTest, AFieldPlacedMovedAndSavedPrintsAtItsNewPlaceAndUndoRestoresTheOld) {
  auto designer = open();
  // Reruns the preview first so the answer reflects the current form; -1 marks the client's name
  // missing from the first page.
  const auto previewLeft = [&] {
    designer->refreshPreview();
    const std::optional<QPointF> at = placeOf(designer->preview().document(), "Able & Sons");
    return at ? at->x() : -1;
  };
  selectMasterBand(*designer);
  ASSERT_EQ(designer->scene().currentBand(), 1);
  pickField(*designer, "Invoice", "ClientName");
  click(*designer, "BtnAddField");
  // Band 1 is the master band, and the added field is its first item.
  const ItemRef added{1, 0};
  ASSERT_EQ(designer->scene().selectedItems(), std::set<ItemRef>{added});
  const forms::FormItem& placed = designer->document().form().bands[1].items.at(0);
  EXPECT_EQ(placed.text, "{Invoice.ClientName}");
  EXPECT_EQ(placed.kind, ItemKind::Text);
  // The item sits at x 0 in its band, so it prints at the left margin alone.
  EXPECT_EQ(previewLeft(), 0.5) << "the page's left margin";

  // With the mouse one inch right and half an inch down, then two presses right.
  drag(*designer, designer->scene().itemRect(added).center(), {kPixelsPerInch, kPixelsPerInch / 2});
  const auto at = [&] {
    const forms::FormItem& item = designer->document().form().bands[1].items.at(0);
    return std::pair{item.x, item.y};
  };
  // From its default place at 0,0, the drag of one inch right and half an inch down puts the item
  // at exactly 1.0, 0.5.
  EXPECT_EQ(at(), (std::pair{1.0, 0.5}));
  QTest::keyClick(view(*designer), Qt::Key_Right);
  QTest::keyClick(view(*designer), Qt::Key_Right);
  // Each arrow press moves by kNudge, so two presses reaching 1.125 from 1.0 mean a nudge of one
  // sixteenth inch.
  EXPECT_EQ(at(), (std::pair{1.125, 0.5}));
  EXPECT_EQ(previewLeft(), 1.625);

  click(*designer, "BtnUndo");  // both presses are one step
  EXPECT_EQ(at(), (std::pair{1.0, 0.5}));
  // After undo the preview follows: 0.5 margin plus the 1.0 inch item x.
  EXPECT_EQ(previewLeft(), 1.5);
  click(*designer, "BtnUndo");
  // This undo takes back the drag, not the adding; the item is still in the band at its first
  // place.
  EXPECT_EQ(at(), (std::pair{0.0, 0.0}));
  EXPECT_EQ(previewLeft(), 0.5);
  // Ctrl+Y redoes the drag and Ctrl+Shift+Z the two presses, so both keys act as redo.
  QTest::keyClick(view(*designer), Qt::Key_Y, Qt::ControlModifier);
  QTest::keyClick(view(*designer), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(at(), (std::pair{1.125, 0.5})) << "redone by the keys";
  const double masterTop = kBandStrip + 0.75 * kPixelsPerInch + kBandStrip;
  // 48 pixels is the item's 0.5 inch y at 96 pixels per inch, the scale the resize test also uses.
  EXPECT_EQ(designer->scene().itemRect(added).topLeft(), QPointF(1.125 * kPixelsPerInch, masterTop + 48))
      << "the scene follows the form";
  EXPECT_EQ(invoices.validated, 0) << "the preview leaves the window's row checks alone";

  // Saving clears modified, so the following close has nothing to ask about and the window hides
  // without a message box.
  click(*designer, "BtnSave");
  EXPECT_FALSE(designer->document().modified());
  designer->close();
  EXPECT_FALSE(designer->isVisible());

  const forms::Form saved = forms::ReadFormFile(file);
  ASSERT_EQ(saved.bands.at(1).items.size(), 1u);
  EXPECT_EQ(saved.bands[1].items[0].text, "{Invoice.ClientName}");
  EXPECT_EQ(saved.bands[1].items[0].x, 1.125);
  EXPECT_EQ(saved.bands[1].items[0].y, 0.5);
  // The header band is written back exactly as it was read.
  EXPECT_EQ(saved.bands[0], original.bands[0]);
  auto reopened = open();
  EXPECT_EQ(reopened->scene().itemRect(added).topLeft(), QPointF(1.125 * kPixelsPerInch, masterTop + 48));

  // The next print: the master band starts under the 0.75 inch header at the 0.5 inch margin.
  forms::FormRunner runner(saved, "Test.inv");
  runner.AddConnection("Invoice", invoices);
  runner.AddConnection("Detail", details);
  const std::optional<Document> printed = runner.RunToDocument();
  ASSERT_TRUE(printed);
  const std::optional<QPointF> where = placeOf(*printed, "Able & Sons");
  ASSERT_TRUE(where);
  // The 0.5 inch page margin plus the item's 1.125 inch x.
  EXPECT_EQ(where->x(), 0.5 + 1.125);
  // The baseline lies between the item's top (margin 0.5, header 0.75, item y 0.5) and 0.2 inch
  // below it, the item's height.
  EXPECT_GT(where->y(), 0.5 + 0.75 + 0.5);
  EXPECT_LT(where->y(), 0.5 + 0.75 + 0.5 + 0.2);
}

TEST_F(FormDesignerTest, ShiftArrowsResizeAndItemsStayInTheirBand) {
  auto designer = open();
  designer->scene().selectItem({0, 0});
  QTest::keyClick(view(*designer), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(view(*designer), Qt::Key_Right, Qt::ShiftModifier);
  const forms::FormItem& item = designer->document().form().bands[0].items[0];
  // A Shift+arrow press grows the size by kNudge in that direction and leaves the position alone.
  EXPECT_EQ(item.width, 1 + kNudge);
  EXPECT_EQ(item.height, 0.2 + kNudge);
  EXPECT_EQ(item.x, 0);

  // The header band is 0.75 inch high: the item cannot leave it, by keys or the mouse.
  for (int i = 0; i < 20; ++i) QTest::keyClick(view(*designer), Qt::Key_Down);
  // Twenty downward presses would pass the band; the item stops with its bottom at the 0.75 inch
  // band edge.
  EXPECT_DOUBLE_EQ(designer->document().form().bands[0].items[0].y, 0.75 - (0.2 + kNudge));
  // Three inches left and down from the item's centre: x is clamped to 0 and the bottom to the
  // band.
  drag(*designer, designer->scene().itemRect({0, 0}).center(), {-3 * kPixelsPerInch, 3 * kPixelsPerInch});
  const forms::FormItem& dropped = designer->document().form().bands[0].items[0];
  EXPECT_EQ(dropped.x, 0);
  // The bottom may exceed the band by at most kSmallest, the rounding allowed in the drop.
  EXPECT_LE(dropped.y + dropped.height, 0.75 + kSmallest);

  // Presses on other items are a step of their own.
  selectMasterBand(*designer);
  click(*designer, "BtnAddText");
  // Reads y through the document's item lookup rather than indexing bands directly.
  const auto y = [&](ItemRef ref) { return designer->document().item(ref).y; };
  designer->scene().selectItem({0, 0});
  QTest::keyClick(view(*designer), Qt::Key_Up);
  const double header = y({0, 0});
  designer->scene().selectItem({1, 0});
  QTest::keyClick(view(*designer), Qt::Key_Down);
  // The new master-band text starts at y 0, so one press puts it at exactly kNudge.
  EXPECT_EQ(y({1, 0}), kNudge);
  click(*designer, "BtnUndo");
  EXPECT_EQ(y({1, 0}), 0);
  EXPECT_EQ(y({0, 0}), header) << "only the last item's press was undone";
  click(*designer, "BtnUndo");
  // The second undo reverses the header item's Up press, which was recorded as its own step.
  EXPECT_EQ(y({0, 0}), header + kNudge);
  designer->scene().selectItem({0, 0});

  // The lower right corner resizes with the mouse.
  const QRectF r = designer->scene().itemRect({0, 0});
  // The press lands 2 pixels inside the lower right corner, then the mouse moves 96 pixels right.
  drag(*designer, r.bottomRight() - QPointF(2, 2), {kPixelsPerInch, 0});
  // The right edge follows the mouse: the old width in pixels, minus the 2 pixel grab offset, plus
  // 96, divided by 96 pixels per inch.
  EXPECT_NEAR(designer->document().form().bands[0].items[0].width, ((1 + kNudge) * kPixelsPerInch - 2 + 96) / 96,
              kSmallest / 2);
}

TEST_F(FormDesignerTest, BandsAndItemsAreAddedAndRemovedWithUndo) {
  auto designer = open();
  const auto bands = [&] {
    std::vector<BandKind> kinds;
    for (const forms::Band& b : designer->document().form().bands) kinds.push_back(b.kind);
    return kinds;
  };
  selectMasterBand(*designer);
  click(*designer, "BtnAddBand");  // a detail band after the master band
  // The new band is a Detail band and is inserted straight after the selected master band.
  EXPECT_EQ(bands(), (std::vector{BandKind::PageHeader, BandKind::Master, BandKind::Detail}));
  EXPECT_EQ(designer->scene().currentBand(), 2);
  click(*designer, "BtnAddBox");
  EXPECT_EQ(designer->document().form().bands[2].items.at(0).kind, ItemKind::Box);
  // Delete removes the selected box, which adding it had selected.
  QTest::keyClick(view(*designer), Qt::Key_Delete);
  EXPECT_TRUE(designer->document().form().bands[2].items.empty());

  designer->scene().selectBand(0);
  // Removing band 0 leaves the master band first.
  click(*designer, "BtnRemoveBand");
  EXPECT_EQ(bands(), (std::vector{BandKind::Master, BandKind::Detail}));
  // Four undos reverse, in turn, the band removal, the delete, the box and the added band.
  for (int i = 0; i < 4; ++i) click(*designer, "BtnUndo");
  EXPECT_EQ(bands(), (std::vector{BandKind::PageHeader, BandKind::Master}));
  // Undoing back to the opened form clears modified.
  EXPECT_FALSE(designer->document().modified());
}

TEST_F(FormDesignerTest, PropertiesEditTheSelectedItemAndThePreviewSaysWhyAFormCannotRun) {
  auto designer = open();
  designer->scene().selectItem({0, 0});
  auto* text = designer->findChild<QPlainTextEdit*>("EdText");
  EXPECT_EQ(text->toPlainText(), "INVOICE");
  text->setFocus();
  text->selectAll();
  // Each keystroke writes through to the item, so the form holds the typed text without any commit
  // key.
  QTest::keyClicks(text, "{Invoice.Missing}");
  EXPECT_EQ(designer->document().form().bands[0].items[0].text, "{Invoice.Missing}");
  designer->refreshPreview();
  // The preview's message names the field the Invoice connection lacks.
  EXPECT_TRUE(designer->preview().message().contains("Missing")) << designer->preview().message().toStdString();

  click(*designer, "BtnUndo");  // the typing is one step
  EXPECT_EQ(text->toPlainText(), "INVOICE") << "the panel follows the form";
  designer->refreshPreview();
  // With the form valid again the message clears and the header text is drawn.
  EXPECT_TRUE(designer->preview().message().isEmpty());
  EXPECT_TRUE(placeOf(designer->preview().document(), "INVOICE"));
}

TEST_F(FormDesignerTest, ShadingVisibilityAndThePaperAreEditedAsChangesOfTheForm) {
  auto designer = open();
  const forms::Form& form = designer->document().form();
  selectMasterBand(*designer);
  click(*designer, "BtnAddBox");
  // Shade is set on the box just added, which is the selected item.
  type(designer->findChild<QSpinBox*>("SpShade"), "25");
  type(designer->findChild<QComboBox*>("CmbVisibleField")->lineEdit(), "Invoice.ClientName");
  auto* test = designer->findChild<QComboBox*>("CmbVisibleOp");
  test->setFocus();
  QTest::keyClick(test, Qt::Key_Up);  // from "notEmpty" to "empty"
  const forms::FormItem& box = form.bands[1].items.at(0);
  EXPECT_EQ(box.kind, ItemKind::Box);
  EXPECT_EQ(box.shade, 25);
  // The field, the operator and an empty comparison value make up the stored condition.
  EXPECT_EQ(box.visibleWhen, (forms::Condition{"Invoice.ClientName", forms::CompareOp::Empty, ""}));

  for (const char* name : {"CmbPaper", "CmbPaper", "CmbOrientation"}) {  // Letter to A4, then turned
    auto* choice = designer->findChild<QComboBox*>(name);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
  }
  // Code 9 is the paper this test's own name calls a4.
  const PaperSize a4 = *PaperSizeOfCode(9);
  // Landscape swaps the paper's height and width in the page setup and keeps the paper code.
  EXPECT_EQ(form.page, (PageSetup{a4.height, a4.width, Orientation::Landscape, 9}));
  type(designer->findChild<QDoubleSpinBox*>("SpMarginLeft"), "1");
  EXPECT_EQ(form.margins.left, 1);
  designer->refreshPreview();
  EXPECT_EQ(designer->preview().document().setup, form.page);
  // With the left margin moved to 1 inch, the header text cannot start left of it.
  EXPECT_FALSE(placeOf(designer->preview().document(), "INVOICE")->x() < 1) << "the margin moved the header";

  while (designer->document().history().canUndo()) click(*designer, "BtnUndo");
  // Undoing everything gives back exactly the form that was written in SetUp.
  EXPECT_EQ(form, original);
  EXPECT_EQ(designer->findChild<QComboBox*>("CmbPaper")->currentText(), "Letter") << "the panel follows undo";
}

TEST_F(FormDesignerTest, OpensEveryShippedFormWithAllItsItemsPlaced) {
  // Each shipped form overwrites the same file and gets a designer of its own, which is never
  // shown.
  for (const forms::ShippedForm& shipped : forms::ShippedForms()) {
    forms::WriteFormFile(file, shipped.form);
    FormDesigner designer(file, data);
    for (std::size_t b = 0; b < shipped.form.bands.size(); ++b)
      for (std::size_t i = 0; i < shipped.form.bands[b].items.size(); ++i) {
        const QRectF at = designer.scene().itemRect({static_cast<int>(b), static_cast<int>(i)});
        // A null rectangle would mean the scene placed no graphic for that item.
        EXPECT_FALSE(at.isNull()) << shipped.path << " band " << b << " item " << i;
      }
    // Opening alone must not mark the form as changed.
    EXPECT_FALSE(designer.document().modified());
  }
}

TEST_F(FormDesignerTest, APictureIsEmbeddedWhole) {
  // The 20 by 10 picture fixes the 2 to 1 proportion checked at the end.
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  const fs::path picture = dir.path() / "logo.png", other = dir.path() / "notes.png";
  ASSERT_TRUE(red.save(QString::fromStdString(picture.string())));
  // A text file given a picture's extension, to be refused by content.
  std::ofstream(other) << "not a picture";
  auto designer = open();
  selectMasterBand(*designer);
  fs::path chosen = other;
  // Replaces the file dialog with the captured path, which the test switches between the two
  // files.
  designer->choosePicture = [&chosen] { return QString::fromStdString(chosen.string()); };
  {
    // thenBox queues an answer for the next message box, and boxes collects the texts shown.
    testing_support::ModalHand hand;
    hand.thenBox();
    click(*designer, "BtnAddPicture");
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_TRUE(hand.boxes[0].endsWith("notes.png is not a PNG or JPEG picture.")) << hand.boxes[0].toStdString();
    // The refused file adds nothing to the band.
    EXPECT_TRUE(designer->document().form().bands[1].items.empty());
  }
  chosen = picture;
  click(*designer, "BtnAddPicture");
  const forms::FormItem& placed = designer->document().form().bands[1].items.at(0);
  EXPECT_EQ(placed.kind, ItemKind::Image);
  // The item holds the file's bytes exactly as read, not a re-encoded picture.
  EXPECT_EQ(placed.image, testing_support::ReadWholeFile(picture));
  // Height is derived from the picture's 20 by 10 pixels: half the width.
  EXPECT_EQ(placed.height, placed.width / 2) << "the picture's proportions";
}

TEST_F(FormDesignerTest, ClosingWithChangesAsksAndAFailedSaveKeepsThem) {
  const std::string before = testing_support::ReadWholeFile(file);
  // Opens a designer and nudges the header item right once, leaving one unsaved change.
  const auto nudged = [this] {
    auto designer = open();
    designer->scene().selectItem({0, 0});
    QTest::keyClick(view(*designer), Qt::Key_Right);
    return designer;
  };
  {
    auto designer = nudged();
    testing_support::ModalHand hand;
    // Cancel on the save question keeps the window open.
    hand.thenBox(QMessageBox::Cancel);
    designer->close();
    EXPECT_TRUE(designer->isVisible());
    // No closes without saving, so the file keeps its bytes from before.
    hand.thenBox(QMessageBox::No);
    designer->close();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_EQ(hand.boxes, std::vector<QString>(2, "Save the changes to this form?"));
    EXPECT_EQ(testing_support::ReadWholeFile(file), before);
  }
  {
    auto designer = nudged();
    const fs::path away = dir.path().string() + ".away";
    fs::rename(dir.path(), away);  // the folder is gone: the save fails
    testing_support::ModalHand hand;
    // Yes asks for a save, and the second queued answer dismisses the write error that follows.
    hand.thenBox(QMessageBox::Yes);
    hand.thenBox();
    designer->close();
    // The folder is restored before checking, so the next close can save.
    fs::rename(away, dir.path());
    ASSERT_EQ(hand.boxes.size(), 2u);
    // The error names the form file it could not write.
    EXPECT_TRUE(hand.boxes[1].contains("Mine.inv")) << hand.boxes[1].toStdString();
    EXPECT_TRUE(designer->isVisible()) << "nothing was saved: the changes stay";
    EXPECT_TRUE(designer->document().modified());
    // With the folder back, Yes saves and the close goes ahead.
    hand.thenBox(QMessageBox::Yes);
    designer->close();
    EXPECT_FALSE(designer->isVisible());
  }
  // The saved change is the single nudge made in the second designer.
  EXPECT_EQ(forms::ReadFormFile(file).bands[0].items[0].x, kNudge);

  // A form the reader would refuse (an item wider than any paper) is not written.
  const std::string good = testing_support::ReadWholeFile(file);
  auto designer = open();
  // A change made directly on the document bypasses the property checks, so only saving can catch
  // the width.
  designer->document().change("Widen", [](forms::Form& form) { form.bands[0].items[0].width = 1000; });
  testing_support::ModalHand hand;
  hand.thenBox();
  click(*designer, "BtnSave");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].contains("Mine.inv")) << hand.boxes[0].toStdString();
  // The refused save leaves the earlier file byte for byte and the form still modified.
  EXPECT_EQ(testing_support::ReadWholeFile(file), good);
  EXPECT_TRUE(designer->document().modified());
}

// The first drawn item of type T on the page that `holds`.
template <class T, class F>
const T* drawn(const Page& page, F holds) {
  // Returns nullptr when nothing matches, so a result doubles as a found-or-not test.
  for (const Item& item : page.items)
    if (const auto* t = std::get_if<T>(&item); t && holds(*t)) return t;
  return nullptr;
}

TEST_F(FormDesignerTest, ColorsPenWidthSidesFontAndBarcodeTextAreEditedSavedAndPrinted) {
  // Replaces the swatch's chooser so the click picks `color` without opening a dialog.
  const auto pick = [](FormDesigner& d, const char* button, std::uint32_t color) {
    auto* swatch = d.findChild<ColorButton*>(button);
    swatch->choose = [color](std::uint32_t) { return std::optional(color); };
    QTest::mouseClick(swatch, Qt::LeftButton);
  };
  // Clicking a side's box turns that side off for the selected box item.
  const auto untick = [](FormDesigner& d, int side) { d.findChild<SidesEdit*>("EdSides")->side(side)->click(); };
  struct Case {
    const char* add;  // the button that adds the item
    std::function<void(FormDesigner&)> edit;
    std::function<bool(const forms::FormItem&)> stored;
    std::function<bool(const Page&)> printed;
  };
  // Each case adds one item to the master band, edits one property group, and says how the stored
  // item and the printed page show it.
  const Case cases[] = {
      {"BtnAddText", [&](FormDesigner& d) { pick(d, "BtnTextColor", 0xC00000); },
       [](const forms::FormItem& i) { return i.font.color == 0xC00000; },
       [](const Page& p) { return drawn<TextItem>(p, [](const TextItem& t) { return t.text == "Text" && t.font.color == 0xC00000; }); }},
      {"BtnAddText", [&](FormDesigner& d) { type(d.findChild<QComboBox*>("CmbFont")->lineEdit(), "Courier New"); },
       [](const forms::FormItem& i) { return i.font.name == "Courier New"; },
       [](const Page& p) { return drawn<TextItem>(p, [](const TextItem& t) { return t.text == "Text" && t.font.name == "Courier New"; }); }},
      {"BtnAddLine",
       [&](FormDesigner& d) {
         pick(d, "BtnColor", 0x0000FF);
         type(d.findChild<QDoubleSpinBox*>("SpPenWidth"), "0.05");
       },
       [](const forms::FormItem& i) { return i.color == 0x0000FF && i.penWidth == 0.05; },
       [](const Page& p) { return drawn<LineItem>(p, [](const LineItem& l) { return l.color == 0x0000FF && l.width == 0.05; }); }},
      {"BtnAddBox",
       [&](FormDesigner& d) {
         untick(d, BoxItem::Top);
         untick(d, BoxItem::Left);
         pick(d, "BtnColor", 0x00A000);
         type(d.findChild<QDoubleSpinBox*>("SpPenWidth"), "0.03");
       },
       [](const forms::FormItem& i) { return i.sides == (BoxItem::Right | BoxItem::Bottom) && i.color == 0x00A000 && i.penWidth == 0.03; },
       [](const Page& p) {
         return drawn<BoxItem>(p, [](const BoxItem& b) {
           return b.sides == (BoxItem::Right | BoxItem::Bottom) && b.color == 0x00A000 && b.penWidth == 0.03;
         });
       }},
      {"BtnAddBarcode", [&](FormDesigner& d) { d.findChild<QCheckBox*>("CkShowText")->click(); },
       [](const forms::FormItem& i) { return !i.showText; },
       [](const Page& p) {
         // The bars take the whole height the readable line had below them.
         return drawn<ImageItem>(p, [](const ImageItem& bars) { return bars.height == 0.5; }) &&
                !drawn<TextItem>(p, [](const TextItem& t) { return t.text != "INVOICE"; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.add);
    // Rewriting the fixture form gives every case the same starting file, whatever the case before
    // it saved.
    forms::WriteFormFile(file, original);
    auto designer = open();
    selectMasterBand(*designer);
    click(*designer, c.add);
    const forms::Form added = designer->document().form();
    // The check would pass vacuously if the default item already had the property, so it must fail
    // before the edit.
    EXPECT_FALSE(c.printed(printed(added))) << "the print before the edit";
    c.edit(*designer);
    EXPECT_TRUE(c.stored(designer->document().form().bands[1].items.at(0)));
    click(*designer, "BtnSave");
    const forms::Form saved = forms::ReadFormFile(file);
    EXPECT_TRUE(c.stored(saved.bands[1].items.at(0))) << "read back from the file";
    EXPECT_TRUE(c.printed(printed(saved)));
    while (designer->document().form() != added) click(*designer, "BtnUndo");
    // The item's adding is still in history, so the edits were separate steps from it.
    EXPECT_TRUE(designer->document().history().canUndo()) << "the edits were undone, not the item's adding";
  }
}

TEST_F(FormDesignerTest, ABandConditionNamingWhatTheDataLacksIsRefusedAndAValidOneDecidesWhetherTheBandPrints) {
  auto designer = open();
  const forms::Form& form = designer->document().form();
  designer->scene().selectBand(0);
  auto* field = designer->findChild<QComboBox*>("CmbBandVisibleField");
  struct Refusal {
    const char* typed;
    const char* says;
  };
  // A missing field, a connection name alone, and an unknown connection; each gives its own
  // message.
  for (const Refusal& r : {Refusal{"Invoice.Nope", "\"Invoice.Nope\", which the connection does not supply"},
                           Refusal{"Invoice", "\"Invoice\" is not a field"},
                           Refusal{"Client.Name", "\"Client\", which is not there"}}) {
    testing_support::ModalHand hand;
    hand.thenBox();
    type(field->lineEdit(), r.typed);
    ASSERT_EQ(hand.boxes.size(), 1u) << r.typed;
    EXPECT_TRUE(hand.boxes[0].contains(r.says)) << hand.boxes[0].toStdString();
    // A refused edit changes neither the band's condition nor the panel.
    EXPECT_EQ(form.bands[0].visibleWhen, forms::Condition{}) << r.typed;
    EXPECT_EQ(field->currentText(), "") << "the editor shows the condition as it still is";
  }
  // Three refusals leave the form unchanged as a whole.
  EXPECT_FALSE(designer->document().modified());

  type(field->lineEdit(), "Invoice.ClientName");
  auto* test = designer->findChild<QComboBox*>("CmbBandVisibleOp");
  // Sets the operator by index, which relies on the combo's entries following CompareOp's order.
  test->setCurrentIndex(static_cast<int>(forms::CompareOp::Empty));
  const forms::Condition hidden{"Invoice.ClientName", forms::CompareOp::Empty, ""};
  EXPECT_EQ(form.bands[0].visibleWhen, hidden);
  click(*designer, "BtnSave");
  forms::Form saved = forms::ReadFormFile(file);
  EXPECT_EQ(saved.bands[0].visibleWhen, hidden);
  // Document's third member holds the pages, here the single printed page, so placeOf can search
  // it.
  EXPECT_FALSE(placeOf(Document{{}, {}, {printed(saved)}}, "INVOICE")) << "the client has a name: no header";
  saved.bands[0].visibleWhen.op = forms::CompareOp::NotEmpty;
  // Flipping the operator on the read form shows the condition, not the data, hid the header.
  EXPECT_TRUE(placeOf(Document{{}, {}, {printed(saved)}}, "INVOICE"));
}

TEST_F(FormDesignerTest, CopiedItemsKeepEveryPropertyAndPasteIntoTheSelectedBandHereAndInAnotherForm) {
  forms::FormItem box;
  box.kind = ItemKind::Box, box.name = "Frame", box.x = 1, box.y = 0.25, box.width = 2, box.height = 0.5;
  box.sides = BoxItem::Left | BoxItem::Top, box.shade = 30, box.color = 0x123456, box.penWidth = 0.04;
  box.visibleWhen = {"Invoice.ClientName", forms::CompareOp::NotEqual, "X"};
  forms::FormItem paragraph;
  paragraph.kind = ItemKind::Paragraph, paragraph.x = 0.5, paragraph.y = 0.1, paragraph.width = 3, paragraph.height = 0.5;
  paragraph.text = "Line one\nLine two {Invoice.ClientName}";
  paragraph.font = FontSpec{"Times New Roman", 12, true, 0x00FF00};
  paragraph.justify = Justify::Center;
  const auto shifted = [](forms::FormItem item, double by) {
    item.x += by, item.y += by;
    return item;
  };
  auto designer = open();
  const forms::Form& form = designer->document().form();
  // The header band gets the two test items after INVOICE, so they are items 1 and 2.
  designer->document().change("Set up", [&](forms::Form& f) { f.bands[0].items = {f.bands[0].items[0], box, paragraph}; });
  designer->scene().selectItems({{0, 1}, {0, 2}});
  QTest::keyClick(view(*designer), Qt::Key_C, Qt::ControlModifier);
  // Copying puts the items on the system clipboard under the designer's own format.
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-corrindel-form-items"));

  selectMasterBand(*designer);
  QTest::keyClick(view(*designer), Qt::Key_V, Qt::ControlModifier);
  // The first paste after a copy offsets each item by 0.125 in both x and y from where it was
  // copied, and keeps every other property equal.
  EXPECT_EQ(form.bands[1].items, (std::vector{shifted(box, 0.125), shifted(paragraph, 0.125)}));
  EXPECT_EQ(designer->scene().selectedItems(), (std::set<ItemRef>{{1, 0}, {1, 1}})) << "the pasted items are selected";
  QTest::keyClick(view(*designer), Qt::Key_V, Qt::ControlModifier);
  // The second paste is two steps on, 0.25, and appends after the first pair.
  EXPECT_EQ(form.bands[1].items.at(2), shifted(box, 0.25)) << "each paste lands further on";

  designer->scene().selectItems({{1, 0}, {1, 1}});
  QTest::keyClick(view(*designer), Qt::Key_X, Qt::ControlModifier);
  // Cutting the first pair leaves the second, and the clipboard now holds the cut items at their
  // 0.125 offset.
  EXPECT_EQ(form.bands[1].items, (std::vector{shifted(box, 0.25), shifted(paragraph, 0.25)}));
  click(*designer, "BtnUndo");
  // Undo restores all four items.
  EXPECT_EQ(form.bands[1].items.size(), 4u) << "undo brings the cut items back";

  // Another form of the same session takes them as they were cut.
  const fs::path other = dir.path() / "Other.inv";
  forms::WriteFormFile(other, original);
  // A second designer with its own paste count, opened on another file of the same form.
  FormDesigner second(other, data);
  second.scene().selectBand(1);
  QTest::mouseClick(second.findChild<QPushButton*>("BtnPaste"), Qt::LeftButton);
  // The cut items sat at 0.125, and this designer's first paste adds one more step, giving 0.25.
  EXPECT_EQ(second.document().form().bands[1].items, (std::vector{shifted(box, 0.25), shifted(paragraph, 0.25)}));
  second.save();
  // The pasted paragraph survives writing and reading the other file.
  EXPECT_EQ(forms::ReadFormFile(other).bands[1].items.at(1), shifted(paragraph, 0.25));

  // Damaged items on the clipboard are refused with a message.
  auto* damaged = new QMimeData;
  // Readable items whose kind is not one the reader knows.
  damaged->setData("application/x-corrindel-form-items", R"({"format": "Corrindel form items", "version": 1, "items": [{"kind": "circle"}]})");
  QGuiApplication::clipboard()->setMimeData(damaged);
  testing_support::ModalHand hand;
  hand.thenBox();
  const forms::Form before = form;
  click(*designer, "BtnPaste");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].contains("\"kind\" has an unknown value")) << hand.boxes[0].toStdString();
  // A refused paste leaves the form as it was.
  EXPECT_EQ(form, before);
}

TEST_F(FormDesignerTest, AParagraphTakesLinesTypedWithEnterAndPrintsThemWrappedInsideItsBox) {
  auto designer = open();
  selectMasterBand(*designer);
  click(*designer, "BtnAddParagraph");
  auto* text = designer->findChild<QPlainTextEdit*>("EdText");
  text->setFocus();
  text->selectAll();
  QTest::keyClicks(text, "Dear {Invoice.ClientName},");
  // In the text panel Return starts a new line instead of committing, as the stored "\n" shows.
  QTest::keyClick(text, Qt::Key_Return);
  QString body;
  // Eighty words are more than the box can show, so the last must be cut off.
  for (int i = 1; i <= 80; ++i) body += QStringLiteral("word%1 ").arg(i);
  QTest::keyClicks(text, body.trimmed());
  const forms::FormItem& paragraph = designer->document().form().bands[1].items.at(0);
  EXPECT_EQ(paragraph.kind, ItemKind::Paragraph);
  EXPECT_EQ(paragraph.text, "Dear {Invoice.ClientName},\n" + body.trimmed().toStdString());
  click(*designer, "BtnSave");

  const Page page = printed(forms::ReadFormFile(file));
  const TextMeasure measure(paragraph.font, kMeasureDpi);
  // Top is the page margin plus the header's 0.75 inch plus the item's y.
  const double left = 0.5 + paragraph.x, top = 0.5 + 0.75 + paragraph.y;  // under the header band
  std::vector<std::string> lines;
  for (const Item& item : page.items) {
    // Every item on this page is expected to be text; std::get throws on any other kind.
    const auto& line = std::get<TextItem>(item);
    if (line.text == "INVOICE") continue;
    lines.push_back(line.text);
    EXPECT_GE(line.x, left);
    // Each line's measured width stays inside the box, within 1e-9 inch.
    EXPECT_LE(line.x + measure.width(QString::fromStdString(line.text)), left + paragraph.width + 1e-9) << line.text;
    EXPECT_GE(line.y - measure.ascent(), top - 1e-9);
    // Each line's top (baseline minus ascent) and bottom (top plus line height) stay inside the
    // box.
    EXPECT_LE(line.y - measure.ascent() + measure.lineHeight(), top + paragraph.height + 1e-9) << line.text;
  }
  ASSERT_GE(lines.size(), 3u);
  // The field in the first line is replaced with the row's value.
  EXPECT_EQ(lines[0], "Dear Able & Sons,");
  EXPECT_EQ(lines[1].rfind("word1 word2", 0), 0u) << lines[1];
  EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("word80") != std::string::npos; }),
            lines.end())
      << "what passes the box's bottom is cut off";
}

TEST_F(FormDesignerTest, WhoSavesAfterAnotherUserIsToldAndOverwritesOrKeepsTheOthersForm) {
  auto first = open();
  // Opened on the same file before the first designer saves, so both started from the same file.
  FormDesigner second(file, data);
  first->scene().selectItem({0, 0});
  QTest::keyClick(view(*first), Qt::Key_Right);
  click(*first, "BtnSave");  // nobody saved since it was opened: no question
  const std::string firsts = testing_support::ReadWholeFile(file);
  EXPECT_EQ(forms::ReadFormFile(file).bands[0].items[0].x, kNudge);

  // A direct change, so the second designer has something unsaved to save.
  second.document().change("Lower", [](forms::Form& f) { f.bands[0].items[0].y = 0.5; });
  testing_support::ModalHand hand;
  hand.thenBox(QMessageBox::Cancel);
  // Cancel on the overwrite question returns false, writes nothing and keeps the change.
  EXPECT_FALSE(second.save());
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].startsWith("Someone else saved this form after you opened it.")) << hand.boxes[0].toStdString();
  EXPECT_EQ(testing_support::ReadWholeFile(file), firsts);
  EXPECT_TRUE(second.document().modified());
  hand.thenBox(QMessageBox::Yes);  // overwrite
  EXPECT_TRUE(second.save());
  const forms::Form seconds = forms::ReadFormFile(file);
  EXPECT_EQ(seconds.bands[0].items[0].y, 0.5);
  EXPECT_EQ(seconds.bands[0].items[0].x, 0) << "the first user's move is overwritten";

  QTest::keyClick(view(*first), Qt::Key_Down);
  hand.thenBox(QMessageBox::No);  // keep theirs
  EXPECT_TRUE(first->save());
  ASSERT_EQ(hand.boxes.size(), 3u);
  // Keeping theirs loads the other save into this designer.
  EXPECT_EQ(first->document().form(), seconds);
  EXPECT_EQ(forms::ReadFormFile(file), seconds);
  EXPECT_FALSE(first->document().modified());
  // History is cleared along with the dropped changes, so nothing can be undone over the other
  // form.
  EXPECT_FALSE(first->document().history().canUndo()) << "the dropped changes cannot come back over theirs";
  QTest::keyClick(view(*first), Qt::Key_Up);
  click(*first, "BtnSave");  // the file is the one it now holds: no question
  // Still three boxes: the file matches what this designer last loaded, so it saved without
  // asking.
  EXPECT_EQ(hand.boxes.size(), 3u);
}

}  // namespace
}  // namespace report::designer
