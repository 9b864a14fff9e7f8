/*
 * Converts between Unix seconds, std::tm broken-down times and TDateTime, a day count since
 * 1899-12-30 whose fraction is the time of day. The core is a pair of integer routines for the
 * proleptic Gregorian calendar, one from year, month and day to days and one back. dateTimeFromTm
 * and tmFromDateTime build on them, and kUnixDateDelta shifts between the 1970 and 1899 epochs.
 * Local-time steps go through localtime_r, gmtime_r and mktime, and now() takes its milliseconds
 * from plat::clock(). formatDateTime scans a pattern run by run and fills each token from a tm
 * plus milliseconds.
 */
#include "Platform/DateTime.h"

#include "Platform/Clock.h"
#include "Platform/Text.h"

#include <cmath>

namespace plat {

namespace {

constexpr int64_t kUnixDateDelta = 25569; // days from 1899-12-30 to 1970-01-01
constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last, so a month's first day within the year is
    // (153*mp+2)/5 with mp = 0 for March. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy
    // 306 and doe 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years, so each era is a full 400-year cycle of 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil: adding 719468 counts days from 0000-03-01, the eras are peeled off
// first, then the year of era, day of year and March-based month.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days of the elapsed 4-, 100- and 400-year cycles before dividing by 365,
    // so the last day of a leap year stays in its year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// ASCII-only and independent of locale, so token matching does not depend on the C locale.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string pad(int64_t v, int width) {
    return intToStrPadded(v, width);
}

} // namespace

std::tm localTime(int64_t unixSeconds) {
    std::tm t{};
    const time_t tt = static_cast<time_t>(unixSeconds);
    localtime_r(&tt, &t);
    return t;
}

std::tm utcTime(int64_t unixSeconds) {
    std::tm t{};
    const time_t tt = static_cast<time_t>(unixSeconds);
    gmtime_r(&tt, &t);
    return t;
}

