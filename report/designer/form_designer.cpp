/*
 * Runs the form designer dialog: a tree of data fields, the BandScene of the form's bands, a panel
 * of property editors and a preview, all working on one FormDocument with an undo history. Each
 * edit, from buttons, shortcuts, the clipboard or an editor, becomes a document change; the change
 * rebuilds the scene, which emits selectionMoved, and showSelection refills every editor from the
 * form with its signals blocked, so showing a value never writes it back. bind pairs each editor
 * with a show function kept in shows_ and an edit handler that writes the editor's value into each
 * selected item or the current band, turning a failed check into a warning. The same change
 * restarts a single-shot timer whose timeout runs the form on the supplied connections and shows
 * its first page. Closing asks through mayClose, which may save, and saving asks before
 * overwriting a file changed on disk.
 */
#include "report/designer/form_designer.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <iterator>

#include "report/designer/page_view.h"
#include "report/designer/property_widgets.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/forms/form_text.h"
#include "report/paper.h"
#include "ui_form_designer.h"

namespace report::designer {
namespace {

using forms::Band;
using forms::BandKind;
using forms::FormItem;
using forms::ItemKind;

// Changes closer together than this give a single preview.
constexpr int kPreviewDelayMs = 300;
// 8 << 20 bytes is 8 MB; the warning shows it as kLargestPicture >> 20, i.e. 8.
constexpr qint64 kLargestPicture = 8 << 20;  // bytes: a form file holds a few of them
// The clipboard format copy writes and paste reads; clipboard content without it is ignored by
// paste.
constexpr char kItemsMime[] = "application/x-corrindel-form-items";
// The n-th paste since the last copy lands n x 1/8 in right and down of the copied place.
constexpr double kPasteOffset = 0.125;  // inches each paste lands further on
// Kept apart from BandScene's keys 1 and 2, so typing never merges with a move or resize.
constexpr int kTypingKey = 3;          // merge key kind of typing into one text

// Ends a preview's run once its first page is drawn.
struct FirstPageDone {};

// A window's connection as the preview reads it: every row is taken, and the window's own
// check of a row (with its side effects) is not asked.
class PreviewConnection : public forms::DataConnection {
 public:
  // Holds a reference, so the wrapped connection must outlive it; First and Next move the wrapped
  // connection's own cursor.
  explicit PreviewConnection(forms::DataConnection& rows) : rows_(rows) {}
  void First() override { rows_.First(); }
  void Next() override { rows_.Next(); }
  bool Eof() override { return rows_.Eof(); }
  std::optional<forms::FieldValue> Value(const std::string& field) override { return rows_.Value(field); }
  std::vector<std::string> FieldNames() const override { return rows_.FieldNames(); }

