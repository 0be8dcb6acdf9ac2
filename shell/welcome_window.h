#pragma once
// The welcome window: three numbered options (learn with the tutorial, open the sample
// company, create a company) that light up under the mouse, and "Close This Window". An
// option stays lit until the mouse crosses the window's background. It opens centred on the
// screen (inside the work area when it is a child window).
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class TFrmSampleInfo;
}

namespace shell {

struct WelcomeActions {
  std::function<void()> learn, openSample, createCompany;
};

class TFrmSampleInfo : public QWidget {
  Q_OBJECT

 public:
  TFrmSampleInfo(const std::string& editionName, WelcomeActions actions, QWidget* parent = nullptr);
  ~TFrmSampleInfo() override;

  // The colour the text of option 1..3 is drawn in, or of "Close This Window" for 4.
  QColor textColor(int option) const;
  QLabel* optionLabel(int option) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormMouseMove();
  void highlight(int option);
  void choose(int option);
  void paint(QLabel* label, const QColor& color, bool circle);

  std::unique_ptr<Ui::TFrmSampleInfo> ui_;
  WelcomeActions actions_;
  bool centred_ = false;
};

}  // namespace shell
