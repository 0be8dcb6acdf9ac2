#pragma once
// The About box: the product title and version, and OK.
#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace shell {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(const std::string& editionName, QWidget* parent = nullptr);
  ~TAboutBox() override;

 private:
  std::unique_ptr<Ui::TAboutBox> ui_;
};

}  // namespace shell
