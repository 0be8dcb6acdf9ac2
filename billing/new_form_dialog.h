#pragma once
// TFrmNewStatement: asks for the name of a new form made as a copy of the selected one. It
// opens with the statement family's texts; the other families show theirs.
#include <QDialog>
#include <memory>
#include <string>

#include "company/form_files.h"

namespace Ui {
class TFrmNewStatement;
}

namespace billing {

class TFrmNewStatement : public QDialog {
 public:
  explicit TFrmNewStatement(const company::FormFamilyTexts& texts, QWidget* parent = nullptr);
  ~TFrmNewStatement() override;

  // The name as typed, in UTF-8.
  std::string name() const;

 private:
  std::unique_ptr<Ui::TFrmNewStatement> ui_;
};

}  // namespace billing
