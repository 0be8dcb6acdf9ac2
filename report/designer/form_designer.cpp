#include "report/designer/form_designer.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <iterator>

#include "report/designer/page_view.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/paper.h"
#include "ui_form_designer.h"

namespace report::designer {
namespace {

using forms::Band;
using forms::BandKind;
using forms::FormItem;
using forms::ItemKind;

constexpr int kPreviewDelayMs = 300;
constexpr qint64 kLargestPicture = 8 << 20;  // bytes: a form file holds a few of them

// Ends a preview's run once its first page is drawn.
struct FirstPageDone {};

// A window's connection as the preview reads it: every row is taken, and the window's own
// check of a row (with its side effects) is not asked.
class PreviewConnection : public forms::DataConnection {
 public:
  explicit PreviewConnection(forms::DataConnection& rows) : rows_(rows) {}
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() override { return rows_.Eof(); }
  std::optional<forms::FieldValue> Value(const std::string& field) override { return rows_.Value(field); }
  std::vector<std::string> FieldNames() const override { return rows_.FieldNames(); }

 private:
  forms::DataConnection& rows_;
};
constexpr BandKind kBandKinds[] = {BandKind::PageHeader, BandKind::Master, BandKind::Detail, BandKind::GroupFooter,
                                   BandKind::PageFooter};
constexpr forms::BarcodeKind kBarcodeKinds[] = {forms::BarcodeKind::PostNet, forms::BarcodeKind::Interleaved2of5,
                                                forms::BarcodeKind::Code39,  forms::BarcodeKind::Code128,
                                                forms::BarcodeKind::UPC,     forms::BarcodeKind::EAN};
constexpr forms::CompareOp kCompareOps[] = {forms::CompareOp::Equal, forms::CompareOp::NotEqual,
                                            forms::CompareOp::Less,  forms::CompareOp::Greater,
                                            forms::CompareOp::Empty, forms::CompareOp::NotEmpty};

// The papers offered, by their Windows paper codes.
struct Paper {
  const char* name;
  int code;
};
constexpr Paper kPapers[] = {{"Letter", 1}, {"Legal", 5}, {"A4", 9}};

// The paper of a page setup, or -1 for one not offered.
int paperOf(const PageSetup& page) {
  const auto* found = std::find_if(std::begin(kPapers), std::end(kPapers),
                                   [&](const Paper& paper) { return paper.code == page.paperCode; });
  return found == std::end(kPapers) ? -1 : static_cast<int>(found - std::begin(kPapers));
}

void setPaper(PageSetup& page, const Paper& paper, Orientation orientation) {
  const PaperSize size = *PaperSizeOfCode(paper.code);
  const bool upright = orientation == Orientation::Portrait;
  page.width = upright ? size.width : size.height;
  page.height = upright ? size.height : size.width;
  page.orientation = orientation;
  page.paperCode = paper.code;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

FormItem newItem(ItemKind kind, double width, double height, std::string template_ = {}) {
  FormItem item;
  item.kind = kind;
  item.width = width;
  item.height = height;
  item.text = std::move(template_);
  return item;
}

}  // namespace

FormDesigner::FormDesigner(const std::filesystem::path& file, DesignerData supplied, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FormDesigner>()), document_(file), data_(std::move(supplied)) {
  ui_->setupUi(this);
  choosePicture = [this] {
    return QFileDialog::getOpenFileName(this, tr("Picture"), {}, tr("Pictures (*.png *.jpg *.jpeg)"));
  };
  setWindowTitle(tr("Form Designer - %1").arg(text(file.stem().string())));
  scene_ = new BandScene(document_, this);
  ui_->ViewBands->setScene(scene_);
  ui_->ViewBands->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui_->Splitter->setStretchFactor(1, 1);
  ui_->Splitter->setSizes({170, 720, 290});
  for (const BandKind kind : kBandKinds) ui_->CmbBandKind->addItem(QString::fromUtf8(forms::BandKindName(kind)));
  ui_->CmbBandKind->setCurrentIndex(2);
  ui_->CmbJustify->addItems({tr("Left"), tr("Center"), tr("Right")});
  for (const forms::BarcodeKind kind : kBarcodeKinds)
    ui_->CmbBarcode->addItem(QString::fromUtf8(forms::BarcodeKindName(kind)));
  for (const forms::CompareOp op : kCompareOps) ui_->CmbVisibleOp->addItem(QString::fromUtf8(forms::CompareOpName(op)));
  for (const Paper& paper : kPapers) ui_->CmbPaper->addItem(QString::fromUtf8(paper.name));
  ui_->CmbOrientation->addItems({tr("Portrait"), tr("Landscape")});
  listData();

  QUndoStack& history = document_.history();
  connect(ui_->BtnUndo, &QPushButton::clicked, &history, &QUndoStack::undo);
  connect(ui_->BtnRedo, &QPushButton::clicked, &history, &QUndoStack::redo);
  connect(&history, &QUndoStack::canUndoChanged, ui_->BtnUndo, &QWidget::setEnabled);
  connect(&history, &QUndoStack::canRedoChanged, ui_->BtnRedo, &QWidget::setEnabled);
  ui_->BtnUndo->setEnabled(false);
  ui_->BtnRedo->setEnabled(false);
  new QShortcut(QKeySequence::Undo, this, [&history] { history.undo(); });
  auto* redo = new QShortcut(this);
  redo->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  connect(redo, &QShortcut::activated, &history, &QUndoStack::redo);
  new QShortcut(QKeySequence::Save, this, [this] { save(); });

  connect(ui_->BtnAddText, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Text, 1.5, 0.2, "Text")); });
  connect(ui_->BtnAddField, &QPushButton::clicked, this, &FormDesigner::addField);
  connect(ui_->TreeFields, &QTreeWidget::itemDoubleClicked, this, &FormDesigner::addField);
  connect(ui_->BtnAddLine, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Line, 2, 0)); });
  connect(ui_->BtnAddBox, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Box, 2, 0.5)); });
  connect(ui_->BtnAddBarcode, &QPushButton::clicked, this,
          [this] { addItem(newItem(ItemKind::Barcode, 2, 0.5, "12345678")); });
  connect(ui_->BtnAddPicture, &QPushButton::clicked, this, &FormDesigner::addPicture);
  connect(ui_->BtnDelete, &QPushButton::clicked, scene_, &BandScene::removeSelected);
  connect(ui_->BtnAddBand, &QPushButton::clicked, this, &FormDesigner::addBand);
  connect(ui_->BtnRemoveBand, &QPushButton::clicked, this, &FormDesigner::removeBand);
  connect(ui_->BtnSave, &QPushButton::clicked, this, &FormDesigner::save);
  connect(ui_->BtnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(scene_, &BandScene::selectionMoved, this, &FormDesigner::showSelection);
  connectProperties();

  previewTimer_ = new QTimer(this);
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(kPreviewDelayMs);
  connect(previewTimer_, &QTimer::timeout, this, &FormDesigner::refreshPreview);
  connect(&document_, &FormDocument::changed, previewTimer_, qOverload<>(&QTimer::start));
  ui_->PanelPreview->setVisible(!data_.connections.empty());
  showSelection();
  refreshPreview();
  ui_->ViewBands->setFocus();
}

