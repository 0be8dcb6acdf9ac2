/*
 * Builds a fixed-size welcome window with three numbered options and a close label, all of which
 * react to the mouse. Each option is a pair of labels: a number shape drawn as a filled circle,
 * and its text. An event filter on those labels highlights an option on mouse move and, on button
 * release, runs the matching WelcomeActions callback or closes the window. A move over the
 * window's own background repaints everything in normal colours through FormMouseMove. The first
 * show with a screen centres the window once.
 */
#include "shell/welcome_window.h"

#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <array>

#include "ui/table_text.h"
#include "ui_welcome_window.h"

namespace shell {
namespace {

const QColor kNormal(0x8B, 0x8B, 0xB1);
const QColor kHighlight(0x46, 0x46, 0x68);
const QColor kCloseNormal(0x80, 0x80, 0x80);
const QColor kCloseHighlight(Qt::black);

}  // namespace

TFrmSampleInfo::TFrmSampleInfo(const std::string& editionName, WelcomeActions actions, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TFrmSampleInfo>()), actions_(std::move(actions)) {
  ui_->setupUi(this);
  // Its parts are placed by hand, with no layout to size the window: it keeps its drawn size.
  setFixedSize(size());
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  // editionName holds table bytes, so the whole title is converted after it is put together.
  setWindowTitle(ui::fromTable("Welcome to " + editionName + " Time Billing"));
  ui_->LblOpt1->setText(ui::fromTable("Learn About Using " + editionName + " Time Billing"));
  ui_->Image1->setText(ui::fromTable(editionName + " Time Billing"));
  ui_->Image1->show();
  ui_->Image2->hide();
  // Tracking on the window and its labels makes move events arrive without a button held. Both the
  // highlight and the reset depend on those events.
  setMouseTracking(true);
  for (QLabel* label : {ui_->Shape1, ui_->Shape2, ui_->Shape3, ui_->LblOpt1, ui_->LblOpt2, ui_->LblOpt3, ui_->Label6}) {
    label->setMouseTracking(true);
    label->installEventFilter(this);
  }
  FormMouseMove();
}

TFrmSampleInfo::~TFrmSampleInfo() = default;

QLabel* TFrmSampleInfo::optionLabel(int option) const {
  // Options 1 to 3 map to indexes 0 to 2, and option 4 maps to Label6; option must be in 1..4.
  return std::array{ui_->LblOpt1, ui_->LblOpt2, ui_->LblOpt3, ui_->Label6}[option - 1];
}

QColor TFrmSampleInfo::textColor(int option) const { return optionLabel(option)->palette().color(QPalette::WindowText); }

void TFrmSampleInfo::paint(QLabel* label, const QColor& color, bool circle) {
  QPalette palette = label->palette();
  // A circle carries its colour in the style sheet background with white text, while a plain label
  // takes the colour as its text colour. The radius is half the width: a label 24 pixels wide gets
  // 12, which is round when the label is square.
  palette.setColor(QPalette::WindowText, circle ? Qt::white : color);
  label->setPalette(palette);
  if (circle)
    label->setStyleSheet(QStringLiteral("background-color: %1; border: 2px solid %1; border-radius: %2px; color: white;")
                             .arg(color.name())
                             .arg(label->width() / 2));
}

void TFrmSampleInfo::FormMouseMove() {
  for (int option = 1; option <= 3; ++option) {
    paint(optionLabel(option), kNormal, false);
    paint(std::array{ui_->Shape1, ui_->Shape2, ui_->Shape3}[option - 1], kNormal, true);
  }
  paint(ui_->Label6, kCloseNormal, false);
}

void TFrmSampleInfo::highlight(int option) {
  // The close option has no shape, only its text.
  if (option == 4) {
    paint(ui_->Label6, kCloseHighlight, false);
    return;
  }
  // Other options are not reset here; only a background move clears them.
  paint(optionLabel(option), kHighlight, false);
  paint(std::array{ui_->Shape1, ui_->Shape2, ui_->Shape3}[option - 1], kHighlight, true);
}

void TFrmSampleInfo::choose(int option) {
  switch (option) {
    case 1: actions_.learn(); break;
    case 2: actions_.openSample(); break;
    case 3: actions_.createCompany(); break;
    // Option 4, "Close This Window".
    default: close(); break;
  }
}

bool TFrmSampleInfo::eventFilter(QObject* watched, QEvent* event) {
  const std::array<QObject*, 7> owners{ui_->Shape1, ui_->Shape2, ui_->Shape3, ui_->LblOpt1,
                                       ui_->LblOpt2, ui_->LblOpt3, ui_->Label6};
  const auto at = std::find(owners.begin(), owners.end(), watched);
  if (at != owners.end()) {
    const int index = static_cast<int>(at - owners.begin());
    // The three shapes sit at indexes 0 to 2 and the three texts at 3 to 5; both map to 1..3
    // through index % 3 + 1. For example, LblOpt2 at index 4 gives option 2, and Label6 at index 6
    // gives option 4.
    const int option = index == 6 ? 4 : index % 3 + 1;
    // Taken here: passed on, the window's background would put the normal colours back.
    if (event->type() == QEvent::MouseMove) {
      highlight(option);
      return true;
    }
    // The choice is made on release, not on press.
    if (event->type() == QEvent::MouseButtonRelease) {
      choose(option);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmSampleInfo::mouseMoveEvent(QMouseEvent* event) {
  FormMouseMove();
  QWidget::mouseMoveEvent(event);
}

void TFrmSampleInfo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Without a screen the flag stays unset, so a later show tries again.
  if (centred_ || !screen()) return;
  centred_ = true;
  // A child window moves its frame within the work area, kept wholly inside it.
  QWidget* frame = isWindow() ? this : parentWidget();
  // When the frame is not a top-level window, it is placed inside its parent, the work area.
  QWidget* area = frame->isWindow() ? nullptr : frame->parentWidget();
  const QPoint centre = screen()->availableGeometry().center();
  // For example, with an available centre of (960, 540) and a 400×300 frame, the window goes to
  // (760, 390) before any mapping into the area.
  QPoint at = (area ? area->mapFromGlobal(centre) : centre) - QPoint(frame->width() / 2, frame->height() / 2);
  // max(0, …) keeps the range valid when the frame is larger than the area; the frame is then
  // pinned at 0.
  if (area)
    at = QPoint(std::clamp(at.x(), 0, std::max(0, area->width() - frame->width())),
                std::clamp(at.y(), 0, std::max(0, area->height() - frame->height())));
  frame->move(at);
}

}  // namespace shell
