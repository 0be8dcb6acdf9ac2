// Engine settings from the user's conventions, engine texts, and the date field.
#include "engine/dataset/utilities.h"

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/date_field.h"

namespace {

using namespace qn;

// The status member that the tests read comes from the DatasetTest fixture.
class UtilitiesTest : public dataset_testing::DatasetTest {};

TEST_F(UtilitiesTest, EngineSettingsFollowTheShortDateFormat) {
  struct Case {
    const char* format;
    char separator;
    int style;
    bool century;
  } cases[] = {{"dd.MM.yyyy", '.', 5, true}, {"MM/dd/yy", '/', 0, false}, {"dd/MM/yyyy", '/', 2, true},
               {"d-M-yy", '-', 3, false},     {"yyyy-MM-dd", '-', 1, true}, {"", '/', 0, false}};
  // The cases cover each branch of the style choice, including a month-first format and an empty
  // format, which both keep style 0 with no century.
  for (const Case& c : cases) {
    data::FormatSettings settings;
    settings.shortDateFormat = c.format;
    settings.dateSeparator = c.separator;
    settings.decimalSeparator = ',';
    settings.thousandSeparator = '.';
    EngineSettingsFromLocale(settings);
    EXPECT_EQ(DateStyle, c.style) << c.format;
    EXPECT_EQ(CenturyOn, c.century) << c.format;
    EXPECT_EQ(DecimalPoint, ',');
    EXPECT_EQ(ThousandsSep, '.');
  }
}

TEST_F(UtilitiesTest, EngineTextsAreFilledInOrder) {
  EXPECT_EQ(FmtLoadEngineStr(kLockFailed, {"Post"}), "Lock failed [Post]");
  // The second %s has no argument left, so it is dropped rather than printed.
  EXPECT_EQ(FormatText("%s has %d, %s", {"a", "2"}), "a has 2, ");
  ShowEngineWarningFmt(kCouldNotCreate, {"x.dbf"});
  EXPECT_EQ(status.warnings, std::vector<std::string>{"Could not create 'x.dbf'"});
  auto window = ShowProgress("Reading from disk...");
  ASSERT_NE(window, nullptr);
  window->Step();
  // The recording callback logs the caption when the window opens and then "step" for each Step.
  EXPECT_EQ(status.progress, (std::vector<std::string>{"Reading from disk...", "step"}));
}

TEST_F(UtilitiesTest, DateTextsOfTheCurrentStyle) {
  // Style 0 with two-digit years, the user's format with four.
  CenturyOn = false;
  SetDateStyle(0);
  // With style 0 and no century, "12/31/26" is read month first and the year is placed in 2026.
  EXPECT_DOUBLE_EQ(DateTextToDateTime("12/31/26", false), data::EncodeDate(2026, 12, 31));
  // A blank date mask reads as day number 0, with no error.
  EXPECT_DOUBLE_EQ(DateTextToDateTime("  /  /  ", false), 0);
  // An impossible date gives 0 when the second argument is false, and throws ConvertError when it
  // is true.
  EXPECT_DOUBLE_EQ(DateTextToDateTime("02/30/26", false), 0);
  EXPECT_THROW(DateTextToDateTime("02/30/26", true), data::ConvertError);
  SetDateStyle(1);
  // For style 1 the test also sets the default short date format and separator so that "26.07.04"
  // reads as year, month, day.
  data::DefaultFormatSettings().shortDateFormat = "yy.MM.dd";
  data::DefaultFormatSettings().dateSeparator = '.';
  EXPECT_DOUBLE_EQ(DateTextToDateTime("26.07.04", false), data::EncodeDate(2026, 7, 4));
}

}  // namespace
