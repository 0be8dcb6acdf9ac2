#include "report/designer/form_designer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "report/designer/designer_testing.h"
#include "report/designer/page_view.h"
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

class FormDesignerTest : public ::testing::Test {
 protected:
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
  std::unique_ptr<FormDesigner> open() {
    auto designer = std::make_unique<FormDesigner>(file, data);
    designer->show();
    designer->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    return designer;
  }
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
    const QPoint empty = onScreen(d, {300, kBandStrip + 0.75 * kPixelsPerInch + kBandStrip + 150});
    QTest::mouseClick(viewport(d), Qt::LeftButton, {}, empty);
  }
  static void pickField(FormDesigner& d, const QString& connection, const QString& field) {
    auto* tree = d.findChild<QTreeWidget*>("TreeFields");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == connection)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
          if (tree->topLevelItem(i)->child(j)->text(0) == field) tree->setCurrentItem(tree->topLevelItem(i)->child(j));
  }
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
    if (document.pages.empty()) return std::nullopt;
    for (const Item& item : document.pages.front().items)
      if (const auto* text = std::get_if<TextItem>(&item); text && text->text == shown)
        return QPointF(text->x, text->y);
    return std::nullopt;
  }
  testing_support::ScratchDir dir;
  fs::path file = dir.path() / "Mine.inv";
  forms::Form original;
  designer_testing::MemoryRows invoices{{"InvoiceTotal", "ClientName"},
                                        {{{"ClientName", forms::FieldValue::Text("Able & Sons")}}}};
  designer_testing::MemoryRows details{{"Hours"}, {}};
  DesignerData data{{{"Invoice", &invoices}, {"Detail", &details}}, {{"DCurrDate", "12/13/2026"}}, nullptr};
};

