/*
 * Works out, for a fixed set of stock exchanges, the local date, the holidays and the session
 * hours in UTC, and reports them by region as JSON. The MarketCalendar constructor loads the
 * static tables into exchanges_ and regions_; the other methods are const and work from those two.
 * A query starts from an instant in Unix seconds: utc_offset applies the daylight-saving rule,
 * local_day turns the instant into a day number (days since 1970-01-01 on the exchange's own
 * calendar), and holiday and session look that day up. regions() runs this for each region and
 * merges the results. Offsets and opening hours are in minutes, instants and session bounds in
 * seconds.
 */
#include "calendar.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace veko::dev {

namespace {

// Seconds in a day. A day number times kDay is the UTC midnight that starts that date, which is
// the base that session bounds are added to.
constexpr int64_t kDay = 86400;

// One line of the exchange table. The initialisers below are positional, so a field moved or added
// here must be moved or added in each row and in the constructor's copy as well.
struct ExchangeRow {
  const char *code, *short_label, *label, *region, *timezone;
  // Minutes east of UTC outside daylight saving: -300 is UTC-5, 540 is UTC+9. The summer hour is
  // added by utc_offset and must not be included here.
  int std_offset;
  DstRule dst;
  // Minutes after local midnight, so 570 is 09:30 and 960 is 16:00. They stay the same all year;
  // only their UTC equivalents move with daylight saving.
  int open_local, close_local;
};

// clang-format off
const ExchangeRow kExchanges[] = {
  {"NYSE","NYSE","New York Stock Exchange","US","America/New_York",-300,DstRule::US,570,960},
  {"NASDAQ","Nasdaq","Nasdaq Stock Market","US","America/New_York",-300,DstRule::US,570,960},
  {"LSE","LSE","London Stock Exchange","EU","Europe/London",0,DstRule::EU,480,990},
  {"XETRA","Xetra","Deutsche Börse Xetra","EU","Europe/Berlin",60,DstRule::EU,540,1050},
  {"EPA","Paris","Euronext Paris","EU","Europe/Paris",60,DstRule::EU,540,1050},
  {"AEX","Amsterdam","Euronext Amsterdam","EU","Europe/Amsterdam",60,DstRule::EU,540,1050},
  {"BME","Madrid","Bolsa de Madrid","EU","Europe/Madrid",60,DstRule::EU,540,1050},
  {"SIX","SIX","SIX Swiss Exchange","EU","Europe/Zurich",60,DstRule::EU,540,1050},
  {"TSE","Tokyo","Tokyo Stock Exchange","AS","Asia/Tokyo",540,DstRule::None,540,930},
  {"HKEX","HKEX","Hong Kong Exchanges","AS","Asia/Hong_Kong",480,DstRule::None,570,960},
  {"SSE","Shanghai","Shanghai Stock Exchange","AS","Asia/Shanghai",480,DstRule::None,570,900},
  {"KRX","KRX","Korea Exchange","AS","Asia/Seoul",540,DstRule::None,540,930},
  {"TWSE","TWSE","Taiwan Stock Exchange","AS","Asia/Taipei",480,DstRule::None,540,810},
  {"ASX","ASX","Australian Securities Exchange","AS","Australia/Sydney",600,DstRule::AU,600,960},
  {"B3","B3","B3 São Paulo","LA","America/Sao_Paulo",-180,DstRule::None,600,1020},
  {"BMV","BMV","Bolsa Mexicana de Valores","LA","America/Mexico_City",-360,DstRule::None,510,900},
};

// Region code, the zone its weekday is read in, the exchange whose date is the region's "today".
const struct { const char *code, *timezone, *clock; } kRegions[] = {
  {"US","America/New_York","NYSE"}, {"EU","Europe/Paris","EPA"}, {"AS","Asia/Tokyo","TSE"}, {"LA","America/Sao_Paulo","B3"},
};

// One date with the exchanges it applies to. Exchanges can share a row only if the name and
// closing time are the same for all of them: 2026-12-24 takes separate rows because LSE closes at
// 750 (12:30), EPA and AEX at 845 (14:05), BME at 840 (14:00), while XETRA and SIX stay shut. A
// row that leaves out the fourth value gets -1.
struct HolidayRow {
  const char *exchanges;  // space separated codes
  const char *date;
  const char *name;
  int early_close = -1;   // local minutes; -1 = closed all day
};

// Published exchange holidays and early closes, 2026 and 2027.
const HolidayRow kHolidays[] = {
  // United States
  {"NYSE NASDAQ","2026-01-01","New Year's Day"}, {"NYSE NASDAQ","2026-01-19","Martin Luther King Jr. Day"},
  {"NYSE NASDAQ","2026-02-16","Washington's Birthday"}, {"NYSE NASDAQ","2026-04-03","Good Friday"},
  {"NYSE NASDAQ","2026-05-25","Memorial Day"}, {"NYSE NASDAQ","2026-06-19","Juneteenth"},
  {"NYSE NASDAQ","2026-07-03","Independence Day (observed)"}, {"NYSE NASDAQ","2026-09-07","Labor Day"},
  {"NYSE NASDAQ","2026-11-26","Thanksgiving Day"}, {"NYSE NASDAQ","2026-11-27","Day after Thanksgiving",780},
  {"NYSE NASDAQ","2026-12-24","Christmas Eve",780}, {"NYSE NASDAQ","2026-12-25","Christmas Day"},
  {"NYSE NASDAQ","2027-01-01","New Year's Day"}, {"NYSE NASDAQ","2027-01-18","Martin Luther King Jr. Day"},
  {"NYSE NASDAQ","2027-02-15","Washington's Birthday"}, {"NYSE NASDAQ","2027-03-26","Good Friday"},
  {"NYSE NASDAQ","2027-05-31","Memorial Day"}, {"NYSE NASDAQ","2027-06-18","Juneteenth (observed)"},
  {"NYSE NASDAQ","2027-07-05","Independence Day (observed)"}, {"NYSE NASDAQ","2027-09-06","Labor Day"},
  {"NYSE NASDAQ","2027-11-25","Thanksgiving Day"}, {"NYSE NASDAQ","2027-11-26","Day after Thanksgiving",780},
  {"NYSE NASDAQ","2027-12-24","Christmas Day (observed)"},
  // Europe: the days every market shares, then each one's own
  {"LSE XETRA EPA AEX BME SIX","2026-01-01","New Year's Day"}, {"LSE XETRA EPA AEX BME SIX","2026-04-03","Good Friday"},
  {"LSE XETRA EPA AEX BME SIX","2026-04-06","Easter Monday"}, {"LSE XETRA EPA AEX BME SIX","2026-12-25","Christmas Day"},
  {"LSE XETRA EPA AEX BME SIX","2027-01-01","New Year's Day"}, {"LSE XETRA EPA AEX BME SIX","2027-03-26","Good Friday"},
  {"LSE XETRA EPA AEX BME SIX","2027-03-29","Easter Monday"},
  {"XETRA EPA AEX BME SIX","2026-05-01","Labour Day"},
  {"LSE","2026-05-04","Early May Bank Holiday"}, {"LSE","2026-05-25","Spring Bank Holiday"},
  {"LSE","2026-08-31","Summer Bank Holiday"}, {"LSE","2026-12-28","Boxing Day (substitute)"},
  {"LSE","2026-12-24","Christmas Eve",750}, {"LSE","2026-12-31","New Year's Eve",750},
  {"LSE","2027-05-03","Early May Bank Holiday"}, {"LSE","2027-05-31","Spring Bank Holiday"},
  {"LSE","2027-08-30","Summer Bank Holiday"}, {"LSE","2027-12-27","Christmas Day (substitute)"},
  {"LSE","2027-12-28","Boxing Day (substitute)"}, {"LSE","2027-12-24","Christmas Eve",750},
  {"LSE","2027-12-31","New Year's Eve",750},
  {"XETRA SIX","2026-12-24","Christmas Eve"}, {"XETRA SIX","2026-12-31","New Year's Eve"},
  {"XETRA SIX","2027-12-24","Christmas Eve"}, {"XETRA SIX","2027-12-31","New Year's Eve"},
  {"EPA AEX","2026-12-24","Christmas Eve",845}, {"EPA AEX","2026-12-31","New Year's Eve",845},
  {"EPA AEX","2027-12-24","Christmas Eve",845}, {"EPA AEX","2027-12-31","New Year's Eve",845},
  {"BME","2026-12-24","Christmas Eve",840}, {"BME","2026-12-31","New Year's Eve",840},
  {"BME","2027-12-24","Christmas Eve",840}, {"BME","2027-12-31","New Year's Eve",840},
  {"SIX","2026-01-02","Berchtold's Day"}, {"SIX","2026-05-14","Ascension Day"}, {"SIX","2026-05-25","Whit Monday"},
  {"SIX","2027-05-06","Ascension Day"}, {"SIX","2027-05-17","Whit Monday"},
  // Japan
  {"TSE","2026-01-01","New Year's Day"}, {"TSE","2026-01-02","Market Holiday"}, {"TSE","2026-01-12","Coming of Age Day"},
  {"TSE","2026-02-11","National Foundation Day"}, {"TSE","2026-02-23","Emperor's Birthday"},
  {"TSE","2026-03-20","Vernal Equinox Day"}, {"TSE","2026-04-29","Showa Day"}, {"TSE","2026-05-04","Greenery Day"},
  {"TSE","2026-05-05","Children's Day"}, {"TSE","2026-05-06","Constitution Memorial Day (substitute)"},
  {"TSE","2026-07-20","Marine Day"}, {"TSE","2026-08-11","Mountain Day"}, {"TSE","2026-09-21","Respect for the Aged Day"},
  {"TSE","2026-09-22","National Holiday"}, {"TSE","2026-09-23","Autumnal Equinox Day"}, {"TSE","2026-10-12","Sports Day"},
  {"TSE","2026-11-03","Culture Day"}, {"TSE","2026-11-23","Labour Thanksgiving Day"}, {"TSE","2026-12-31","Market Holiday"},
  {"TSE","2027-01-01","New Year's Day"}, {"TSE","2027-01-11","Coming of Age Day"},
  {"TSE","2027-02-11","National Foundation Day"}, {"TSE","2027-02-23","Emperor's Birthday"},
  {"TSE","2027-03-22","Vernal Equinox Day (substitute)"}, {"TSE","2027-04-29","Showa Day"},
  {"TSE","2027-05-03","Constitution Memorial Day"}, {"TSE","2027-05-04","Greenery Day"}, {"TSE","2027-05-05","Children's Day"},
  {"TSE","2027-07-19","Marine Day"}, {"TSE","2027-08-11","Mountain Day"}, {"TSE","2027-09-20","Respect for the Aged Day"},
  {"TSE","2027-09-23","Autumnal Equinox Day"}, {"TSE","2027-10-11","Sports Day"}, {"TSE","2027-11-03","Culture Day"},
  {"TSE","2027-11-23","Labour Thanksgiving Day"}, {"TSE","2027-12-31","Market Holiday"},
  // Hong Kong (half days close at noon)
  {"HKEX","2026-01-01","New Year's Day"}, {"HKEX","2026-02-16","Lunar New Year's Eve",720},
  {"HKEX","2026-02-17","Lunar New Year"}, {"HKEX","2026-02-18","Lunar New Year"}, {"HKEX","2026-02-19","Lunar New Year"},
  {"HKEX","2026-04-03","Good Friday"}, {"HKEX","2026-04-06","Easter Monday"},
  {"HKEX","2026-04-07","Ching Ming Festival (substitute)"}, {"HKEX","2026-05-01","Labour Day"},
  {"HKEX","2026-05-25","Buddha's Birthday (substitute)"}, {"HKEX","2026-06-19","Tuen Ng Festival"},
  {"HKEX","2026-07-01","HKSAR Establishment Day"}, {"HKEX","2026-10-01","National Day"},
  {"HKEX","2026-10-19","Chung Yeung Festival (substitute)"}, {"HKEX","2026-12-24","Christmas Eve",720},
  {"HKEX","2026-12-25","Christmas Day"}, {"HKEX","2026-12-31","New Year's Eve",720},
  {"HKEX","2027-01-01","New Year's Day"}, {"HKEX","2027-02-05","Lunar New Year's Eve",720},
  {"HKEX","2027-02-08","Lunar New Year"}, {"HKEX","2027-02-09","Lunar New Year (substitute)"},
  {"HKEX","2027-03-26","Good Friday"}, {"HKEX","2027-03-29","Easter Monday"}, {"HKEX","2027-04-05","Ching Ming Festival"},
  {"HKEX","2027-05-13","Buddha's Birthday"}, {"HKEX","2027-06-09","Tuen Ng Festival"},
  {"HKEX","2027-07-01","HKSAR Establishment Day"}, {"HKEX","2027-09-16","Day after Mid-Autumn Festival"},
  {"HKEX","2027-10-01","National Day"}, {"HKEX","2027-10-08","Chung Yeung Festival"},
  {"HKEX","2027-12-24","Christmas Eve",720}, {"HKEX","2027-12-27","Christmas Day (substitute)"},
  {"HKEX","2027-12-31","New Year's Eve",720},
  // Mainland China
  {"SSE","2026-01-01","New Year's Day"}, {"SSE","2026-01-02","New Year's Day"},
  {"SSE","2026-02-16","Spring Festival"}, {"SSE","2026-02-17","Spring Festival"}, {"SSE","2026-02-18","Spring Festival"},
  {"SSE","2026-02-19","Spring Festival"}, {"SSE","2026-02-20","Spring Festival"}, {"SSE","2026-02-23","Spring Festival"},
  {"SSE","2026-04-06","Qingming Festival"}, {"SSE","2026-05-01","Labour Day"}, {"SSE","2026-05-04","Labour Day"},
  {"SSE","2026-05-05","Labour Day"}, {"SSE","2026-06-19","Dragon Boat Festival"}, {"SSE","2026-09-25","Mid-Autumn Festival"},
  {"SSE","2026-10-01","National Day"}, {"SSE","2026-10-02","National Day"}, {"SSE","2026-10-05","National Day"},
  {"SSE","2026-10-06","National Day"}, {"SSE","2026-10-07","National Day"},
  {"SSE","2027-01-01","New Year's Day"}, {"SSE","2027-02-08","Spring Festival"}, {"SSE","2027-02-09","Spring Festival"},
  {"SSE","2027-02-10","Spring Festival"}, {"SSE","2027-02-11","Spring Festival"}, {"SSE","2027-02-12","Spring Festival"},
  {"SSE","2027-04-05","Qingming Festival"}, {"SSE","2027-05-03","Labour Day"}, {"SSE","2027-05-04","Labour Day"},
  {"SSE","2027-05-05","Labour Day"}, {"SSE","2027-06-09","Dragon Boat Festival"}, {"SSE","2027-09-15","Mid-Autumn Festival"},
  {"SSE","2027-10-01","National Day"}, {"SSE","2027-10-04","National Day"}, {"SSE","2027-10-05","National Day"},
  {"SSE","2027-10-06","National Day"}, {"SSE","2027-10-07","National Day"},
  // Korea
  {"KRX","2026-01-01","New Year's Day"}, {"KRX","2026-02-16","Seollal"}, {"KRX","2026-02-17","Seollal"},
  {"KRX","2026-02-18","Seollal"}, {"KRX","2026-03-02","Independence Movement Day (substitute)"},
  {"KRX","2026-05-01","Labour Day"}, {"KRX","2026-05-05","Children's Day"},
  {"KRX","2026-05-25","Buddha's Birthday (substitute)"}, {"KRX","2026-06-03","Local Elections Day"},
  {"KRX","2026-08-17","Liberation Day (substitute)"}, {"KRX","2026-09-24","Chuseok"}, {"KRX","2026-09-25","Chuseok"},
  {"KRX","2026-10-05","National Foundation Day (substitute)"}, {"KRX","2026-10-09","Hangul Day"},
  {"KRX","2026-12-25","Christmas Day"}, {"KRX","2026-12-31","Year-end Closing"},
  {"KRX","2027-01-01","New Year's Day"}, {"KRX","2027-02-08","Seollal"}, {"KRX","2027-02-09","Seollal (substitute)"},
  {"KRX","2027-03-01","Independence Movement Day"}, {"KRX","2027-05-05","Children's Day"},
  {"KRX","2027-05-13","Buddha's Birthday"}, {"KRX","2027-08-16","Liberation Day (substitute)"},
  {"KRX","2027-09-14","Chuseok"}, {"KRX","2027-09-15","Chuseok"}, {"KRX","2027-09-16","Chuseok"},
  {"KRX","2027-10-04","National Foundation Day (substitute)"}, {"KRX","2027-10-11","Hangul Day (substitute)"},
  {"KRX","2027-12-27","Christmas Day (substitute)"}, {"KRX","2027-12-31","Year-end Closing"},
  // Taiwan
  {"TWSE","2026-01-01","Founding Day"}, {"TWSE","2026-02-16","Lunar New Year"}, {"TWSE","2026-02-17","Lunar New Year"},
  {"TWSE","2026-02-18","Lunar New Year"}, {"TWSE","2026-02-19","Lunar New Year"}, {"TWSE","2026-02-20","Lunar New Year"},
  {"TWSE","2026-02-27","Peace Memorial Day (observed)"}, {"TWSE","2026-04-03","Children's Day (observed)"},
  {"TWSE","2026-04-06","Tomb Sweeping Day (observed)"}, {"TWSE","2026-05-01","Labour Day"},
  {"TWSE","2026-06-19","Dragon Boat Festival"}, {"TWSE","2026-09-25","Mid-Autumn Festival"},
  {"TWSE","2026-10-09","National Day (observed)"},
  {"TWSE","2027-01-01","Founding Day"}, {"TWSE","2027-02-08","Lunar New Year"}, {"TWSE","2027-02-09","Lunar New Year"},
  {"TWSE","2027-02-10","Lunar New Year"}, {"TWSE","2027-03-01","Peace Memorial Day (observed)"},
  {"TWSE","2027-04-05","Tomb Sweeping Day"}, {"TWSE","2027-04-06","Children's Day (observed)"},
  {"TWSE","2027-06-09","Dragon Boat Festival"}, {"TWSE","2027-09-15","Mid-Autumn Festival"},
  {"TWSE","2027-10-11","National Day (observed)"},
  // Australia (early closes at 14:10)
  {"ASX","2026-01-01","New Year's Day"}, {"ASX","2026-01-26","Australia Day"}, {"ASX","2026-04-03","Good Friday"},
  {"ASX","2026-04-06","Easter Monday"}, {"ASX","2026-06-08","King's Birthday"}, {"ASX","2026-12-24","Christmas Eve",850},
  {"ASX","2026-12-25","Christmas Day"}, {"ASX","2026-12-28","Boxing Day (substitute)"},
  {"ASX","2026-12-31","New Year's Eve",850},
  {"ASX","2027-01-01","New Year's Day"}, {"ASX","2027-01-26","Australia Day"}, {"ASX","2027-03-26","Good Friday"},
  {"ASX","2027-03-29","Easter Monday"}, {"ASX","2027-06-14","King's Birthday"}, {"ASX","2027-12-24","Christmas Eve",850},
  {"ASX","2027-12-27","Christmas Day (substitute)"}, {"ASX","2027-12-28","Boxing Day (substitute)"},
  {"ASX","2027-12-31","New Year's Eve",850},
  // Brazil
  {"B3","2026-01-01","New Year's Day"}, {"B3","2026-02-16","Carnival"}, {"B3","2026-02-17","Carnival"},
  {"B3","2026-04-03","Good Friday"}, {"B3","2026-04-21","Tiradentes Day"}, {"B3","2026-05-01","Labour Day"},
  {"B3","2026-06-04","Corpus Christi"}, {"B3","2026-09-07","Independence Day"}, {"B3","2026-10-12","Our Lady of Aparecida"},
  {"B3","2026-11-02","All Souls' Day"}, {"B3","2026-11-20","Black Consciousness Day"}, {"B3","2026-12-24","Christmas Eve"},
  {"B3","2026-12-25","Christmas Day"}, {"B3","2026-12-31","New Year's Eve"},
  {"B3","2027-01-01","New Year's Day"}, {"B3","2027-02-08","Carnival"}, {"B3","2027-02-09","Carnival"},
  {"B3","2027-03-26","Good Friday"}, {"B3","2027-04-21","Tiradentes Day"}, {"B3","2027-05-27","Corpus Christi"},
  {"B3","2027-09-07","Independence Day"}, {"B3","2027-10-12","Our Lady of Aparecida"}, {"B3","2027-11-02","All Souls' Day"},
  {"B3","2027-11-15","Republic Proclamation Day"}, {"B3","2027-12-24","Christmas Eve"}, {"B3","2027-12-31","New Year's Eve"},
  // Mexico
  {"BMV","2026-01-01","New Year's Day"}, {"BMV","2026-02-02","Constitution Day"},
  {"BMV","2026-03-16","Benito Juárez's Birthday"}, {"BMV","2026-04-02","Holy Thursday"}, {"BMV","2026-04-03","Good Friday"},
  {"BMV","2026-05-01","Labour Day"}, {"BMV","2026-09-16","Independence Day"}, {"BMV","2026-11-02","Day of the Dead"},
  {"BMV","2026-11-16","Revolution Day"}, {"BMV","2026-12-25","Christmas Day"},
  {"BMV","2027-01-01","New Year's Day"}, {"BMV","2027-02-01","Constitution Day"},
  {"BMV","2027-03-15","Benito Juárez's Birthday"}, {"BMV","2027-03-25","Holy Thursday"}, {"BMV","2027-03-26","Good Friday"},
  {"BMV","2027-09-16","Independence Day"}, {"BMV","2027-11-02","Day of the Dead"}, {"BMV","2027-11-15","Revolution Day"},
};
// clang-format on

int64_t parse_day(const char *text) {
  // Turns a table date into a day number, for example "2026-01-01" into 20454. The month and day
  // must already be valid, since only the shape of the text is checked.
  int y;
  unsigned m, d;
  // sscanf returns how many fields it converted, so anything but 3 means the text is malformed.
  // The exception leaves the MarketCalendar constructor, so a mistyped row stops the calendar from
  // being built.
  if (std::sscanf(text, "%d-%u-%u", &y, &m, &d) != 3) throw std::logic_error(std::string("bad date ") + text);
  return days_from_civil(y, m, d);
}

// civil_from_days fills all three parts; the month and day are needed only as places to write to.
int year_of(int64_t day) {
  int y;
  unsigned m, d;
  civil_from_days(day, y, m, d);
  return y;
}

// The n-th (1-based) given weekday of a month; n = -1 for the last.
int64_t nth_weekday(int y, unsigned m, int wd, int n) {
  // Counts back from the month's last day, found as the day before the next month's first;
  // December has to step into the next year for that. For the last Sunday of March 2026, the 31st
  // is a Tuesday (2), so (2 - 0 + 7) % 7 = 2 days back gives the 29th.
  if (n < 0) {
    int64_t last = (m == 12 ? days_from_civil(y + 1, 1, 1) : days_from_civil(y, m + 1, 1)) - 1;
    return last - ((weekday_of(last) - wd + 7) % 7);
  }
  // Steps forward from the 1st to the first matching weekday, then adds whole weeks. Adding 7
  // before the modulo keeps the step within 0 to 6. The second Sunday of March 2026: the 1st is
  // itself a Sunday, so the step is 0 and one week more gives the 8th. The caller must pick an n
  // that the month really has, because the sum can run on into the next month.
  int64_t first = days_from_civil(y, m, 1);
  return first + (wd - weekday_of(first) + 7) % 7 + 7 * (n - 1);
}

// Division rounded down rather than toward zero, for a nonzero b. Plain -1 / 86400 is 0, which
// would put the last second of 1969 on day 0; here the remainder is nonzero and the signs differ,
// so the result is -1.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Civil-calendar conversions (proleptic Gregorian), exact for every day.
int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the previous one. This puts
  // the leap day at the very end of the year, where it cannot shift the months before it.
  y -= m <= 2;
  // The Gregorian calendar repeats every 400 years, or 146097 days. Subtracting 399 from a
  // negative year makes the truncating division round down, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, with March 1 as 0. The five months from March to July have 153
  // days, and (153 * month + 2) / 5 reproduces the pattern of 31 and 30 day months. The -3 is
  // added to an unsigned m and wraps round to the right value. January 1 has month 10, giving 1532
  // / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, so the result counts from the Unix
  // epoch. For 1970-01-01 itself, era is 4, yoe 369 and doe 135080, and 584388 + 135080 - 719468 =
  // 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of days_from_civil, undoing its steps in reverse order. The two must keep the same
// March-based year and the same 719468 shift, or dates will not survive a round trip.
void civil_from_days(int64_t z, int &y, unsigned &m, unsigned &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The quotients take out the leap days passed so far, so that dividing by 365 gives the year and
  // the last day of a leap year does not spill into the next one. For day 0, doe is 135080 and
  // (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month index counted from March as 0. Day 306 gives 1532 / 153 = 10, which is January, and the
  // next line gives its day as 306 - 306 + 1 = 1.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the previous year, so they get one year back: 369 +
  // 1600 + 1 = 1970 for day 0.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// The exchanges must be loaded first, because both the holiday rows and the regions are resolved
// against exchanges_. A bad date or an unknown code throws std::logic_error, so a calendar exists
// only if its tables are consistent.
MarketCalendar::MarketCalendar() {
  for (const auto &r : kExchanges)
    exchanges_.push_back(
        {r.code, r.short_label, r.label, r.region, r.timezone, r.std_offset, r.dst, r.open_local, r.close_local, {}});
  for (const auto &h : kHolidays) {
    std::string codes = h.exchanges;
    int64_t day = parse_day(h.date);
    // Splits the code list at single spaces. "NYSE NASDAQ" gives NYSE from position 0 and NASDAQ
    // from 5, then start becomes 12 and the loop ends. A doubled space would yield an empty code
    // and end in the exception below.
    for (size_t start = 0; start < codes.size();) {
      auto end = codes.find(' ', start);
      if (end == std::string::npos) end = codes.size();
      auto code = codes.substr(start, end - start);
      auto it = std::find_if(exchanges_.begin(), exchanges_.end(), [&](const Exchange &x) { return x.code == code; });
      if (it == exchanges_.end()) throw std::logic_error("holiday for unknown exchange " + code);
      // Keyed by the exchange's local date, so look-ups must pass a day from local_day and not the
      // UTC day. If two rows name the same exchange and date, the later row replaces the earlier
      // one.
      it->holidays[day] = Holiday{h.name, h.early_close};
      start = end + 1;
    }
  }
  for (const auto &r : kRegions) {
    Region region{r.code, r.timezone, {}};
    // Collects positions in exchanges_, not pointers, so exchanges_ must not be reordered once
    // this has run. The partition that follows is stable and keeps the others in table order: EU
    // starts with LSE, XETRA, EPA and ends up with EPA, LSE, XETRA. Each region needs at least one
    // exchange, because regions() reads the first without checking.
    for (size_t i = 0; i < exchanges_.size(); ++i)
      if (exchanges_[i].region == r.code) region.exchanges.push_back(i);
    // The region's clock exchange goes first: its date is the region's today.
    std::stable_partition(region.exchanges.begin(), region.exchanges.end(),
                          [&](size_t i) { return exchanges_[i].code == r.clock; });
    regions_.push_back(std::move(region));
  }
}

// Exact, case-sensitive match on the code. The pointer refers to an element of exchanges_, so it
// must not outlive the calendar; an unknown code gives nullptr, which the caller has to test.
const Exchange *MarketCalendar::find(std::string_view code) const {
  for (const auto &x : exchanges_)
    if (x.code == code) return &x;
  return nullptr;
}

// Minutes east of UTC in force at instant t. Each rule computes its two switch instants in UTC for
// the year of t and compares t with them; the start instant already has summer time and the end
// instant no longer does. Taking the year from the UTC date is enough, since no rule switches near
// New Year.
int MarketCalendar::utc_offset(const Exchange &x, int64_t t) const {
  if (x.dst == DstRule::None) return x.std_offset;
  int y = year_of(floor_div(t, kDay));
  int64_t start, end;
  switch (x.dst) {
    case DstRule::US:  // second Sunday of March to first Sunday of November, 02:00 local
      // 02:00 on the standard clock, turned into UTC by subtracting the offset. For New York in
      // 2026 that is March 8 at 7200 + 18000 = 25200 seconds, or 07:00 UTC.
      start = nth_weekday(y, 3, 0, 2) * kDay + 7200 - x.std_offset * 60;
      // The clock still shows summer time when it is set back, so the offset to remove is one hour
      // larger: 7200 + 14400 = 21600 seconds, or 06:00 UTC on November 1, 2026.
      end = nth_weekday(y, 11, 0, 1) * kDay + 7200 - (x.std_offset + 60) * 60;
      return t >= start && t < end ? x.std_offset + 60 : x.std_offset;
    case DstRule::EU:  // last Sunday of March to last Sunday of October, 01:00 UTC
      // These zones all switch at the same instant, so std_offset plays no part here. In 2026
      // summer time runs from March 29 to October 25.
      start = nth_weekday(y, 3, 0, -1) * kDay + 3600;
      end = nth_weekday(y, 10, 0, -1) * kDay + 3600;
      return t >= start && t < end ? x.std_offset + 60 : x.std_offset;
    case DstRule::AU:  // southern summer: first Sunday of October to first Sunday of April
      // With the UTC+10 offset the sum is 7200 - 36000 = -28800, which falls on the previous UTC
      // day: the change of Sunday, October 4, 2026 happens on Saturday at 16:00 UTC.
      start = nth_weekday(y, 10, 0, 1) * kDay + 7200 - x.std_offset * 60;
      // Ends at 03:00 on the summer clock, hence 10800 and the extra hour in the offset.
      end = nth_weekday(y, 4, 0, 1) * kDay + 10800 - (x.std_offset + 60) * 60;
      // Summer spans New Year, so within one calendar year start comes after end. The test must be
      // "or": with "and", as in the northern rules, it would never hold.
      return t >= start || t < end ? x.std_offset + 60 : x.std_offset;
    case DstRule::None: break;
  }
  return x.std_offset;
}

// Shifts the instant to local wall time and then rounds down to a day. 20:00 UTC on January 1 is
// 05:00 on January 2 in Tokyo, so the result is the number of January 2.
int64_t MarketCalendar::local_day(const Exchange &x, int64_t t) const {
  return floor_div(t + utc_offset(x, t) * 60, kDay);
}

// Also returns days that merely close early, so a non-null result does not mean the exchange is
// shut; callers must look at early_close. The pointer refers into the exchange's own map.
const Holiday *MarketCalendar::holiday(const Exchange &x, int64_t day) const {
  auto it = x.holidays.find(day);
  return it == x.holidays.end() ? nullptr : &it->second;
}

// Weekends are ruled out first, with 0 for Sunday and 6 for Saturday. A weekday without a row
// counts as a trading day, and that includes every weekday outside the two years the table covers.
bool MarketCalendar::trades_on(const Exchange &x, int64_t day) const {
  int wd = weekday_of(day);
  if (wd == 0 || wd == 6) return false;
  auto *h = holiday(x, day);
  return !h || h->early_close >= 0;
}

// Gives the bounds in seconds relative to the UTC midnight of day, and they may be negative: ASX
// in summer time opens at (600 - 660) * 60 = -3600, or 23:00 UTC the day before. The offset is
// probed at the opening time on the standard clock. It does not check whether the exchange trades,
// so weekends and full holidays still get the regular hours; use trades_on for that.
void MarketCalendar::session(const Exchange &x, int64_t day, int64_t &open_s, int64_t &close_s) const {
  // Offsets change in the small hours, never inside a session: the offset at the open holds all day.
  int offset = utc_offset(x, day * kDay + (x.open_local - x.std_offset) * 60);
  auto *h = holiday(x, day);
  // Only a real early close replaces the regular one; the -1 of a full holiday must not reach the
  // arithmetic. NYSE on 2026-11-27 closes at 780, so close_s is (780 + 300) * 60 = 64800, or 18:00
  // UTC.
  int close = h && h->early_close >= 0 ? h->early_close : x.close_local;
  open_s = (x.open_local - offset) * 60;
  close_s = (close - offset) * 60;
}

nlohmann::json MarketCalendar::exchange_entry(const Exchange &x, int64_t now) const {
  using nlohmann::json;
  // The day is this exchange's own local date, which can differ from the date regions() uses for
  // the region as a whole.
  int64_t day = local_day(x, now), open_s, close_s;
  session(x, day, open_s, close_s);
  // Wraps the bound into 0 to 1439, because C++ keeps the sign in a remainder: -3600 seconds is
  // -60 minutes, and adding 1440 gives 1380, or 23:00. The wrapped value no longer tells which day
  // it belongs to, so an opening can be larger than its closing.
  auto minutes = [](int64_t s) { return static_cast<int>(((s / 60) % 1440 + 1440) % 1440); };
  auto *h = holiday(x, day);
  json entry = {{"code", x.code},
                {"shortLabel", x.short_label},
                {"label", x.label},
                {"openUtcMinutes", minutes(open_s)},
                {"closeUtcMinutes", minutes(close_s)},
                {"timezone", x.timezone},
                {"todayHoliday", nullptr},
                {"todayEarlyClose", nullptr}};
  // At most one of the two fields is filled, as the sign of early_close decides which; both stay
  // null on an ordinary day and on a plain weekend.
  if (h && h->early_close < 0) entry["todayHoliday"] = {{"name", h->name}};
  if (h && h->early_close >= 0) entry["todayEarlyClose"] = {{"name", h->name}};
  return entry;
}

nlohmann::json MarketCalendar::regions(int64_t now) const {
  using nlohmann::json;
  json out = json::array();
  for (const auto &r : regions_) {
    // The constructor put the clock exchange first, so its date becomes today for the whole
    // region, whatever the date is at the others.
    const auto &clock = exchanges_[r.exchanges.front()];
    int64_t day = local_day(clock, now);
    // The region's session runs from its earliest open to its latest close (UTC instants of its today).
    int64_t first_open = INT64_MAX, last_close = INT64_MIN;
    json list = json::array();
    std::string holiday_name;
    bool all_closed = true;
    for (size_t i : r.exchanges) {
      const auto &x = exchanges_[i];
      int64_t open_s, close_s;
      session(x, day, open_s, close_s);
      // Compared as full instants, not as wrapped minutes. In January ASX opens at 23:00 UTC the
      // day before and Tokyo at 00:00; as minutes 1380 would lose to 0, while as instants ASX is
      // rightly the earlier.
      first_open = std::min(first_open, day * kDay + open_s);
      last_close = std::max(last_close, day * kDay + close_s);
      auto *h = holiday(x, day);
      if (h && h->early_close < 0) {
        // Keeps the first name found. When the whole region is closed that is the clock exchange's
        // name: on 2026-01-01 Asia shows "New Year's Day" from TSE, not "Founding Day" from TWSE.
        if (holiday_name.empty()) holiday_name = h->name;
      } else {
        // An early close or a day without a row both count as open. Weekends are not looked at
        // here, so they do not make a region appear to be on holiday.
        all_closed = false;
      }
      // Built from now rather than day, so each entry describes its own local date. At 14:30 UTC
      // in July it is still 23:30 in Tokyo but already 00:30 the next day in Sydney.
      list.push_back(exchange_entry(x, now));
    }
    // Minute of the UTC day for a full instant. Rounding down in both divisions keeps it within 0
    // to 1439 for instants before 1970 too.
    auto minutes = [](int64_t t) { return static_cast<int>(floor_div(t, 60) - floor_div(t, kDay) * 1440); };
    json region = {{"code", r.code},
                   {"openUtcMinutes", minutes(first_open)},
                   {"closeUtcMinutes", minutes(last_close)},
                   {"timezone", r.timezone},
                   {"todayHoliday", nullptr},
                   {"exchanges", list}};
    // Set only if every exchange of the region is shut for a full holiday. On 2026-05-01 LSE has
    // no row while the other European exchanges are closed, so EU stays null and only the single
    // entries show the holiday.
    if (all_closed) region["todayHoliday"] = {{"name", holiday_name}};
    out.push_back(std::move(region));
  }
  // The nested braces make nlohmann::json build an object with the one key "regions" that holds
  // the array.
  return {{"regions", out}};
}

}  // namespace veko::dev
