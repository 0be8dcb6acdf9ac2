#pragma once
// TFrmProject: the company's projects, one at a time, with their client, estimates, actual
// figures and rich-text notes. Codes are unique over the whole table; a project needs a
// client to be saved and cannot be deleted while slips name it.
#include <memory>

#include "timeentry/master_window.h"

namespace Ui {
class ProjectPages;
}

namespace timeentry {

class TFrmProject : public MasterWindow {
 public:
  explicit TFrmProject(ui::WindowHost& host, QWidget* parent = nullptr);
  ~TFrmProject() override;

 protected:
  void newRecord() override;
  void deleteRecord() override;
  bool saveAllowed() override;

 private:
  std::unique_ptr<Ui::ProjectPages> form_;
  qn::TQnTable TblProjectShadow{"ProjectShadow"}, TblClient{"Client"};
};

}  // namespace timeentry
