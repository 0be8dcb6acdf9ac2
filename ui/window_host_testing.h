#pragma once
// The host a window test gives its window: the test's session, every right granted, and a
// record of the rights asked and the windows opened.
#include <string>
#include <vector>

#include "company/session.h"
#include "ui/window_host.h"

namespace ui_testing {

class RecordingHost : public ui::WindowHost {
 public:
  explicit RecordingHost(company::Session& session) : session_(session) {}
  company::Session& session() override { return session_; }
  bool checkMenuRights(const std::string& key) override {
    asked.push_back(key);
    return true;
  }
  void openWindow(const std::string& name) override { opened.push_back(name); }

  std::vector<std::string> asked, opened;

 private:
  company::Session& session_;
};

}  // namespace ui_testing
