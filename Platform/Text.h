#pragma once
// Number and string text routines, with one decimal separator policy
// (NumberFormat) that never follows the C locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

/// The user's number format: the decimal separator used for ini floats,
/// numbers kept as JSON strings and display. Default '.'.
class NumberFormat {
public:
    static char decimalSeparator();
    static void setDecimalSeparator(char sep);
};

/// RAII for tests: sets the decimal separator for the scope.
class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(char sep) : m_old(NumberFormat::decimalSeparator()) {
        NumberFormat::setDecimalSeparator(sep);
    }
    ~ScopedDecimalSeparator() { NumberFormat::setDecimalSeparator(m_old); }

private:
    char m_old;
};

/// General format: at most 15 significant digits, trailing zeros dropped;
/// fixed when 1e-5 <= |v| < 1e15, else "1E-6" / "1.5E20"; NAN, INF, -INF.
/// sep 0 = the user separator.
std::string floatToStr(double v, char sep = 0);
/// Fixed format: round to `precision` significant digits, print `digits`
/// decimals; more integer digits than precision gives exponent form.
std::string floatToStrFixed(double v, int precision, int digits, char sep = 0);
/// Picture format: '0' forced digit, '#' optional digit, '.' separator,
/// other characters literal; rounds half away from zero.
std::string formatFloat(std::string_view picture, double v, char sep = 0);

std::string intToStr(int64_t v);
/// Zero-padded decimal with at least `width` digits ("%.5d").
std::string intToStrPadded(int64_t v, int width);
/// Upper-case hex with at least `digits` digits.
std::string intToHex(uint64_t v, int digits);

/// 32-bit signed decimal (leading/trailing blanks, sign) or $1F / 0x1F hex.
bool tryStrToInt(std::string_view s, int32_t& out);
int32_t strToInt(std::string_view s); // throws EConvertError
int32_t strToIntDef(std::string_view s, int32_t def);
bool tryStrToInt64(std::string_view s, int64_t& out);
/// Float with the user separator (sep 0) or the given one; blanks around,
/// exponent allowed; no thousands, no inf/nan; empty fails.
bool tryStrToFloat(std::string_view s, double& out, char sep = 0);
double strToFloat(std::string_view s, char sep = 0); // throws EConvertError
double strToFloatDef(std::string_view s, double def, char sep = 0);
/// The number rule of the files this program writes and reads (settings ini
/// files, numbers kept as JSON strings): a decimal point, or a decimal comma
/// (files written under a decimal-comma format), whatever the user's
/// separator. `out` is unchanged when the text is neither.
bool tryStrToFloatPointOrComma(std::string_view s, double& out);

/// Drops characters <= ' ' at both ends.
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);
bool sameText(std::string_view a, std::string_view b); // ASCII case folding
bool startsText(std::string_view prefix, std::string_view s);
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

/// |a - b| <= eps; eps 0 -> max(min(|a|,|b|) * 1e-12, 1e-12).
bool sameValue(double a, double b, double eps = 0);

/// Cuts a UTF-8 text to at most maxBytes bytes at a character boundary.
std::string utf8Truncate(std::string_view s, size_t maxBytes);
/// Number of characters (code points) of a UTF-8 text.
size_t utf8Length(std::string_view s);
/// Appends one code point as UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

} // namespace plat
