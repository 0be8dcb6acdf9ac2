#include "shell/about_box.h"

#include "ui/table_text.h"
#include "ui_about_box.h"

namespace shell {

AboutBox::AboutBox(const std::string& editionName, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()) {
  ui_->setupUi(this);
  ui_->Label2->setText(ui::fromTable(editionName + " Time Billing"));
}

AboutBox::~AboutBox() = default;

}  // namespace shell