 private:
  forms::DataConnection& rows_;
};
// CmbBandKind lists these in this order and addBand indexes this array by the combo's index, so
// index 2 in the constructor picks Detail.
constexpr BandKind kBandKinds[] = {BandKind::PageHeader, BandKind::Master, BandKind::Detail, BandKind::GroupFooter,
                                   BandKind::PageFooter};
// The combo index is cast straight to the enumeration, so this order must match its values, as the
// static_assert below requires.
constexpr forms::BarcodeKind kBarcodeKinds[] = {forms::BarcodeKind::PostNet, forms::BarcodeKind::Interleaved2of5,
                                                forms::BarcodeKind::Code39,  forms::BarcodeKind::Code128,
                                                forms::BarcodeKind::UPC,     forms::BarcodeKind::EAN};
constexpr forms::CompareOp kCompareOps[] = {forms::CompareOp::Equal, forms::CompareOp::NotEqual,
                                            forms::CompareOp::Less,  forms::CompareOp::Greater,
                                            forms::CompareOp::Empty, forms::CompareOp::NotEmpty};
// The fonts every output draws alike (fonts.h); others may be typed.
constexpr const char* kFonts[] = {"Arial", "Times New Roman", "Courier New"};

// The lists of a choice hold an enumeration's values in their order, so an entry's place is
// the value.
template <class E, std::size_t N>
constexpr bool InOrder(const E (&values)[N]) {
  // E.g. kCompareOps[2] must be Less with value 2.
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(values[i]) != i) return false;
  return true;
}
// kBandKinds needs no check: its combo is read through the array, not cast.
static_assert(InOrder(kBarcodeKinds) && InOrder(kCompareOps));

// An edit a property's check refused: why, for the user.
struct Refused {
  QString why;
};

// The papers offered, by their Windows paper codes.
struct Paper {
  const char* name;
  int code;
};
// CmbPaper lists these in this order, so paperOf's index is a combo index.
constexpr Paper kPapers[] = {{"Letter", 1}, {"Legal", 5}, {"A4", 9}};

// The paper of a page setup, or -1 for one not offered.
int paperOf(const PageSetup& page) {
  // A page with another code gives -1, which shows CmbPaper with no choice.
  const auto* found = std::find_if(std::begin(kPapers), std::end(kPapers),
                                   [&](const Paper& paper) { return paper.code == page.paperCode; });
  return found == std::end(kPapers) ? -1 : static_cast<int>(found - std::begin(kPapers));
}

void setPaper(PageSetup& page, const Paper& paper, Orientation orientation) {
  // Portrait takes the paper's width and height as they are; landscape swaps them, so a paper of w
  // x h gives a page h wide and w high.
  const PaperSize size = *PaperSizeOfCode(paper.code);
  const bool upright = orientation == Orientation::Portrait;
  page.width = upright ? size.width : size.height;
  page.height = upright ? size.height : size.width;
  page.orientation = orientation;
  page.paperCode = paper.code;
}

// The std::string is read as UTF-8.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// How each kind of editor shows a property's value, reads it back and tells of an edit. A
// choice from a fixed list holds an enumeration; an editable one a name.
void showIn(QDoubleSpinBox* w, double v) { w->setValue(v); }
void showIn(QSpinBox* w, int v) { w->setValue(v); }
void showIn(QCheckBox* w, bool v) { w->setChecked(v); }
template <class E>
  requires std::is_enum_v<E>
void showIn(QComboBox* w, E v) {
  // An enumeration is shown as the combo index of its value, which holds only while the list is in
  // enumeration order.
  w->setCurrentIndex(static_cast<int>(v));
}
// An editable combo shows the name as text, even one its list does not hold.
void showIn(QComboBox* w, const std::string& v) { w->setCurrentText(text(v)); }
void showIn(QLineEdit* w, const std::string& v) { w->setText(text(v)); }
void showIn(QPlainTextEdit* w, const std::string& v) {
  if (w->toPlainText() != text(v)) w->setPlainText(text(v));  // the cursor stays while typing
}
void showIn(ColorButton* w, std::uint32_t v) { w->setColor(v); }
void showIn(SidesEdit* w, std::uint8_t v) { w->setSides(v); }

void readFrom(QDoubleSpinBox* w, double& v) { v = w->value(); }
void readFrom(QSpinBox* w, int& v) { v = w->value(); }
void readFrom(QCheckBox* w, bool& v) { v = w->isChecked(); }
template <class E>
  requires std::is_enum_v<E>
void readFrom(QComboBox* w, E& v) {
  v = static_cast<E>(w->currentIndex());
}
void readFrom(QComboBox* w, std::string& v) { v = w->currentText().toStdString(); }
void readFrom(QLineEdit* w, std::string& v) { v = w->text().toStdString(); }
void readFrom(QPlainTextEdit* w, std::string& v) { v = w->toPlainText().toStdString(); }
void readFrom(ColorButton* w, std::uint32_t& v) { v = w->color(); }
void readFrom(SidesEdit* w, std::uint8_t& v) { v = w->sides(); }

// The signal by which each editor tells of an edit.
auto edited(QDoubleSpinBox*) { return &QDoubleSpinBox::valueChanged; }
auto edited(QSpinBox*) { return &QSpinBox::valueChanged; }
auto edited(QCheckBox*) { return &QCheckBox::toggled; }
// A line edit reports only when editing finishes, not on each key; a plain text edit reports every
// key, hence the typing merge key in bind.
auto edited(QLineEdit*) { return &QLineEdit::editingFinished; }
auto edited(QPlainTextEdit*) { return &QPlainTextEdit::textChanged; }
auto edited(ColorButton*) { return &ColorButton::colorChanged; }
auto edited(SidesEdit*) { return &SidesEdit::sidesChanged; }

template <class W, class F>
void onEdit(W* w, QObject* context, F f) {
  // The context object ends the connection when the dialog goes.
  QObject::connect(w, edited(w), context, f);
}
// A fixed list tells of a new choice; an editable one of a name picked or typed.
template <class F>
void onEdit(QComboBox* w, QObject* context, F f) {
  // NoInsert keeps typed names out of the list; a pick reports through activated and typing
  // through editingFinished, so one edit may report twice.
  if (!w->isEditable()) return void(QObject::connect(w, &QComboBox::currentIndexChanged, context, f));
  w->setInsertPolicy(QComboBox::NoInsert);
  QObject::connect(w, &QComboBox::activated, context, f);
  QObject::connect(w->lineEdit(), &QLineEdit::editingFinished, context, f);
}

// Every other field keeps the FormItem default; the text is the sample or field template.
FormItem newItem(ItemKind kind, double width, double height, std::string template_ = {}) {
  FormItem item;
  item.kind = kind;
  item.width = width;
  item.height = height;
  item.text = std::move(template_);
  return item;
}

}  // namespace