// The scene goes before the document it shows.
FormDesigner::~FormDesigner() { delete scene_; }

PageView& FormDesigner::preview() { return *ui_->Preview; }

void FormDesigner::listData() {
  std::vector<std::string> parameters;
  for (const auto& [name, value] : data_.parameters) parameters.push_back(name);
  const auto addGroup = [this](const std::string& name, const std::vector<std::string>& fields) {
    auto* group = new QTreeWidgetItem(ui_->TreeFields, {text(name)});
    for (const std::string& field : fields) {
      auto* leaf = new QTreeWidgetItem(group, {text(field)});
      leaf->setData(0, Qt::UserRole, text(name + "." + field));
    }
  };
  for (const auto& [name, connection] : data_.connections) addGroup(name, connection->FieldNames());
  if (!parameters.empty()) addGroup("Param", parameters);
  ui_->CmbVisibleField->addItem(QString());  // always shown
  for (QTreeWidgetItemIterator it(ui_->TreeFields); *it; ++it)
    if (!(*it)->data(0, Qt::UserRole).isNull()) ui_->CmbVisibleField->addItem((*it)->data(0, Qt::UserRole).toString());
  ui_->TreeFields->expandAll();
}

void FormDesigner::refreshPreview() {
  previewTimer_->stop();
  if (data_.connections.empty()) return;
  const forms::Form& form = document_.form();
  std::vector<PreviewConnection> connections;
  connections.reserve(data_.connections.size());
  forms::FormRunner runner(form);
  for (const auto& [name, connection] : data_.connections)
    runner.AddConnection(name, connections.emplace_back(*connection));
  for (const auto& [name, value] : data_.parameters) runner.SetParameter(name, value);
  std::optional<Page> first;
  try {
    runner.Run([&first](Page&& page) {
      first = std::move(page);
      throw FirstPageDone{};
    });
  } catch (const FirstPageDone&) {
  } catch (const std::exception& error) {
    return ui_->Preview->setMessage(QString::fromUtf8(error.what()));
  }
  if (!first) return ui_->Preview->setMessage(tr("No row of the data makes a page of this form."));
  ui_->Preview->setDocument(Document{form.title, form.page, {std::move(*first)}});
}

