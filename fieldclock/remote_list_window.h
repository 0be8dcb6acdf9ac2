#pragma once
// TFrmRemoteList: Fieldclock's maintenance window of its clients, activities or projects:
// a navigator and an incremental search over the memory table, and edits bound to the
// current record. The ID can be typed only while a new record is entered. The status
// letters ("N" for a new record, "C" for a changed one) are the tables' own rules.
#include <QDialog>
#include <memory>

#include "company/remote_tables.h"
#include "platform/data/data_source.h"
#include "ui/db_choice.h"

namespace Ui {
class TFrmRemoteList;
}

namespace fieldclock {

class TFrmRemoteList : public QDialog {
 public:
  // section: Clients, Activities or Projects.
  TFrmRemoteList(company::RemoteTables& tables, company::RemoteSection section, QWidget* parent = nullptr);
  ~TFrmRemoteList() override;

  Ui::TFrmRemoteList& form() { return *form_; }
  // The ID edit (client number, activity code, project code).
  QWidget* IdEdit() const { return idEdit_; }
  // A bound control by its field name, nullptr when the window has none.
  QWidget* Control(const std::string& fieldName) const;

 private:
  void addRow(const QString& label, std::initializer_list<QWidget*> controls);
  QWidget* edit(const std::string& field);
  QWidget* check(const QString& text, const std::string& field);
  QWidget* choice(const std::string& field, std::vector<ui::ChoiceItem> items);
  void addRates(const std::string& rate, const std::string& descriptionStem, const std::string& descriptionEnd);

  std::unique_ptr<Ui::TFrmRemoteList> form_;
  qn::TQnVFile& table_;
  data::DataSource source_;
  QWidget* idEdit_ = nullptr;
  int row_ = 0;
};

}  // namespace fieldclock
