/*
 * Builds the About dialog from its designer form and sets Label2 to the edition name followed by "
 * Time Billing", converted from table text.
 */
#include "shell/about_box.h"

#include "ui/table_text.h"
#include "ui_about_box.h"

namespace shell {

TAboutBox::TAboutBox(const std::string& editionName, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TAboutBox>()) {
  ui_->setupUi(this);
  ui_->Label2->setText(ui::fromTable(editionName + " Time Billing"));
}

TAboutBox::~TAboutBox() = default;

}  // namespace shell
