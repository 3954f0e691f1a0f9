#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/clip_date.h"

namespace {

using text::DateSettings;
using text::DateTime;

// Leaves the time at midnight unless given, which is also what a text with a date alone must read
// as. Values are stored unchecked, so callers must pass a real date.
DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  DateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return d;
}

// FormatClipDate24 needs a value, so the empty result is given a text of its own here.
std::string Show(const std::optional<DateTime>& d) {
  return d ? text::FormatClipDate24(*d) : std::string("<none>");
}

// Empty markers describe a locale with a 24-hour clock.
DateSettings Locale(std::string separator, std::string am, std::string pm) {
  DateSettings s;
  s.timeSeparator = std::move(separator);
  s.amMarker = std::move(am);
  s.pmMarker = std::move(pm);
  return s;
}

TEST(ClipDateParse, ReadsTheForms24And12HourLocalesWrite) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  const DateSettings english;  // ":" "AM" "PM"
  // With a marker, 12 AM is hour 0, 12 PM stays 12 and 2 PM becomes 14. Missing seconds count as
  // 0. A two-digit year is given a century, 24 becoming 2024 and 99 becoming 1999, but 0001
  // written with four digits stays year 1.
  const Case cases[] = {
      {"12/15/2024 14:05:09", At(2024, 12, 15, 14, 5, 9)},
      {"01/02/2024 00:00:00", At(2024, 1, 2, 0, 0, 0)},
      {"12/31/9999 23:59:59", At(9999, 12, 31, 23, 59, 59)},
      {"02/29/2024 8:07:06", At(2024, 2, 29, 8, 7, 6)},
      {"02/29/2000 08:07", At(2000, 2, 29, 8, 7, 0)},
      {"12/15/2024 2:05:09 PM", At(2024, 12, 15, 14, 5, 9)},
      {"12/15/2024 2:05:09 AM", At(2024, 12, 15, 2, 5, 9)},
      {"12/15/2024 12:00:01 AM", At(2024, 12, 15, 0, 0, 1)},
      {"12/15/2024 12:00:01 PM", At(2024, 12, 15, 12, 0, 1)},
      {"12/15/2024 11:59:59 pm", At(2024, 12, 15, 23, 59, 59)},
      {"12/15/2024 2:05:09PM", At(2024, 12, 15, 14, 5, 9)},
      {"12/15/2024 PM 2:05:09", At(2024, 12, 15, 14, 5, 9)},
      {"  3/4/2023   7:08:09  ", At(2023, 3, 4, 7, 8, 9)},
      {"12/15/2024", At(2024, 12, 15)},
      {"12/15/24 1:02:03", At(2024, 12, 15, 1, 2, 3)},
      {"12/15/99 1:02:03", At(1999, 12, 15, 1, 2, 3)},
      {"12/15/0001 1:02:03", At(1, 12, 15, 1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Show(text::ParseClipDate(c.text, english)), text::FormatClipDate24(c.expected));
  }
}

