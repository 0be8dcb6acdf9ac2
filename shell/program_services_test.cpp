// The program's own message boxes of the main window show their texts as table text, as every
// other message: a company file's path in one shows as the file system spells it.
#include "shell/program_services.h"

#include <gtest/gtest.h>

#include "company/company_files.h"
#include "tests/modal_hand.h"

namespace {

TEST(ProgramServicesTest, TheMainWindowsBoxesShowTableText) {
  company::Session session;
  const shell::ShellServices services = shell::ProgramServices(session);
  testing_support::ModalHand hand;
  hand.thenBox();
  hand.thenBox(QMessageBox::Yes);
  services.information(company::CannotBeLocated("/firms/Soci\xC3\xA9t\xC3\xA9/Acme.hxf"));
  EXPECT_TRUE(services.confirm("Repair M\xFCller's files?"));
  EXPECT_EQ(hand.boxes, (std::vector<QString>{QString::fromUtf8("The selected company file, /firms/Société/Acme.hxf, Cannot be "
                                                                "located.  Please select another company file."),
                                              QString::fromUtf8("Repair Müller's files?")}));
}

}  // namespace
