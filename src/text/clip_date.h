// Reading the Date text of a clip record. A clip's Date is written as
// "mm/dd/yyyy", a blank and the time as the user's locale writes it with
// seconds ("14:05:09", "2:05:09 PM", "14.05.09", "上午 2:05:09"), so the
// reader has to take the locale's time separator and day-half markers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// A plain calendar date and wall-clock time; no time zone.
struct DateTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
  }
  friend bool operator!=(const DateTime& a, const DateTime& b) { return !(a == b); }
};

// What the user's locale adds to the fixed month/day/year order: the time
// separator and the markers of the two halves of the day. "AM" and "PM" are
// always understood as well; an empty marker is ignored.
struct DateSettings {
  std::string timeSeparator = ":";
  std::string amMarker = "AM";
  std::string pmMarker = "PM";
};

// Parses "m/d/y" (month and day of one or two digits, a year of one to four
// digits; a two-digit year below 50 is 20yy, otherwise 19yy), optionally
// followed by blanks and a time "h:mm" or "h:mm:ss" (the separator of the
// settings or ":") with a day-half marker before or after it. Leading and
// trailing blanks are ignored. nullopt for anything else, including dates
// that do not exist (02/30/2024) and out-of-range times.
std::optional<DateTime> ParseClipDate(std::string_view text, const DateSettings& settings);

// Seconds since 0001-01-01 00:00:00 in the proleptic Gregorian calendar, so
// that later moments compare greater.
std::int64_t SecondsSinceEpoch(const DateTime& when);

// "mm/dd/yyyy hh:nn:ss" with a 24-hour clock; used where a fixed form is
// needed (tests, benchmark data) rather than the locale's.
std::string FormatClipDate24(const DateTime& when);

}  // namespace text
