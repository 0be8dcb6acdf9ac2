#pragma once
// TFilePreview: shows one page of a report file at a time, in a scroll area, at a zoom in
// per cent of the paper's real size. Only the page shown is read from the file, so opening
// any page of a long report costs the same. A file that cannot be read shows its message
// in place of the page.
#include <QScrollArea>
#include <memory>

class QLabel;

namespace report {

class ReportFile;

class TFilePreview : public QScrollArea {
  Q_OBJECT

 public:
  explicit TFilePreview(QWidget* parent = nullptr);
  ~TFilePreview() override;

  QString FileName;
  // Opens FileName at its first page; false (and the message shown) when it cannot be read.
  bool Start();
  // Releases the file.
  void Stop();
  bool Active() const { return file_ != nullptr; }
  QString ErrorText() const { return error_; }

  int PageNum() const { return page_; }
  int Pages() const;
  void PrintPage(int page);  // goes to the page, kept within 1..Pages()

  double ZoomFactor() const { return zoom_; }
  void SetZoomFactor(double percent);  // 10 to 400
  void ZoomIn();
  void ZoomOut();
  double ZoomPageWidthFactor() const;
  double ZoomPageFactor() const;
  static constexpr double kZoomStep = 10;

  // The current page as drawn, for tests and screenshots.
  QImage PageImage() const;

 signals:
  void PageChanged();

 private:
  void render();

  std::unique_ptr<ReportFile> file_;
  QLabel* view_;
  QString error_;
  int page_ = 0;
  double zoom_ = 100;
};

}  // namespace report