// addPicture takes its file name from choosePicture, set here to an open-file dialog; an empty
// name cancels.
FormDesigner::FormDesigner(const std::filesystem::path& file, DesignerData supplied, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FormDesigner>()), document_(file), data_(std::move(supplied)) {
  ui_->setupUi(this);
  choosePicture = [this] {
    return QFileDialog::getOpenFileName(this, tr("Picture"), {}, tr("Pictures (*.png *.jpg *.jpeg)"));
  };
  setWindowTitle(tr("Form Designer - %1").arg(text(file.stem().string())));
  // The scene is a child of the dialog but is deleted in the destructor, before the document it
  // shows.
  scene_ = new BandScene(document_, this);
  ui_->ViewBands->setScene(scene_);
  ui_->ViewBands->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui_->Splitter->setStretchFactor(1, 1);
  // Starting widths of the field tree, the bands and the properties.
  ui_->Splitter->setSizes({170, 700, 330});
  for (const BandKind kind : kBandKinds) ui_->CmbBandKind->addItem(QString::fromUtf8(forms::BandKindName(kind)));
  // Index 2 is Detail in kBandKinds.
  ui_->CmbBandKind->setCurrentIndex(2);
  ui_->CmbJustify->addItems({tr("Left"), tr("Center"), tr("Right")});
  for (const forms::BarcodeKind kind : kBarcodeKinds)
    ui_->CmbBarcode->addItem(QString::fromUtf8(forms::BarcodeKindName(kind)));
  for (const forms::CompareOp op : kCompareOps)
    for (QComboBox* test : {ui_->CmbVisibleOp, ui_->CmbBandVisibleOp})
      test->addItem(QString::fromUtf8(forms::CompareOpName(op)));
  for (const char* font : kFonts) ui_->CmbFont->addItem(QString::fromUtf8(font));
  for (const Paper& paper : kPapers) ui_->CmbPaper->addItem(QString::fromUtf8(paper.name));
  ui_->CmbOrientation->addItems({tr("Portrait"), tr("Landscape")});
  // listData runs before connectProperties and showSelection because it fills the condition field
  // combos they use.
  listData();

  QUndoStack& history = document_.history();
  connect(ui_->BtnUndo, &QPushButton::clicked, &history, &QUndoStack::undo);
  connect(ui_->BtnRedo, &QPushButton::clicked, &history, &QUndoStack::redo);
  connect(&history, &QUndoStack::canUndoChanged, ui_->BtnUndo, &QWidget::setEnabled);
  connect(&history, &QUndoStack::canRedoChanged, ui_->BtnRedo, &QWidget::setEnabled);
  // Undo and redo start disabled; canUndoChanged and canRedoChanged only report later changes.
  ui_->BtnUndo->setEnabled(false);
  ui_->BtnRedo->setEnabled(false);
  new QShortcut(QKeySequence::Undo, this, [&history] { history.undo(); });
  auto* redo = new QShortcut(this);
  redo->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  connect(redo, &QShortcut::activated, &history, &QUndoStack::redo);
  new QShortcut(QKeySequence::Save, this, [this] { save(); });
  // On the bands only: in a text field the same keys copy and paste its text.
  for (const auto& [keys, command] : {std::pair{QKeySequence::Copy, &FormDesigner::copy},
                                      std::pair{QKeySequence::Cut, &FormDesigner::cut},
                                      std::pair{QKeySequence::Paste, &FormDesigner::paste}})
    new QShortcut(keys, ui_->ViewBands, [this, run = command] { (this->*run)(); }, Qt::WidgetWithChildrenShortcut);
  connect(ui_->BtnCopy, &QPushButton::clicked, this, &FormDesigner::copy);
  connect(ui_->BtnCut, &QPushButton::clicked, this, &FormDesigner::cut);
  connect(ui_->BtnPaste, &QPushButton::clicked, this, &FormDesigner::paste);

  connect(ui_->BtnAddText, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Text, 1.5, 0.2, "Text")); });
  connect(ui_->BtnAddParagraph, &QPushButton::clicked, this,
          [this] { addItem(newItem(ItemKind::Paragraph, 3, 1, "Paragraph")); });
  connect(ui_->BtnAddField, &QPushButton::clicked, this, &FormDesigner::addField);
  connect(ui_->TreeFields, &QTreeWidget::itemDoubleClicked, this, &FormDesigner::addField);
  connect(ui_->BtnAddLine, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Line, 2, 0)); });
  connect(ui_->BtnAddBox, &QPushButton::clicked, this, [this] { addItem(newItem(ItemKind::Box, 2, 0.5)); });
  connect(ui_->BtnAddBarcode, &QPushButton::clicked, this,
          [this] { addItem(newItem(ItemKind::Barcode, 2, 0.5, "12345678")); });
  connect(ui_->BtnAddPicture, &QPushButton::clicked, this, &FormDesigner::addPicture);
  connect(ui_->BtnDelete, &QPushButton::clicked, scene_, [this] { scene_->removeSelected(tr("Delete")); });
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
  // Each change restarts the timer, so only the last of a quick run of changes refreshes.
  connect(&document_, &FormDocument::changed, previewTimer_, qOverload<>(&QTimer::start));
  // Without connections the preview panel is hidden and refreshPreview returns at once.
  ui_->PanelPreview->setVisible(!data_.connections.empty());
  showSelection();
  refreshPreview();
  ui_->ViewBands->setFocus();
}

