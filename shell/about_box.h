#pragma once
// The About box: the product title and version, and OK.
#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace shell {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(const std::string& editionName, QWidget* parent = nullptr);
  ~AboutBox() override;

 private:
  std::unique_ptr<Ui::AboutBox> ui_;
};

}  // namespace shell
