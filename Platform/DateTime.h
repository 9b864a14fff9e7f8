#pragma once
// Date and time: a date-time value is a double counting days since
// 1899-12-30, the time of day its fraction; local/UTC conversions and
// FormatDateTime.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace plat {

using TDateTime = double;

/// Local broken-down time of a Unix time (thread-safe).
std::tm localTime(int64_t unixSeconds);
std::tm utcTime(int64_t unixSeconds);
/// Local time from a broken-down local time (mktime).
int64_t unixFromLocal(const std::tm& local);

/// Now, from plat::clock(), as a local date-time value.
TDateTime now();
/// Conversions between a local date-time value and a broken-down time
/// (milliseconds through msOut when given).
TDateTime dateTimeFromTm(const std::tm& t, int ms = 0);
std::tm tmFromDateTime(TDateTime dt, int* msOut = nullptr);
TDateTime dateTimeFromUnixLocal(int64_t unixSeconds);
int64_t unixFromDateTimeLocal(TDateTime dt);

/// FormatDateTime: tokens (any case) yy yyyy m mm mmm d dd hh h nn n ss s zzz;
/// m/mm right after an h token are minutes; '...' and "..." literal; '/' and
/// ':' literal.
std::string formatDateTime(std::string_view fmt, const std::tm& t, int ms = 0);
std::string formatDateTime(std::string_view fmt, TDateTime dt);

/// UTC minus local time in seconds, daylight saving included, at `unixSeconds`.
int64_t utcOffsetSeconds(int64_t unixSeconds);

} // namespace plat
