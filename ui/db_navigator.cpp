/*
 * Builds a row of eight tool buttons that move through and edit whatever dataset its data source
 * holds, and keeps their enabled state in step with that dataset. Each button's index in the kinds
 * table equals its Button value, so the click handler casts the index back and run dispatches it.
 * The data source's state and data callbacks, setDataSet and every run all end in updateButtons,
 * which recomputes all eight flags from the dataset's activity, edit state, modifiability and
 * position.
 */
#include "ui/db_navigator.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"

namespace ui {

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // Rows follow the Button enum order; an SP_CustomBase icon marks a button drawn with its text
  // instead of a style icon.
  const struct {
    const char* tip;
    const char* text;
    QStyle::StandardPixmap icon;
  } kinds[] = {{"First record", "", QStyle::SP_MediaSkipBackward},
               {"Prior record", "", QStyle::SP_MediaSeekBackward},
               {"Next record", "", QStyle::SP_MediaSeekForward},
               {"Last record", "", QStyle::SP_MediaSkipForward},
               {"Insert record", "+", QStyle::SP_CustomBase},
               {"Delete record", "\u2212", QStyle::SP_CustomBase},
               {"Post edit", "", QStyle::SP_DialogApplyButton},
               {"Cancel edit", "", QStyle::SP_DialogCancelButton}};
  for (int i = 0; i < 8; ++i) {
    auto* b = new QToolButton(this);
    b->setToolTip(tr(kinds[i].tip));
    if (kinds[i].icon == QStyle::SP_CustomBase)
      b->setText(QString::fromUtf8(kinds[i].text));
    else
      b->setIcon(style()->standardIcon(kinds[i].icon));
    b->setMinimumSize(26, 24);
    layout->addWidget(b);
    // Capturing i by value gives each button its own Button; the loop bound, this table and
    // buttons_ all hold exactly eight.
    connect(b, &QToolButton::clicked, this, [this, i] { run(static_cast<Button>(i)); });
    buttons_[static_cast<std::size_t>(i)] = b;
  }
  layout->addStretch();
  // Both callbacks keep the enabled states current when the dataset moves or changes state without
  // a click on these buttons.
  source_.OnStateChange = [this](data::DataSource&) { updateButtons(); };
  source_.OnDataChange = [this](data::DataSource&, const data::Field*) { updateButtons(); };
  updateButtons();
}

void DbNavigator::setDataSet(data::DataSet* dataSet) {
  source_.SetDataSet(dataSet);
  updateButtons();
}

void DbNavigator::updateButtons() {
  data::DataSet* ds = source_.Dataset();
  const bool active = ds && ds->Active();
  const bool editing = source_.State() == data::DataSetState::Edit || source_.State() == data::DataSetState::Insert;
  const bool canModify = active && ds->CanModify();
  // At the first record Bof is true, so First and Prior are disabled; at the last record Eof
  // disables Next and Last.
  const bool up = active && !ds->Bof(), down = active && !ds->Eof();
  const bool enabled[] = {up, up, down, down, canModify, canModify && !ds->IsEmpty(), canModify && editing,
                          canModify && editing};
  for (int i = 0; i < 8; ++i) buttons_[static_cast<std::size_t>(i)]->setEnabled(enabled[i]);
}

void DbNavigator::run(Button which) {
  data::DataSet* ds = source_.Dataset();
  // An absent or closed dataset makes every click do nothing.
  if (!ds || !ds->Active()) return;
  RunCommand([&] {
    switch (which) {
      case First: ds->First(); break;
      case Prior: ds->Prior(); break;
      case Next: ds->Next(); break;
      case Last: ds->Last(); break;
      case Insert: ds->Insert(); break;
      case Delete:
        if (!confirmDelete || ui::ShowMessage(this, QMessageBox::Question, windowTitle(), tr("Delete record?"),
                                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
          ds->Delete();
        break;
      case Post: ds->Post(); break;
      case Cancel: ds->Cancel(); break;
    }
  });
  // Refreshed after the action so the buttons match the dataset's new position or state.
  updateButtons();
}

}  // namespace ui