void FormDesigner::addItem(FormItem item) {
  int band = scene_->currentBand();
  if (band < 0 && !document_.form().bands.empty()) band = 0;
  if (band < 0) return;
  const ItemRef added{band, static_cast<int>(document_.form().bands[static_cast<std::size_t>(band)].items.size())};
  document_.change(tr("Add"),
                   [&](forms::Form& form) { form.bands[static_cast<std::size_t>(band)].items.push_back(item); });
  scene_->selectItem(added);
  ui_->ViewBands->setFocus();
}

void FormDesigner::addField() {
  const QTreeWidgetItem* field = ui_->TreeFields->currentItem();
  if (!field || field->data(0, Qt::UserRole).isNull()) return;
  addItem(newItem(ItemKind::Text, 1.5, 0.2, "{" + field->data(0, Qt::UserRole).toString().toStdString() + "}"));
}

void FormDesigner::addPicture() {
  const QString name = choosePicture();
  if (name.isEmpty()) return;
  QFile file(name);
  if (file.size() > kLargestPicture)
    return warn(tr("%1 is too large for a form: a picture may hold %2 MB at the most.").arg(name).arg(kLargestPicture >> 20));
  if (!file.open(QIODevice::ReadOnly)) return warn(tr("%1 cannot be read.").arg(name));
  const QByteArray bytes = file.readAll();
  const QImage image = QImage::fromData(bytes);
  if (image.isNull() || image.width() == 0) return warn(tr("%1 is not a PNG or JPEG picture.").arg(name));
  FormItem item = newItem(ItemKind::Image, 2, 2.0 * image.height() / image.width());
  item.image = bytes.toStdString();
  addItem(std::move(item));
}

void FormDesigner::addBand() {
  const int after = scene_->currentBand();
  Band band;
  band.kind = kBandKinds[ui_->CmbBandKind->currentIndex()];
  band.newPage = band.kind == BandKind::Master;
  const int at = after < 0 ? static_cast<int>(document_.form().bands.size()) : after + 1;
  scene_->clearSelection();
  document_.change(tr("Add Band"), [&](forms::Form& form) { form.bands.insert(form.bands.begin() + at, band); });
  scene_->selectBand(at);
}

void FormDesigner::removeBand() {
  const int band = scene_->currentBand();
  if (band < 0) return;
  scene_->clearSelection();
  document_.change(tr("Remove Band"), [&](forms::Form& form) { form.bands.erase(form.bands.begin() + band); });
}

