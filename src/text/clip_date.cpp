/*
 * Parses a clip's date text, turns a date into a sortable count of seconds and prints it in a
 * fixed form. ParseClipDate moves one Scanner over the text from left to right: date, optional
 * day-half marker, time, and a marker at the end if none came first. Scanner's steps advance the
 * shared position past what they accept, so the order of the calls is the grammar. Whatever is
 * left over at the end makes the text invalid.
 */
#include "text/clip_date.h"

#include <array>
#include <cstdio>

#include "text/utf.h"

namespace text {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  // The month must already be within 1 to 12, as it indexes the table.
  return kDays[static_cast<std::size_t>(month - 1)];
}

// A cursor over the text being parsed.
class Scanner {
 public:
  // Only a view is held, so the text must outlive the scanner.
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  std::size_t SkipBlanks() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    return pos_ - start;
  }

  // One to maxDigits decimal digits.
  std::optional<int> Number(std::size_t maxDigits, std::size_t* digitCount = nullptr) {
    std::size_t count = 0;
    int value = 0;
    while (!AtEnd() && IsDigit(text_[pos_])) {
      // A digit too many fails the number instead of ending it, so "123/" is not read as month 12.
      // The limit also keeps the value small enough for an int.
      if (++count > maxDigits) return std::nullopt;
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (count == 0) return std::nullopt;
    if (digitCount) *digitCount = count;
    return value;
  }

  bool Literal(std::string_view literal) {
    // An empty literal would match everywhere without consuming anything, so an empty separator
    // setting counts as no match.
    if (literal.empty() || text_.substr(pos_, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }

  // A marker, ASCII letters compared without regard to case.
  bool Marker(std::string_view marker) {
    if (marker.empty() || text_.size() - pos_ < marker.size()) return false;
    if (UpperAscii(text_.substr(pos_, marker.size())) != UpperAscii(marker)) return false;
    pos_ += marker.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

enum class DayHalf { None, Am, Pm };

DayHalf ScanDayHalf(Scanner& in, const DateSettings& settings) {
  // The longer marker first, so "PM." is not read as "PM" plus a stray dot.
  struct Candidate {
    std::string_view text;
    DayHalf half;
  };
  std::array<Candidate, 4> candidates{{{settings.amMarker, DayHalf::Am},
                                       {settings.pmMarker, DayHalf::Pm},
                                       {"AM", DayHalf::Am},
                                       {"PM", DayHalf::Pm}}};
  for (std::size_t i = 0; i < candidates.size(); ++i)
    for (std::size_t j = i + 1; j < candidates.size(); ++j)
      if (candidates[j].text.size() > candidates[i].text.size())
        std::swap(candidates[i], candidates[j]);
  // A marker that does not match leaves the position alone, so the next one is tried at the same
  // place.
  for (const Candidate& c : candidates)
    if (in.Marker(c.text)) return c.half;
  return DayHalf::None;
}

bool TimeSeparator(Scanner& in, const DateSettings& settings) {
  return in.Literal(settings.timeSeparator) || in.Literal(":");
}

}  // namespace

std::optional<DateTime> ParseClipDate(std::string_view textIn, const DateSettings& settings) {
  Scanner in(textIn);
  DateTime result;
  in.SkipBlanks();

  const auto month = in.Number(2);
  if (!month || !in.Literal("/")) return std::nullopt;
  const auto day = in.Number(2);
  if (!day || !in.Literal("/")) return std::nullopt;
  std::size_t yearDigits = 0;
  const auto year = in.Number(4, &yearDigits);
  if (!year) return std::nullopt;
  result.year = *year;
  // The digit count decides, not the value: "49" is 2049 and "50" is 1950, but "0049" stays year
  // 49.
  if (yearDigits <= 2) result.year += *year < 50 ? 2000 : 1900;
  result.month = *month;
  result.day = *day;
  // The month is checked before DaysInMonth is called with it, and year 0 is refused.
  if (result.year < 1 || result.month < 1 || result.month > 12 || result.day < 1 ||
      result.day > DaysInMonth(result.year, result.month)) {
    return std::nullopt;
  }

  // Blanks must separate date and time, yet blanks alone after the date are fine, so the end is
  // tested before the missing blank.
  const bool blankAfterDate = in.SkipBlanks() > 0;
  if (in.AtEnd()) return result;  // a date alone is midnight
  if (!blankAfterDate) return std::nullopt;

  DayHalf half = ScanDayHalf(in, settings);
  if (half != DayHalf::None) in.SkipBlanks();
  const auto hour = in.Number(2);
  if (!hour || !TimeSeparator(in, settings)) return std::nullopt;
  const auto minute = in.Number(2);
  if (!minute) return std::nullopt;
  std::optional<int> second = 0;
  if (TimeSeparator(in, settings)) {
    second = in.Number(2);
    if (!second) return std::nullopt;
  }
  in.SkipBlanks();
  // A second marker is not looked for when one came first; it would remain unread and fail the end
  // test below.
  if (half == DayHalf::None) {
    half = ScanDayHalf(in, settings);
    in.SkipBlanks();
  }
  if (!in.AtEnd()) return std::nullopt;

  int h = *hour;
  if (half != DayHalf::None) {
    // With a marker the clock has 12 hours: 12 AM becomes 0, 12 PM stays 12, 2 PM becomes 14, and
    // "13:00 PM" is refused.
    if (h > 12) return std::nullopt;
    if (h == 12) h = 0;
    if (half == DayHalf::Pm) h += 12;
  }
  if (h > 23 || *minute > 59 || *second > 59) return std::nullopt;
  result.hour = h;
  result.minute = *minute;
  result.second = *second;
  return result;
}

std::int64_t SecondsSinceEpoch(const DateTime& when) {
  // Days from 0001-01-01, counting whole 400-year cycles of March-based years.
  std::int64_t y = when.year;
  const std::int64_t m = when.month;
  // January and February count with the year before, which puts the leap day at the end of the
  // shifted year.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days since March 1: March 1 itself gives 0, January 1 gives 306 and February 29 gives 365.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + when.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 0001-01-01 the shifted year is 0 and doe is 306, so the result is day 0.
  const std::int64_t days = era * 146097 + doe - 306;  // 306: 0000-03-01 to 0001-01-01
  return days * 86400 + when.hour * 3600 + when.minute * 60 + when.second;
}

std::string FormatClipDate24(const DateTime& when) {
  char buffer[64];
  // Zero padding gives "03/07/2024 14:05:09"; ParseClipDate accepts the ":" whatever separator the
  // settings hold.
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", when.month, when.day,
                when.year, when.hour, when.minute, when.second);
  return buffer;
}

}  // namespace text
