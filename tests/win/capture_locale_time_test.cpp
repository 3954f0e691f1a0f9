// The creation date of clips with the system's own long time format.
#include <windows.h>

#include <gtest/gtest.h>

#include "capture/clip_storage.h"
#include "capture/win/locale_time.h"

namespace {

TEST(CaptureLocaleTime, LongTimeHasMinutesAndSecondsAfterTheFixedDate) {
  const capture::win::LocaleLongTime formatter;
  struct Case {
    text::DateTime time;
    const char* datePart;
    const char* minutes;
    const char* seconds;
  };
  const std::vector<Case> cases = {
      {{2024, 3, 7, 14, 5, 9}, "03/07/2024 ", "05", "09"},
      {{1999, 12, 31, 23, 59, 58}, "12/31/1999 ", "59", "58"},
      {{2030, 1, 2, 0, 41, 37}, "01/02/2030 ", "41", "37"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> time = formatter.FormatLongTime(c.time);
    ASSERT_TRUE(time) << c.datePart;
    // The locale decides the separator and the hour; minutes and seconds
    // appear in this order whatever it is.
    const std::size_t minute = time->find(c.minutes);
    ASSERT_NE(minute, std::string::npos) << *time;
    EXPECT_NE(time->find(c.seconds, minute + 2), std::string::npos) << *time;
    const std::string date = capture::ClipDateText(c.time, formatter);
    EXPECT_EQ(date, c.datePart + *time);
  }
  // A time the system cannot format gives the empty Date.
  EXPECT_EQ(formatter.FormatLongTime({2024, 3, 7, 25, 0, 0}), std::nullopt);
  EXPECT_EQ(capture::ClipDateText({2024, 3, 7, 25, 0, 0}, formatter), "");
}

}  // namespace