// The scene goes before the document it shows.
FormDesigner::~FormDesigner() { delete scene_; }

PageView& FormDesigner::preview() { return *ui_->Preview; }

// Each leaf keeps "connection.field" under Qt::UserRole, e.g. "Orders.Total"; group rows keep
// nothing, which is how addField and the condition lists skip them. Parameters form a group named
// Param.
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
  for (QComboBox* field : {ui_->CmbVisibleField, ui_->CmbBandVisibleField}) {
    field->addItem(QString());  // always shown
    for (QTreeWidgetItemIterator it(ui_->TreeFields); *it; ++it)
      if (!(*it)->data(0, Qt::UserRole).isNull()) field->addItem((*it)->data(0, Qt::UserRole).toString());
  }
  ui_->TreeFields->expandAll();
}

void FormDesigner::refreshPreview() {
  // A direct call stops any pending timer run.
  previewTimer_->stop();
  if (data_.connections.empty()) return;
  const forms::Form& form = document_.form();
  std::vector<PreviewConnection> connections;
  // The reserve keeps emplace_back from reallocating, so the references it returns stay valid for
  // the runner.
  connections.reserve(data_.connections.size());
  forms::FormRunner runner(form, document_.path());
  for (const auto& [name, connection] : data_.connections)
    runner.AddConnection(name, connections.emplace_back(*connection));
  for (const auto& [name, value] : data_.parameters) runner.SetParameter(name, value);
  std::optional<Page> first;
  try {
    // The page callback throws FirstPageDone after the first page to end the run; it is caught and
    // ignored, while any other error is shown as the preview's message.
    runner.Run([&first](Page&& page) {
      first = std::move(page);
      throw FirstPageDone{};
    });
  } catch (const FirstPageDone&) {
  } catch (const std::exception& error) {
    return ui_->Preview->setMessage(QString::fromUtf8(error.what()));
  }
  if (!first) return ui_->Preview->setMessage(tr("No row of the data makes a page of this form."));
  // A document of that one page, with the form's title and page setup.
  ui_->Preview->setDocument(Document{form.title, form.page, {std::move(*first)}});
}