int64_t unixFromLocal(const std::tm& local) {
    std::tm t = local;
    // -1 lets mktime decide whether daylight saving applies on that date, so a tm copied from
    // another season does not come out an hour off.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

TDateTime now() {
    const int64_t ms = clock().nowUnixMs();
    int64_t sec = ms / 1000;
    // The C++ % truncates toward zero, so times before 1970 are floored by hand: -1500 ms gives
    // sec -1 and rem -500, corrected to sec -2 and rem 500.
    int64_t rem = ms % 1000;
    if (rem < 0) {
        rem += 1000;
        sec -= 1;
    }
    return dateTimeFromTm(localTime(sec), static_cast<int>(rem));
}

TDateTime dateTimeFromTm(const std::tm& t, int ms) {
    // Normalise overflowing fields through a day count and milliseconds of day.
    int64_t year = static_cast<int64_t>(t.tm_year) + 1900;
    int64_t mon = t.tm_mon;
    // Floors the month into the year: tm_mon 13 gives year+1 and month 1; tm_mon -1 gives
    // (-1-11)/12 = -1 year and month 11.
    year += mon >= 0 ? mon / 12 : (mon - 11) / 12;
    mon = ((mon % 12) + 12) % 12;
    // tm_mday is added as plain days, so 0 gives the last day of the month before and 32 runs into
    // the next month.
    int64_t days = daysFromCivil(year, static_cast<unsigned>(mon + 1), 1) + (t.tm_mday - 1) + kUnixDateDelta;
    int64_t msOfDay = ((static_cast<int64_t>(t.tm_hour) * 60 + t.tm_min) * 60 + t.tm_sec) * 1000 + ms;
    // Floored division again: an hour of -1 gives msOfDay -3600000, so days drops by 1 and msOfDay
    // becomes 82800000 (23:00 the day before).
    days += msOfDay >= 0 ? msOfDay / kMsPerDay : (msOfDay - kMsPerDay + 1) / kMsPerDay;
    msOfDay = ((msOfDay % kMsPerDay) + kMsPerDay) % kMsPerDay;
    const double frac = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    // Before 1899-12-30 the time part stays positive: the value is the day
    // minus the fraction (-1.25 is 1899-12-29 06:00).
    if (days < 0)
        return static_cast<double>(days) - frac;
    return static_cast<double>(days) + frac;
}

std::tm tmFromDateTime(TDateTime dt, int* msOut) {
    std::tm t{};
    // NaN and infinities are read as 0, which is 1899-12-30 00:00.
    if (!std::isfinite(dt))
        dt = 0;
    double whole = std::trunc(dt);
    // A negative value keeps a positive time part, so the fraction is taken unsigned: -2.5 gives
    // whole -2 and frac 0.5, which is 1899-12-28 12:00.
    double frac = std::fabs(dt - whole);
    int64_t days = static_cast<int64_t>(whole);
    int64_t ms = static_cast<int64_t>(std::llround(frac * static_cast<double>(kMsPerDay)));
    // Rounding can reach a full day; the day then moves away from zero, so -1.9999999 becomes day
    // -2 at 00:00, which is what -2.0 means.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += dt < 0 ? -1 : 1;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days - kUnixDateDelta, y, m, d);
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = static_cast<int>(m) - 1;
    t.tm_mday = static_cast<int>(d);
    t.tm_hour = static_cast<int>(ms / 3600000);
    t.tm_min = static_cast<int>(ms / 60000 % 60);
    t.tm_sec = static_cast<int>(ms / 1000 % 60);
    const int64_t dayNo = days - kUnixDateDelta; // 1970-01-01 was a Thursday
    // 1970-01-01 has weekday 4; the +7 keeps the result non-negative, so dayNo -1 gives (-1+7+4)%7
    // = 3, a Wednesday.
    t.tm_wday = static_cast<int>(((dayNo % 7) + 7 + 4) % 7);
    t.tm_yday = static_cast<int>(dayNo - daysFromCivil(y, 1, 1));
    t.tm_isdst = -1;
    if (msOut)
        *msOut = static_cast<int>(ms % 1000);
    return t;
}

TDateTime dateTimeFromUnixLocal(int64_t unixSeconds) {
    return dateTimeFromTm(localTime(unixSeconds));
}

int64_t unixFromDateTimeLocal(TDateTime dt) {
    return unixFromLocal(tmFromDateTime(dt));
}

std::string formatDateTime(std::string_view fmt, const std::tm& t, int ms) {
    std::string out;
    const int year = t.tm_year + 1900;
    // Reduces the month to 0..11 so the month tables are indexed in range.
    const int mon = (t.tm_mon % 12 + 12) % 12;
    // Day of week from the date itself (a hand-made tm may not carry tm_wday).
    const int64_t dayNo = daysFromCivil(year, static_cast<unsigned>(mon + 1), 1) + t.tm_mday - 1;
    const int wday = static_cast<int>(((dayNo % 7) + 7 + 4) % 7);
    char lastToken = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        // Copies quoted text as is; a quote with no closing match copies the rest of the pattern.
        if (c == '\'' || c == '"') {
            const size_t end = fmt.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? fmt.size() : end;
            out.append(fmt.substr(i + 1, stop - i - 1));
            i = stop == fmt.size() ? stop : stop + 1;
            continue;
        }
        char token = upper(c);
        if (token >= 'A' && token <= 'Z') {
            // m after an h token means minutes ("hh:mm", "hhmm").
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            // Only letters update lastToken, so in "hh:mm" the colon does not stop the m from
            // meaning minutes, while "d/m" still gives a month.
            lastToken = token;
        }
        size_t run = 1;
        // The run counts the same letter in any case, so "yyyy" and "YyYy" both have run 4.
        while (i + run < fmt.size() && upper(fmt[i + run]) == upper(c))
            ++run;
        switch (token) {
        case 'Y':
            // One or two y's give two digits and three or more give four: 2024 gives "24" or
            // "2024".
            out += run <= 2 ? pad(year % 100, 2) : pad(year, 4);
            break;
        case 'M':
            if (run == 1)
                out += std::to_string(mon + 1);
            else if (run == 2)
                out += pad(mon + 1, 2);
            else if (run == 3)
                out += kShortMonths[mon];
            else
                out += kLongMonths[mon];
            break;
        case 'D':
            if (run == 1)
                out += std::to_string(t.tm_mday);
            else if (run == 2)
                out += pad(t.tm_mday, 2);
            else if (run == 3)
                out += kShortDays[wday];
            else
                out += kLongDays[wday];
            break;
        case 'H':
            out += run == 1 ? std::to_string(t.tm_hour) : pad(t.tm_hour, 2);
            break;
        case 'N':
            out += run == 1 ? std::to_string(t.tm_min) : pad(t.tm_min, 2);
            break;
        case 'S':
            out += run == 1 ? std::to_string(t.tm_sec) : pad(t.tm_sec, 2);
            break;
        case 'Z':
            // Three or more z's pad the milliseconds to three digits; a shorter run writes them
            // unpadded.
            out += run < 3 ? std::to_string(ms) : pad(ms, 3);
            break;
        default:
            // Characters that are no token, such as '/', ':' or a letter like x, are copied as the
            // whole run.
            out.append(fmt.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::string formatDateTime(std::string_view fmt, TDateTime dt) {
    int ms = 0;
    const std::tm t = tmFromDateTime(dt, &ms);
    return formatDateTime(fmt, t, ms);
}

int64_t utcOffsetSeconds(int64_t unixSeconds) {
    const std::tm t = localTime(unixSeconds);
    // tm_gmtoff counts seconds east of UTC, so it is negated: a zone of UTC+2 gives -7200.
    return -static_cast<int64_t>(t.tm_gmtoff);
}

} // namespace plat