void FormDesigner::showSelection() {
  const std::set<ItemRef> items = scene_->selectedItems();
  const int band = scene_->currentBand();
  ui_->GrpItem->setEnabled(!items.empty());
  ui_->GrpBand->setEnabled(band >= 0);
  ui_->BtnDelete->setEnabled(!items.empty());
  ui_->BtnRemoveBand->setEnabled(band >= 0);
  const QList<QWidget*> fields = ui_->PanelProperties->findChildren<QWidget*>();
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* w : fields) quiet.push_back(std::make_unique<QSignalBlocker>(w));
  if (!items.empty()) {
    const FormItem& item = document_.item(*items.begin());
    const bool isText = item.kind == ItemKind::Text;
    ui_->EdText->setText(text(item.text));
    ui_->EdText->setEnabled(isText || item.kind == ItemKind::Barcode);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->SpFontSize, ui_->CkBold, ui_->CmbJustify, ui_->CkWrap})
      w->setEnabled(isText);
    ui_->SpShade->setEnabled(item.kind == ItemKind::Box);
    ui_->SpShade->setValue(item.shade);
    ui_->CmbBarcode->setEnabled(item.kind == ItemKind::Barcode);
    ui_->CmbBarcode->setCurrentIndex(static_cast<int>(
        std::find(std::begin(kBarcodeKinds), std::end(kBarcodeKinds), item.barcode) - std::begin(kBarcodeKinds)));
    ui_->CmbVisibleField->setCurrentText(text(item.visibleWhen.field));
    ui_->CmbVisibleOp->setCurrentIndex(static_cast<int>(
        std::find(std::begin(kCompareOps), std::end(kCompareOps), item.visibleWhen.op) - std::begin(kCompareOps)));
    ui_->EdVisibleValue->setText(text(item.visibleWhen.value));
    ui_->SpX->setValue(item.x);
    ui_->SpY->setValue(item.y);
    ui_->SpWidth->setValue(item.width);
    ui_->SpHeight->setValue(item.height);
    ui_->SpFontSize->setValue(item.font.points);
    ui_->CkBold->setChecked(item.font.bold);
    ui_->CmbJustify->setCurrentIndex(static_cast<int>(item.justify));
    ui_->CkWrap->setChecked(item.wrap);
  }
  if (band >= 0) {
    const Band& source = document_.form().bands[static_cast<std::size_t>(band)];
    ui_->EdBandName->setText(text(source.name));
    ui_->CmbConnection->clear();
    for (const auto& [name, connection] : data_.connections) ui_->CmbConnection->addItem(text(name));
    ui_->CmbConnection->setCurrentText(text(source.connection));
    ui_->SpBandHeight->setValue(source.height);
    ui_->CkNewPage->setChecked(source.newPage);
  }
  const forms::Form& form = document_.form();
  ui_->CmbPaper->setCurrentIndex(paperOf(form.page));
  ui_->CmbOrientation->setCurrentIndex(form.page.orientation == Orientation::Portrait ? 0 : 1);
  ui_->SpMarginLeft->setValue(form.margins.left);
  ui_->SpMarginTop->setValue(form.margins.top);
  ui_->SpMarginRight->setValue(form.margins.right);
  ui_->SpMarginBottom->setValue(form.margins.bottom);
}

void FormDesigner::editItems(const QString& what, const std::function<void(FormItem&)>& edit) {
  const std::set<ItemRef> items = scene_->selectedItems();
  document_.change(what, [&](forms::Form& form) {
    for (const ItemRef& ref : items) edit(FormDocument::item(form, ref));
  });
}

void FormDesigner::editBand(const QString& what, const std::function<void(Band&)>& edit) {
  const int band = scene_->currentBand();
  if (band < 0) return;
  document_.change(what, [&](forms::Form& form) { edit(form.bands[static_cast<std::size_t>(band)]); });
}