// The item goes into the current band, or band 0 when none is selected, and nothing happens
// without bands. Its ref is the band's item count taken before push_back, e.g. {band, 3} for a
// band of 3 items, so it can be selected after the rebuild.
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

// A text item whose text is the field wrapped in braces, e.g. "{Orders.Total}"; group rows and no
// current row add nothing.
void FormDesigner::addField() {
  const QTreeWidgetItem* field = ui_->TreeFields->currentItem();
  if (!field || field->data(0, Qt::UserRole).isNull()) return;
  addItem(newItem(ItemKind::Text, 1.5, 0.2, "{" + field->data(0, Qt::UserRole).toString().toStdString() + "}"));
}

// The size is checked before reading; the image is 2 in wide and as high as its aspect gives, e.g.
// 400 x 300 px makes 1.5 in; the zero-width check keeps the division defined.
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

// The band goes after the current one, or last when none; a Master band starts a new page by
// default. The selection is cleared first because indices after the new band shift, and the new
// band is selected after the change.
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

// Clearing first keeps the rebuild from selecting again by indices that now name other bands.
void FormDesigner::removeBand() {
  const int band = scene_->currentBand();
  if (band < 0) return;
  scene_->clearSelection();
  document_.change(tr("Remove Band"), [&](forms::Form& form) { form.bands.erase(form.bands.begin() + band); });
}

// The QSignalBlocker of every editor lives until this returns, so setting values here sends no
// edits. The connection list is refilled only with a band selected; the item shown is the first
// selected in ItemRef order, while an edit writes every selected item. The page fields are shown
// always.
void FormDesigner::showSelection() {
  const std::set<ItemRef> items = scene_->selectedItems();
  const int band = scene_->currentBand();
  ui_->GrpItem->setEnabled(!items.empty());
  ui_->GrpBand->setEnabled(band >= 0);
  for (QPushButton* button : {ui_->BtnDelete, ui_->BtnCut, ui_->BtnCopy}) button->setEnabled(!items.empty());
  ui_->BtnRemoveBand->setEnabled(band >= 0);
  const QList<QWidget*> fields = ui_->PanelProperties->findChildren<QWidget*>();
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* w : fields) quiet.push_back(std::make_unique<QSignalBlocker>(w));
  const forms::Form& form = document_.form();
  if (band >= 0) {
    ui_->CmbConnection->clear();
    for (const auto& [name, connection] : data_.connections) ui_->CmbConnection->addItem(text(name));
  }
  const FormItem* item = items.empty() ? nullptr : &form.bands[items.begin()->band].items[items.begin()->item];
  const Band* source = band < 0 ? nullptr : &form.bands[static_cast<std::size_t>(band)];
  for (const auto& show : shows_) show(item, source);
  ui_->CmbPaper->setCurrentIndex(paperOf(form.page));
  ui_->CmbOrientation->setCurrentIndex(form.page.orientation == Orientation::Portrait ? 0 : 1);
  ui_->SpMarginLeft->setValue(form.margins.left);
  ui_->SpMarginTop->setValue(form.margins.top);
  ui_->SpMarginRight->setValue(form.margins.right);
  ui_->SpMarginBottom->setValue(form.margins.bottom);
}

// One change applies edit to each selected item; mergeKey 0 is used for all but typing.
void FormDesigner::editItems(const QString& what, const std::function<void(FormItem&)>& edit, int mergeKey) {
  const std::set<ItemRef> items = scene_->selectedItems();
  document_.change(
      what, [&](forms::Form& form) {
        for (const ItemRef& ref : items) edit(FormDocument::item(form, ref));
      },
      mergeKey);
}