TEST_F(FormDesignerTest, AFieldPlacedMovedAndSavedPrintsAtItsNewPlaceAndUndoRestoresTheOld) {
  auto designer = open();
  const auto previewLeft = [&] {
    designer->refreshPreview();
    const std::optional<QPointF> at = placeOf(designer->preview().document(), "Able & Sons");
    return at ? at->x() : -1;
  };
  selectMasterBand(*designer);
  ASSERT_EQ(designer->scene().currentBand(), 1);
  pickField(*designer, "Invoice", "ClientName");
  click(*designer, "BtnAddField");
  const ItemRef added{1, 0};
  ASSERT_EQ(designer->scene().selectedItems(), std::set<ItemRef>{added});
  const forms::FormItem& placed = designer->document().form().bands[1].items.at(0);
  EXPECT_EQ(placed.text, "{Invoice.ClientName}");
  EXPECT_EQ(placed.kind, ItemKind::Text);
  EXPECT_EQ(previewLeft(), 0.5) << "the page's left margin";

  // With the mouse one inch right and half an inch down, then two presses right.
  drag(*designer, designer->scene().itemRect(added).center(), {kPixelsPerInch, kPixelsPerInch / 2});
  const auto at = [&] {
    const forms::FormItem& item = designer->document().form().bands[1].items.at(0);
    return std::pair{item.x, item.y};
  };
  EXPECT_EQ(at(), (std::pair{1.0, 0.5}));
  QTest::keyClick(view(*designer), Qt::Key_Right);
  QTest::keyClick(view(*designer), Qt::Key_Right);
  EXPECT_EQ(at(), (std::pair{1.125, 0.5}));
  EXPECT_EQ(previewLeft(), 1.625);

  click(*designer, "BtnUndo");  // both presses are one step
  EXPECT_EQ(at(), (std::pair{1.0, 0.5}));
  EXPECT_EQ(previewLeft(), 1.5);
  click(*designer, "BtnUndo");
  EXPECT_EQ(at(), (std::pair{0.0, 0.0}));
  EXPECT_EQ(previewLeft(), 0.5);
  QTest::keyClick(view(*designer), Qt::Key_Y, Qt::ControlModifier);
  QTest::keyClick(view(*designer), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(at(), (std::pair{1.125, 0.5})) << "redone by the keys";
  const double masterTop = kBandStrip + 0.75 * kPixelsPerInch + kBandStrip;
  EXPECT_EQ(designer->scene().itemRect(added).topLeft(), QPointF(1.125 * kPixelsPerInch, masterTop + 48))
      << "the scene follows the form";
  EXPECT_EQ(invoices.validated, 0) << "the preview leaves the window's row checks alone";

  click(*designer, "BtnSave");
  EXPECT_FALSE(designer->document().modified());
  designer->close();
  EXPECT_FALSE(designer->isVisible());

  const forms::Form saved = forms::ReadFormFile(file);
  ASSERT_EQ(saved.bands.at(1).items.size(), 1u);
  EXPECT_EQ(saved.bands[1].items[0].text, "{Invoice.ClientName}");
  EXPECT_EQ(saved.bands[1].items[0].x, 1.125);
  EXPECT_EQ(saved.bands[1].items[0].y, 0.5);
  EXPECT_EQ(saved.bands[0], original.bands[0]);
  auto reopened = open();
  EXPECT_EQ(reopened->scene().itemRect(added).topLeft(), QPointF(1.125 * kPixelsPerInch, masterTop + 48));

  // The next print: the master band starts under the 0.75 inch header at the 0.5 inch margin.
  forms::FormRunner runner(saved);
  runner.AddConnection("Invoice", invoices);
  runner.AddConnection("Detail", details);
  const std::optional<Document> printed = runner.RunToDocument();
  ASSERT_TRUE(printed);
  const std::optional<QPointF> where = placeOf(*printed, "Able & Sons");
  ASSERT_TRUE(where);
  EXPECT_EQ(where->x(), 0.5 + 1.125);
  EXPECT_GT(where->y(), 0.5 + 0.75 + 0.5);
  EXPECT_LT(where->y(), 0.5 + 0.75 + 0.5 + 0.2);
}

TEST_F(FormDesignerTest, ShiftArrowsResizeAndItemsStayInTheirBand) {
  auto designer = open();
  designer->scene().selectItem({0, 0});
  QTest::keyClick(view(*designer), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(view(*designer), Qt::Key_Right, Qt::ShiftModifier);
  const forms::FormItem& item = designer->document().form().bands[0].items[0];
  EXPECT_EQ(item.width, 1 + kNudge);
  EXPECT_EQ(item.height, 0.2 + kNudge);
  EXPECT_EQ(item.x, 0);

  // The header band is 0.75 inch high: the item cannot leave it, by keys or the mouse.
  for (int i = 0; i < 20; ++i) QTest::keyClick(view(*designer), Qt::Key_Down);
  EXPECT_DOUBLE_EQ(designer->document().form().bands[0].items[0].y, 0.75 - (0.2 + kNudge));
  drag(*designer, designer->scene().itemRect({0, 0}).center(), {-3 * kPixelsPerInch, 3 * kPixelsPerInch});
  const forms::FormItem& dropped = designer->document().form().bands[0].items[0];
  EXPECT_EQ(dropped.x, 0);
  EXPECT_LE(dropped.y + dropped.height, 0.75 + kSmallest);

  // Presses on other items are a step of their own.
  selectMasterBand(*designer);
  click(*designer, "BtnAddText");
  const auto y = [&](ItemRef ref) { return designer->document().item(ref).y; };
  designer->scene().selectItem({0, 0});
  QTest::keyClick(view(*designer), Qt::Key_Up);
  const double header = y({0, 0});
  designer->scene().selectItem({1, 0});
  QTest::keyClick(view(*designer), Qt::Key_Down);
  EXPECT_EQ(y({1, 0}), kNudge);
  click(*designer, "BtnUndo");
  EXPECT_EQ(y({1, 0}), 0);
  EXPECT_EQ(y({0, 0}), header) << "only the last item's press was undone";
  click(*designer, "BtnUndo");
  EXPECT_EQ(y({0, 0}), header + kNudge);
  designer->scene().selectItem({0, 0});

  // The lower right corner resizes with the mouse.
  const QRectF r = designer->scene().itemRect({0, 0});
  drag(*designer, r.bottomRight() - QPointF(2, 2), {kPixelsPerInch, 0});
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
  EXPECT_EQ(bands(), (std::vector{BandKind::PageHeader, BandKind::Master, BandKind::Detail}));
  EXPECT_EQ(designer->scene().currentBand(), 2);
  click(*designer, "BtnAddBox");
  EXPECT_EQ(designer->document().form().bands[2].items.at(0).kind, ItemKind::Box);
  QTest::keyClick(view(*designer), Qt::Key_Delete);
  EXPECT_TRUE(designer->document().form().bands[2].items.empty());

  designer->scene().selectBand(0);
  click(*designer, "BtnRemoveBand");
  EXPECT_EQ(bands(), (std::vector{BandKind::Master, BandKind::Detail}));
  for (int i = 0; i < 4; ++i) click(*designer, "BtnUndo");
  EXPECT_EQ(bands(), (std::vector{BandKind::PageHeader, BandKind::Master}));
  EXPECT_FALSE(designer->document().modified());
}

TEST_F(FormDesignerTest, PropertiesEditTheSelectedItemAndThePreviewSaysWhyAFormCannotRun) {
  auto designer = open();
  designer->scene().selectItem({0, 0});
  auto* text = designer->findChild<QLineEdit*>("EdText");
  EXPECT_EQ(text->text(), "INVOICE");
  text->selectAll();
  QTest::keyClicks(text, "{Invoice.Missing}");
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(designer->document().form().bands[0].items[0].text, "{Invoice.Missing}");
  designer->refreshPreview();
  EXPECT_TRUE(designer->preview().message().contains("Missing")) << designer->preview().message().toStdString();

  click(*designer, "BtnUndo");
  EXPECT_EQ(text->text(), "INVOICE") << "the panel follows the form";
  designer->refreshPreview();
  EXPECT_TRUE(designer->preview().message().isEmpty());
  EXPECT_TRUE(placeOf(designer->preview().document(), "INVOICE"));
}

TEST_F(FormDesignerTest, ShadingVisibilityAndThePaperAreEditedAsChangesOfTheForm) {
  auto designer = open();
  const forms::Form& form = designer->document().form();
  const auto type = [](QWidget* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  };
  selectMasterBand(*designer);
  click(*designer, "BtnAddBox");
  type(designer->findChild<QSpinBox*>("SpShade"), "25");
  type(designer->findChild<QComboBox*>("CmbVisibleField")->lineEdit(), "Invoice.ClientName");
  auto* test = designer->findChild<QComboBox*>("CmbVisibleOp");
  test->setFocus();
  QTest::keyClick(test, Qt::Key_Up);  // from "notEmpty" to "empty"
  const forms::FormItem& box = form.bands[1].items.at(0);
  EXPECT_EQ(box.kind, ItemKind::Box);
  EXPECT_EQ(box.shade, 25);
  EXPECT_EQ(box.visibleWhen, (forms::Condition{"Invoice.ClientName", forms::CompareOp::Empty, ""}));

  for (const char* name : {"CmbPaper", "CmbPaper", "CmbOrientation"}) {  // Letter to A4, then turned
    auto* choice = designer->findChild<QComboBox*>(name);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
  }
  const PaperSize a4 = *PaperSizeOfCode(9);
  EXPECT_EQ(form.page, (PageSetup{a4.height, a4.width, Orientation::Landscape, 9}));
  type(designer->findChild<QDoubleSpinBox*>("SpMarginLeft"), "1");
  EXPECT_EQ(form.margins.left, 1);
  designer->refreshPreview();
  EXPECT_EQ(designer->preview().document().setup, form.page);
  EXPECT_FALSE(placeOf(designer->preview().document(), "INVOICE")->x() < 1) << "the margin moved the header";

  while (designer->document().history().canUndo()) click(*designer, "BtnUndo");
  EXPECT_EQ(form, original);
  EXPECT_EQ(designer->findChild<QComboBox*>("CmbPaper")->currentText(), "Letter") << "the panel follows undo";
}

TEST_F(FormDesignerTest, OpensEveryShippedFormWithAllItsItemsPlaced) {
  for (const forms::ShippedForm& shipped : forms::ShippedForms()) {
    forms::WriteFormFile(file, shipped.form);
    FormDesigner designer(file, data);
    for (std::size_t b = 0; b < shipped.form.bands.size(); ++b)
      for (std::size_t i = 0; i < shipped.form.bands[b].items.size(); ++i) {
        const QRectF at = designer.scene().itemRect({static_cast<int>(b), static_cast<int>(i)});
        EXPECT_FALSE(at.isNull()) << shipped.path << " band " << b << " item " << i;
      }
    EXPECT_FALSE(designer.document().modified());
  }
}

TEST_F(FormDesignerTest, APictureIsEmbeddedWhole) {
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  const fs::path picture = dir.path() / "logo.png", other = dir.path() / "notes.png";
  ASSERT_TRUE(red.save(QString::fromStdString(picture.string())));
  std::ofstream(other) << "not a picture";
  auto designer = open();
  selectMasterBand(*designer);
  fs::path chosen = other;
  designer->choosePicture = [&chosen] { return QString::fromStdString(chosen.string()); };
  {
    testing_support::ModalHand hand;
    hand.thenBox();
    click(*designer, "BtnAddPicture");
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_TRUE(hand.boxes[0].endsWith("notes.png is not a PNG or JPEG picture.")) << hand.boxes[0].toStdString();
    EXPECT_TRUE(designer->document().form().bands[1].items.empty());
  }
  chosen = picture;
  click(*designer, "BtnAddPicture");
  const forms::FormItem& placed = designer->document().form().bands[1].items.at(0);
  EXPECT_EQ(placed.kind, ItemKind::Image);
  EXPECT_EQ(placed.image, testing_support::ReadWholeFile(picture));
  EXPECT_EQ(placed.height, placed.width / 2) << "the picture's proportions";
}

TEST_F(FormDesignerTest, ClosingWithChangesAsksAndAFailedSaveKeepsThem) {
  const std::string before = testing_support::ReadWholeFile(file);
  const auto nudged = [this] {
    auto designer = open();
    designer->scene().selectItem({0, 0});
    QTest::keyClick(view(*designer), Qt::Key_Right);
    return designer;
  };
  {
    auto designer = nudged();
    testing_support::ModalHand hand;
    hand.thenBox(QMessageBox::Cancel);
    designer->close();
    EXPECT_TRUE(designer->isVisible());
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
    hand.thenBox(QMessageBox::Yes);
    hand.thenBox();
    designer->close();
    fs::rename(away, dir.path());
    ASSERT_EQ(hand.boxes.size(), 2u);
    EXPECT_TRUE(hand.boxes[1].contains("Mine.inv")) << hand.boxes[1].toStdString();
    EXPECT_TRUE(designer->isVisible()) << "nothing was saved: the changes stay";
    EXPECT_TRUE(designer->document().modified());
    hand.thenBox(QMessageBox::Yes);
    designer->close();
    EXPECT_FALSE(designer->isVisible());
  }
  EXPECT_EQ(forms::ReadFormFile(file).bands[0].items[0].x, kNudge);

  // A form the reader would refuse (an item wider than any paper) is not written.
  const std::string good = testing_support::ReadWholeFile(file);
  auto designer = open();
  designer->document().change("Widen", [](forms::Form& form) { form.bands[0].items[0].width = 1000; });
  testing_support::ModalHand hand;
  hand.thenBox();
  click(*designer, "BtnSave");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_TRUE(hand.boxes[0].contains("Mine.inv")) << hand.boxes[0].toStdString();
  EXPECT_EQ(testing_support::ReadWholeFile(file), good);
  EXPECT_TRUE(designer->document().modified());
}

}  // namespace
}  // namespace report::designer
