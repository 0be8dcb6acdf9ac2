#pragma once
// What a window asks of the main window that hosts it: the session, the rights check of a
// command, and the opening of another registered window. The main window implements it; tests
// give windows a recording one. Windows never reach the main window any other way.
#include <QEvent>
#include <string>

namespace company {
struct Session;
}
namespace qn {
class TQnTable;
}

namespace ui {

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual company::Session& session() = 0;

  // True when the logged-in user may run the command guarded by key; on false the refusal has
  // already been shown and the caller does nothing.
  virtual bool checkMenuRights(const std::string& key) = 0;

  // Opens the window registered under name (for example "FrmTimeSlip" after the caller set the
  // session's slip launch values), or brings a single-instance window that is open to the front.
  virtual void openWindow(const std::string& name) = 0;

  // The login's Staff table, which holds the logged-in user's record locked for the whole
  // session (nullptr when nobody is logged in). A window's own Staff table shares that lock
  // (its LockHolder), so that users can edit their own record.
  virtual const qn::TQnTable* loginStaff() { return nullptr; }
};

// The event the host sends its child windows after the company's Setup record changed (the
// company's name, the custom field captions): a window that shows any of it reads it again.
inline QEvent::Type SetupChangedEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace ui