// Nothing changes when no band is current.
void FormDesigner::editBand(const QString& what, const std::function<void(Band&)>& edit) {
  const int band = scene_->currentBand();
  if (band < 0) return;
  document_.change(what, [&](forms::Form& form) { edit(form.bands[static_cast<std::size_t>(band)]); });
}

// The show function disables an item editor whose kind list is not empty and lacks the item's
// kind; band editors are only enabled through their group. The edit handler reads the editor into
// a value of the accessed field's type, e.g. std::string for text or double for x.
template <class Target, class W, class Access>
void FormDesigner::bind(W* widget, const QString& what, Access access, std::vector<ItemKind> kinds,
                        std::function<QString(const Target&)> check) {
  constexpr bool isItem = std::is_same_v<Target, FormItem>;
  shows_.push_back([widget, access, kinds](const FormItem* item, const Band* band) {
    const Target* target;
    if constexpr (isItem) {
      target = item;
    } else {
      target = band;
    }
    // With nothing of its kind selected the editor keeps its last value.
    if (!target) return;
    if constexpr (isItem)
      widget->setEnabled(kinds.empty() || std::find(kinds.begin(), kinds.end(), item->kind) != kinds.end());
    showIn(widget, access(*target));
  });
  onEdit(widget, this, [this, widget, what, access, check] {
    std::remove_cvref_t<decltype(access(std::declval<Target&>()))> value;
    readFrom(widget, value);
    const auto edit = [&](Target& target) {
      access(target) = value;
      // The check runs after assigning, so it sees the whole condition with the new part in it.
      if (check)
        if (const QString why = check(target); !why.isEmpty()) throw Refused{why};
    };
    try {
      if constexpr (isItem) {
        // Typing into a text is one step of the history, not one per key.
        const bool typing = std::is_same_v<W, QPlainTextEdit>;
        // The merge key is made from the selected refs, so keystrokes into the same items merge
        // while a new selection starts a new step.
        editItems(what, edit, typing ? MergeKey(scene_->selectedItems(), kTypingKey) : 0);
      } else {
        editBand(what, edit);
      }
    } catch (const Refused& refused) {
      warn(refused.why);
      showSelection();  // the editor shows the property as it still is
    }
  });
}