void FormDesigner::connectProperties() {
  using Spin = QDoubleSpinBox;
  const auto onValue = [this](Spin* spin, const QString& what, double FormItem::*member) {
    connect(spin, &Spin::valueChanged, this,
            [this, what, member](double v) { editItems(what, [&](FormItem& item) { item.*member = v; }); });
  };
  onValue(ui_->SpX, tr("Left"), &FormItem::x);
  onValue(ui_->SpY, tr("Top"), &FormItem::y);
  onValue(ui_->SpWidth, tr("Width"), &FormItem::width);
  onValue(ui_->SpHeight, tr("Height"), &FormItem::height);
  connect(ui_->EdText, &QLineEdit::editingFinished, this,
          [this] { editItems(tr("Text"), [&](FormItem& item) { item.text = ui_->EdText->text().toStdString(); }); });
  connect(ui_->SpFontSize, &Spin::valueChanged, this,
          [this](double v) { editItems(tr("Font Size"), [&](FormItem& item) { item.font.points = v; }); });
  connect(ui_->CkBold, &QCheckBox::toggled, this,
          [this](bool on) { editItems(tr("Bold"), [&](FormItem& item) { item.font.bold = on; }); });
  connect(ui_->CmbJustify, &QComboBox::currentIndexChanged, this, [this](int index) {
    editItems(tr("Align"), [&](FormItem& item) { item.justify = static_cast<Justify>(index); });
  });
  connect(ui_->CkWrap, &QCheckBox::toggled, this,
          [this](bool on) { editItems(tr("Wrap"), [&](FormItem& item) { item.wrap = on; }); });
  connect(ui_->SpShade, &QSpinBox::valueChanged, this,
          [this](int v) { editItems(tr("Shade"), [&](FormItem& item) { item.shade = v; }); });
  connect(ui_->CmbBarcode, &QComboBox::currentIndexChanged, this, [this](int index) {
    editItems(tr("Bar Code"), [&](FormItem& item) { item.barcode = kBarcodeKinds[index]; });
  });
  const auto setShownWhen = [this] {
    editItems(tr("Shown When"),
              [&](FormItem& item) { item.visibleWhen.field = ui_->CmbVisibleField->currentText().toStdString(); });
  };
  connect(ui_->CmbVisibleField, &QComboBox::activated, this, setShownWhen);
  connect(ui_->CmbVisibleField->lineEdit(), &QLineEdit::editingFinished, this, setShownWhen);
  connect(ui_->CmbVisibleOp, &QComboBox::currentIndexChanged, this, [this](int index) {
    editItems(tr("Shown When"), [&](FormItem& item) { item.visibleWhen.op = kCompareOps[index]; });
  });
  connect(ui_->EdVisibleValue, &QLineEdit::editingFinished, this, [this] {
    editItems(tr("Shown When"),
              [&](FormItem& item) { item.visibleWhen.value = ui_->EdVisibleValue->text().toStdString(); });
  });

  const auto setPage = [this] {
    const int paper = ui_->CmbPaper->currentIndex();
    if (paper < 0) return;
    const Orientation orientation =
        ui_->CmbOrientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
    document_.change(tr("Paper"), [&](forms::Form& form) { setPaper(form.page, kPapers[paper], orientation); });
  };
  connect(ui_->CmbPaper, &QComboBox::currentIndexChanged, this, setPage);
  connect(ui_->CmbOrientation, &QComboBox::currentIndexChanged, this, setPage);
  const auto onMargin = [this](Spin* spin, double forms::FormMargins::*side) {
    connect(spin, &Spin::valueChanged, this, [this, side](double v) {
      document_.change(tr("Margin"), [&](forms::Form& form) { form.margins.*side = v; });
    });
  };
  onMargin(ui_->SpMarginLeft, &forms::FormMargins::left);
  onMargin(ui_->SpMarginTop, &forms::FormMargins::top);
  onMargin(ui_->SpMarginRight, &forms::FormMargins::right);
  onMargin(ui_->SpMarginBottom, &forms::FormMargins::bottom);

  connect(ui_->EdBandName, &QLineEdit::editingFinished, this, [this] {
    editBand(tr("Band Name"), [&](Band& band) { band.name = ui_->EdBandName->text().toStdString(); });
  });
  const auto setConnection = [this] {
    editBand(tr("Band Data"), [&](Band& band) { band.connection = ui_->CmbConnection->currentText().toStdString(); });
  };
  connect(ui_->CmbConnection, &QComboBox::activated, this, setConnection);
  connect(ui_->CmbConnection->lineEdit(), &QLineEdit::editingFinished, this, setConnection);
  connect(ui_->SpBandHeight, &Spin::valueChanged, this,
          [this](double v) { editBand(tr("Band Height"), [&](Band& band) { band.height = v; }); });
  connect(ui_->CkNewPage, &QCheckBox::toggled, this,
          [this](bool on) { editBand(tr("New Page"), [&](Band& band) { band.newPage = on; }); });
}

bool FormDesigner::save() {
  try {
    document_.save();
    return true;
  } catch (const std::exception& error) {
    warn(QString::fromUtf8(error.what()));
    return false;
  }
}

void FormDesigner::warn(const QString& message) { QMessageBox::warning(this, windowTitle(), message); }

bool FormDesigner::mayClose() {
  if (!document_.modified()) return true;
  const auto answer = QMessageBox::question(this, windowTitle(), tr("Save the changes to this form?"),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::No || (answer == QMessageBox::Yes && save());
}

void FormDesigner::done(int result) {
  if (closing_ || mayClose()) {
    closing_ = true;
    QDialog::done(result);
  }
}

void FormDesigner::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The page's top left corner first, where a form starts.
  ui_->ViewBands->horizontalScrollBar()->setValue(ui_->ViewBands->horizontalScrollBar()->minimum());
  ui_->ViewBands->verticalScrollBar()->setValue(ui_->ViewBands->verticalScrollBar()->minimum());
}

void FormDesigner::closeEvent(QCloseEvent* event) {
  if (closing_ || mayClose()) {
    closing_ = true;
    return QDialog::closeEvent(event);
  }
  event->ignore();
}

}  // namespace report::designer