TEST(ClipDateParse, TakesTheLocaleSeparatorAndMarkers) {
  struct Case {
    DateSettings settings;
    const char* text;
    DateTime expected;
  };
  // A colon is accepted even where the locale separates with a dot, so dates stored under other
  // settings still read. Markers match without regard to case: "A.M." fits "a.m.".
  const Case cases[] = {
      {Locale(".", "", ""), "12/15/2024 14.05.09", At(2024, 12, 15, 14, 5, 9)},
      {Locale(".", "", ""), "12/15/2024 14:05:09", At(2024, 12, 15, 14, 5, 9)},
      {Locale(":", "a.m.", "p.m."), "12/15/2024 2:05:09 p.m.", At(2024, 12, 15, 14, 5, 9)},
      {Locale(":", "a.m.", "p.m."), "12/15/2024 2:05:09 A.M.", At(2024, 12, 15, 2, 5, 9)},
      // Chinese and Korean locales put the marker first.
      {Locale(":", "\xE4\xB8\x8A\xE5\x8D\x88", "\xE4\xB8\x8B\xE5\x8D\x88"),
       "12/15/2024 \xE4\xB8\x8B\xE5\x8D\x88 2:05:09", At(2024, 12, 15, 14, 5, 9)},
      {Locale(":", "\xEC\x98\xA4\xEC\xA0\x84", "\xEC\x98\xA4\xED\x9B\x84"),
       "12/15/2024 \xEC\x98\xA4\xEC\xA0\x84 11:05:09", At(2024, 12, 15, 11, 5, 9)},
      // A longer marker that starts like a shorter one is read whole.
      {Locale(":", "AMX", "PMX"), "12/15/2024 2:05:09 PMX", At(2024, 12, 15, 14, 5, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Show(text::ParseClipDate(c.text, c.settings)), text::FormatClipDate24(c.expected));
  }
}

TEST(ClipDateParse, RejectsWhatIsNotADateAndTime) {
  const DateSettings english;
  // The calendar is checked as well as the form: 1900 has no 29 February, being divisible by 100
  // but not by 400, while 2000 in the first table has one. With a marker an hour of 13 is refused,
  // and leftover text spoils an otherwise good date.
  const char* const cases[] = {
      "",
      "   ",
      "yesterday",
      "2024-12-15 14:05:09",
      "15.12.2024 14:05:09",
      "13/15/2024 14:05:09",
      "00/15/2024 14:05:09",
      "12/00/2024 14:05:09",
      "12/32/2024 14:05:09",
      "02/29/2023 14:05:09",
      "02/29/1900 14:05:09",
      "04/31/2024 14:05:09",
      "12/15/0000 14:05:09",
      "12/15/20245 14:05:09",
      "123/15/2024 14:05:09",
      "12/15/2024 24:00:00",
      "12/15/2024 14:60:00",
      "12/15/2024 14:05:60",
      "12/15/2024 13:05:09 PM",
      "12/15/2024 14",
      "12/15/2024 14:",
      "12/15/2024 14:05:",
      "12/15/2024 14:05:09:01",
      "12/15/2024 14:05:09 XM",
      "12/15/2024 14:05:09 PM PM",
      "12/15/2024 AM 2:05:09 PM",
      "12/15/202414:05:09",
      "12/15/2024 -1:05:09",
      "12//2024 14:05:09",
      "12/15/ 14:05:09",
      "12/15",
      "/15/2024",
      "12/15/2024 14:05:09 trailing",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Show(text::ParseClipDate(text, english)), "<none>");
  }
}

TEST(ClipDateSeconds, CountsFromTheFirstDayAndOrdersMoments) {
  // Day 1 of year 1 is second 0. 1970 begins 719162 days later, and 719162 times 86400 is
  // 62135596800.
  EXPECT_EQ(text::SecondsSinceEpoch(At(1, 1, 1)), 0);
  EXPECT_EQ(text::SecondsSinceEpoch(At(1970, 1, 1)), 62135596800);
  // From 28 February to 1 March is two days in 2000, which is a leap year, and one day in 1900,
  // which is not.
  EXPECT_EQ(text::SecondsSinceEpoch(At(2000, 3, 1)) - text::SecondsSinceEpoch(At(2000, 2, 28)),
            2 * 86400);
  EXPECT_EQ(text::SecondsSinceEpoch(At(1900, 3, 1)) - text::SecondsSinceEpoch(At(1900, 2, 28)),
            86400);

  struct Pair {
    DateTime earlier;
    DateTime later;
  };
  // In several pairs the later moment has smaller lower fields: noon on 31 January is before
  // midnight on 1 February. Letting a day or hour outweigh the month would fail here.
  const Pair pairs[] = {
      {At(2024, 12, 15, 14, 5, 9), At(2024, 12, 15, 14, 5, 10)},
      {At(2024, 12, 15, 23, 59, 59), At(2024, 12, 16, 0, 0, 0)},
      {At(2024, 1, 31, 12), At(2024, 2, 1, 0)},
      {At(2023, 12, 31, 23, 59, 59), At(2024, 1, 1)},
      {At(2024, 2, 29), At(2024, 3, 1)},
      {At(1999, 12, 31), At(2000, 1, 1)},
      {At(9, 5, 1), At(10, 1, 1)},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(text::FormatClipDate24(p.earlier) + " < " + text::FormatClipDate24(p.later));
    EXPECT_LT(text::SecondsSinceEpoch(p.earlier), text::SecondsSinceEpoch(p.later));
  }
}

}  // namespace