// An empty message means no problem. An empty field means no condition; without connections only
// the Connection.Field form is checked; otherwise a runner over an empty form checks the names
// through CheckCondition.
QString FormDesigner::conditionProblem(const forms::Condition& condition) const {
  if (condition.field.empty()) return {};
  if (!forms::IsFieldReference(condition.field))
    return tr("\"%1\" is not a field: a condition names one as Connection.Field.").arg(text(condition.field));
  if (data_.connections.empty()) return {};  // nothing to check the names against
  forms::FormRunner runner(forms::Form{}, document_.path());  // the bands are not needed
  for (const auto& [name, connection] : data_.connections) runner.AddConnection(name, *connection);
  try {
    runner.CheckCondition(condition);
  } catch (const forms::FormRunError& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

void FormDesigner::connectProperties() {
  // Editors are enabled by item kind: written kinds for text, font and colour; drawn kinds for
  // line colour and pen width.
  const std::vector<ItemKind> written{ItemKind::Text, ItemKind::Paragraph, ItemKind::Barcode},
      texts{ItemKind::Text, ItemKind::Paragraph}, drawn{ItemKind::Line, ItemKind::Box};
  const auto item = [this](auto* widget, const QString& what, auto access, std::vector<ItemKind> kinds = {},
                           std::function<QString(const FormItem&)> check = {}) {
    bind<FormItem>(widget, what, access, std::move(kinds), std::move(check));
  };
  item(ui_->EdText, tr("Text"), [](auto& i) -> auto& { return i.text; }, written);
  item(ui_->SpX, tr("Left"), [](auto& i) -> auto& { return i.x; });
  item(ui_->SpY, tr("Top"), [](auto& i) -> auto& { return i.y; });
  item(ui_->SpWidth, tr("Width"), [](auto& i) -> auto& { return i.width; });
  item(ui_->SpHeight, tr("Height"), [](auto& i) -> auto& { return i.height; });
  item(ui_->CmbFont, tr("Font"), [](auto& i) -> auto& { return i.font.name; }, written);
  item(ui_->SpFontSize, tr("Font Size"), [](auto& i) -> auto& { return i.font.points; }, written);
  item(ui_->CkBold, tr("Bold"), [](auto& i) -> auto& { return i.font.bold; }, written);
  item(ui_->BtnTextColor, tr("Text Color"), [](auto& i) -> auto& { return i.font.color; }, written);
  item(ui_->CmbJustify, tr("Align"), [](auto& i) -> auto& { return i.justify; }, texts);
  item(ui_->CkWrap, tr("Wrap"), [](auto& i) -> auto& { return i.wrap; }, {ItemKind::Text});
  item(ui_->BtnColor, tr("Line Color"), [](auto& i) -> auto& { return i.color; }, drawn);
  item(ui_->SpPenWidth, tr("Pen Width"), [](auto& i) -> auto& { return i.penWidth; }, drawn);
  item(ui_->EdSides, tr("Sides"), [](auto& i) -> auto& { return i.sides; }, {ItemKind::Box});
  item(ui_->SpShade, tr("Shade"), [](auto& i) -> auto& { return i.shade; }, {ItemKind::Box});
  item(ui_->CmbBarcode, tr("Bar Code"), [](auto& i) -> auto& { return i.barcode; }, {ItemKind::Barcode});
  item(ui_->CkShowText, tr("Readable Text"), [](auto& i) -> auto& { return i.showText; }, {ItemKind::Barcode});
  const auto itemCondition = [this](const FormItem& i) { return conditionProblem(i.visibleWhen); };
  const QString shownWhen = tr("Shown When");
  // The three parts of a condition share one name in the history and the same check, so a part
  // that makes the whole condition fail is refused.
  item(ui_->CmbVisibleField, shownWhen, [](auto& i) -> auto& { return i.visibleWhen.field; }, {}, itemCondition);
  item(ui_->CmbVisibleOp, shownWhen, [](auto& i) -> auto& { return i.visibleWhen.op; }, {}, itemCondition);
  item(ui_->EdVisibleValue, shownWhen, [](auto& i) -> auto& { return i.visibleWhen.value; }, {}, itemCondition);

  const auto band = [this](auto* widget, const QString& what, auto access,
                           std::function<QString(const Band&)> check = {}) {
    bind<Band>(widget, what, access, {}, std::move(check));
  };
  band(ui_->EdBandName, tr("Band Name"), [](auto& b) -> auto& { return b.name; });
  band(ui_->CmbConnection, tr("Band Data"), [](auto& b) -> auto& { return b.connection; });
  band(ui_->SpBandHeight, tr("Band Height"), [](auto& b) -> auto& { return b.height; });
  band(ui_->CkNewPage, tr("New Page"), [](auto& b) -> auto& { return b.newPage; });
  const auto bandCondition = [this](const Band& b) { return conditionProblem(b.visibleWhen); };
  const QString shown = tr("Band Shown When");
  band(ui_->CmbBandVisibleField, shown, [](auto& b) -> auto& { return b.visibleWhen.field; }, bandCondition);
  band(ui_->CmbBandVisibleOp, shown, [](auto& b) -> auto& { return b.visibleWhen.op; }, bandCondition);
  band(ui_->EdBandVisibleValue, shown, [](auto& b) -> auto& { return b.visibleWhen.value; }, bandCondition);

  // Paper and orientation are not in shows_; showSelection sets them with signals blocked. An
  // orientation change derives width and height again from the chosen paper; no paper chosen
  // changes nothing.
  const auto setPage = [this] {
    const int paper = ui_->CmbPaper->currentIndex();
    if (paper < 0) return;
    const Orientation orientation =
        ui_->CmbOrientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
    document_.change(tr("Paper"), [&](forms::Form& form) { setPaper(form.page, kPapers[paper], orientation); });
  };
  connect(ui_->CmbPaper, &QComboBox::currentIndexChanged, this, setPage);
  connect(ui_->CmbOrientation, &QComboBox::currentIndexChanged, this, setPage);
  // The member pointer picks the side; each value change is its own change, with no merge key.
  const auto onMargin = [this](QDoubleSpinBox* spin, double forms::FormMargins::*side) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, side](double v) {
      document_.change(tr("Margin"), [&](forms::Form& form) { form.margins.*side = v; });
    });
  };
  onMargin(ui_->SpMarginLeft, &forms::FormMargins::left);
  onMargin(ui_->SpMarginTop, &forms::FormMargins::top);
  onMargin(ui_->SpMarginRight, &forms::FormMargins::right);
  onMargin(ui_->SpMarginBottom, &forms::FormMargins::bottom);
}

