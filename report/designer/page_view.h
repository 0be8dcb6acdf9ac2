#pragma once
// A page of a display list drawn to fit the widget's width: the designer's preview.
#include <QWidget>

#include "report/display_list.h"

namespace report::designer {

class PageView : public QWidget {
 public:
  explicit PageView(QWidget* parent = nullptr);

  // Shows the first page of `document` (an empty one shows blank paper).
  void setDocument(Document document);
  const Document& document() const { return document_; }
  // Shows `message` instead of a page (the form could not run).
  void setMessage(const QString& message);
  const QString& message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Document document_;
  QString message_;
};

}  // namespace report::designer
