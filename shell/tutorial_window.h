#pragma once
// The Quick Start Tutorial: the steps of the installed folder's Tutorial table in STEP
// order, one at a time, with Previous Step and Next Step. Step texts are HTML.
#include <QWidget>
#include <memory>

#include "engine/dataset/qn_table.h"
#include "ui/window_placement.h"

namespace company {
struct Session;
}

namespace Ui {
class TFrmTutorial;
}

namespace shell {

class TFrmTutorial : public QWidget {
  Q_OBJECT

 public:
  // When the table cannot be opened the window says so and closes itself.
  explicit TFrmTutorial(const company::Session& session, QWidget* parent = nullptr);
  ~TFrmTutorial() override;

  bool tableOpen() const { return wwTable1_.Active(); }
  QString stepText() const;
  void previousStep();
  void nextStep();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showStep();

  std::unique_ptr<Ui::TFrmTutorial> ui_;
  qn::TQnTable wwTable1_{"wwTable1"};
  ui::TPOAPlace placement_;
};

}  // namespace shell