// The selected items are copied in ItemRef order; resetting pastes_ makes the first paste land 1/8
// in off.
void FormDesigner::copy() {
  const std::set<ItemRef> refs = scene_->selectedItems();
  if (refs.empty()) return;
  std::vector<FormItem> items;
  for (const ItemRef& ref : refs) items.push_back(document_.item(ref));
  auto* mime = new QMimeData;
  mime->setData(kItemsMime, QByteArray::fromStdString(forms::SerializeItems(items)));
  QGuiApplication::clipboard()->setMimeData(mime);
  pastes_ = 0;
}

// Copies, then removes under the name Cut.
void FormDesigner::cut() {
  if (scene_->selectedItems().empty()) return;
  copy();
  scene_->removeSelected(tr("Cut"));
}

// Parse errors are shown and nothing changes; the band is chosen as in addItem. A third paste
// lands 0.375 in off, clamped into the band. New refs follow the band's items: into 4 items,
// pasting 2 gives {band, 4} and {band, 5}.
void FormDesigner::paste() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasFormat(kItemsMime)) return;
  std::vector<FormItem> items;
  try {
    items = forms::ParseItems(mime->data(kItemsMime).toStdString(), tr("The clipboard").toStdString());
  } catch (const forms::FormFileError& error) {
    return warn(QString::fromUtf8(error.what()));
  }
  int band = scene_->currentBand();
  if (band < 0 && !document_.form().bands.empty()) band = 0;
  if (band < 0 || items.empty()) return;
  const double offset = kPasteOffset * ++pastes_;
  std::set<ItemRef> pasted;
  document_.change(tr("Paste"), [&](forms::Form& form) {
    const Band& into = form.bands[static_cast<std::size_t>(band)];
    for (FormItem& item : items) {
      PlaceInBand(item, item.x + offset, item.y + offset, form, into);
      pasted.insert({band, static_cast<int>(into.items.size() + pasted.size())});
    }
    auto& list = form.bands[static_cast<std::size_t>(band)].items;
    list.insert(list.end(), items.begin(), items.end());
  });
  scene_->selectItems(pasted);
  ui_->ViewBands->setFocus();
}

// Cancel returns false; Keep Theirs reloads the file, dropping the edits, and counts as success;
// any error is shown and returns false. The selection is cleared before a reload because the
// reloaded form may hold other items.
bool FormDesigner::save() {
  if (document_.changedOnDisk()) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("Someone else saved this form after you opened it.  Overwrite their form with yours, or keep "
                       "theirs and drop your changes?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("&Overwrite"));
    box.button(QMessageBox::No)->setText(tr("&Keep Theirs"));
    box.setDefaultButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) {
      try {
        scene_->clearSelection();
        document_.reload();
        return true;
      } catch (const std::exception& error) {
        warn(QString::fromUtf8(error.what()));
        return false;
      }
    }
  }
  try {
    document_.save();
    return true;
  } catch (const std::exception& error) {
    warn(QString::fromUtf8(error.what()));
    return false;
  }
}

void FormDesigner::warn(const QString& message) { QMessageBox::warning(this, windowTitle(), message); }

// An unmodified form closes at once; No closes without saving; Yes closes only when save succeeds.
bool FormDesigner::mayClose() {
  if (!document_.modified()) return true;
  const auto answer = QMessageBox::question(this, windowTitle(), tr("Save the changes to this form?"),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::No || (answer == QMessageBox::Yes && save());
}

// closing_ keeps a close already approved from asking again, e.g. when QDialog::closeEvent goes on
// to reject and so to done.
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
  // Ignoring the event keeps the dialog open.
  event->ignore();
}

}  // namespace report::designer
