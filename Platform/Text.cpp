/*
 * Converts numbers to and from text and does small ASCII and UTF-8 string work. A double becomes a
 * Decimal (sign, significant digits, exponent) in toDecimal15, is rounded by roundDigits or
 * roundDecimals, and is laid out by intDigits and fracDigits as plain, fixed, exponent or picture
 * text. Pictures are split at ';' by sections, measured by analyse and filled by applyPicture,
 * while scientificPicture handles an "E+"/"E-" marker. Integer text goes through parseInt, which
 * reads decimal, '$' hex and '0x' hex within caller-given bounds. A separator argument of 0 means
 * the process-wide separator, held in an atomic so any thread may read or set it.
 */
#include "Platform/Text.h"

#include "Platform/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace plat {

namespace {

// Process-wide decimal separator; setDecimalSeparator never stores 0, so 0 stays free to mean "use
// this one".
std::atomic<char> g_decimalSeparator{'.'};

char effectiveSep(char sep) {
    return sep == 0 ? NumberFormat::decimalSeparator() : sep;
}

/// A finite double as a decimal: value = (neg ? -1 : 1) * 0.d1d2d3... * 10^exp.
/// digits holds no trailing zeros; empty digits means zero.
struct Decimal {
    // The sign is kept apart from the digits so rounding works on magnitude only and -0.0 can keep
    // its sign.
    bool neg = false;
    std::string digits;
    // Count of integer digits: 123.4 is digits "1234", exp 3; 0.05 is digits "5", exp -1.
    int exp = 0;
};

// Resetting exp when no digits remain gives zero the single form: empty digits, exp 0.
void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

/// Digits and exponent of a to_chars text in scientific form
/// ("d.ddde[+-]xx").
void readScientific(std::string_view text, Decimal& d) {
    // Example: "1.2345e+02" gives digits "12345", exponent 2, exp 3, i.e. 0.12345e3 = 123.45. A
    // one-digit form such as "5e-01" has e == 1, so no fraction digits are appended.
    const size_t e = text.find('e');
    d.digits.assign(1, text[0]);
    if (e > 2) // "d.ddd": the digits after the point
        d.digits.append(text.data() + 2, e - 2);
    int x = 0;
    // A '+' is skipped because from_chars does not accept it for int; a '-' is left for from_chars
    // to read.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), x);
    // Plus one because Decimal puts the point before the first digit, where scientific form puts
    // it after.
    d.exp = x + 1;
}

// Declared ahead because toDecimal15 uses it before its definition.
void roundDigits(Decimal& d, int keep);

/// The 15-significant-digit decimal form of a finite value: the exact value
/// rounded to 15 digits. The shortest text that reads back as the value is
/// quick to make, and rounded to 15 digits it gives the same digits, except
/// when it lies exactly halfway between two 15-digit values (16 digits
/// ending in 5): only then is the exact rounding asked for, which is several
/// times slower.
Decimal toDecimal15(double v) {
    Decimal d;
    // signbit rather than v < 0, so -0.0 keeps neg while digits stay empty.
    d.neg = std::signbit(v);
    const double a = std::fabs(v);
    if (a == 0.0)
        return d;
    char buf[64];
    // With no precision, to_chars gives the shortest digits that read back as the same double.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    readScientific(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), d);
    if (d.digits.size() == 16 && d.digits[15] == '5') {
        // Precision 14 after the point means 15 significant digits, rounded from the exact binary
        // value; any trailing zeros are removed below.
        res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
        readScientific(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), d);
    } else {
        roundDigits(d, 15);
    }
    stripTrailingZeros(d);
    return d;
}

/// Keeps `keep` significant digits, rounding half away from zero.
void roundDigits(Decimal& d, int keep) {
    if (d.digits.empty())
        return;
    // A negative keep means the first digit lies past the rounding place, so the value rounds to
    // zero: 0.004 (digits "4", exp -2) to 1 decimal gives keep -1. keep 0 still rounds, so 0.5
    // becomes 1.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    if (static_cast<size_t>(keep) >= d.digits.size())
        return;
    // Only the first dropped digit decides, which is half away from zero since digits hold the
    // magnitude.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        // The carry turns trailing 9s into 0s: "1996" kept to 3 gives "200", which strips to "2";
        // "999" kept to 2 overflows to "100" with exp raised by one.
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            d.digits[static_cast<size_t>(i)]++;
        }
    }
    stripTrailingZeros(d);
}

/// Rounds to `decimals` digits after the decimal point.
void roundDecimals(Decimal& d, int decimals) {
    // Digits before the point plus the wanted decimals: 123.456 (exp 3) to 2 decimals keeps 5
    // digits, "12346".
    roundDigits(d, d.exp + decimals);
}

/// Integer part digits ("" for zero) of a decimal.
std::string intDigits(const Decimal& d) {
    std::string s;
    for (int i = 0; i < d.exp; ++i)
        s.push_back(static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0');
    return s;
}

/// Fraction digits (count digits, zero padded).
std::string fracDigits(const Decimal& d, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const int idx = d.exp + i;
        // A negative index is a zero between the point and the first digit: 0.05 (digits "5", exp
        // -1) with count 3 gives "050".
        s.push_back(idx >= 0 && static_cast<size_t>(idx) < d.digits.size()
                        ? d.digits[static_cast<size_t>(idx)]
                        : '0');
    }
    return s;
}

std::string nonFinite(double v) {
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

/// "1.5E20" style of a decimal.
std::string exponentForm(const Decimal& d, char sep) {
    // Needs at least one digit; every caller passes a non-zero value. Digits "15", exp 21 give
    // "1.5E20".
    std::string s;
    if (d.neg)
        s.push_back('-');
    s.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        s.push_back(sep);
        s.append(d.digits, 1);
    }
    s.push_back('E');
    s += std::to_string(d.exp - 1);
    return s;
}

bool isBlank(char c) {
    // Compared unsigned, so every control byte counts as blank but UTF-8 bytes 0x80 and above do
    // not.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

/// Parses an optionally signed decimal or $hex / 0xhex integer into 64 bits.
/// Hex may use all bits of `hexBits`: with 32, $FFFFFFFF reads as -1.
bool parseInt(std::string_view s, int64_t minV, int64_t maxV, int hexBits, int64_t& out) {
    // The sign comes before any hex prefix, so "-$10" reads as -16.
    s = trimView(s);
    if (s.empty())
        return false;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s[0] == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    if (hex) {
        uint64_t u = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), u, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
            return false;
        // Skipped at 64 bits because shifting a 64-bit one by 64 is undefined.
        if (hexBits < 64 && u > ((uint64_t{1} << hexBits) - 1))
            return false;
        int64_t v;
        // At 32 bits the value is reinterpreted as int32: $FFFFFFFF is -1, $80000000 is INT32_MIN.
        if (hexBits == 32)
            v = static_cast<int32_t>(static_cast<uint32_t>(u));
        else
            v = static_cast<int64_t>(u);
        // Negated in unsigned arithmetic so INT32_MIN does not overflow; "-$80000000" gives
        // +2147483648, which the int32 caller then rejects.
        out = neg ? static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(v)) : v;
        return true;
    }
    uint64_t u = 0;
    // from_chars takes no sign for unsigned, so a second sign such as "-+5" fails here.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), u, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    if (neg) {
        // This bound is |minV|, worked out without overflowing: 2147483648 for int32.
        if (u > static_cast<uint64_t>(-(minV + 1)) + 1)
            return false;
        // Built as -(u-1)-1 so u = 2^63 yields INT64_MIN without negating an unrepresentable
        // positive value.
        out = u == 0 ? 0 : -static_cast<int64_t>(u - 1) - 1;
    } else {
        if (u > static_cast<uint64_t>(maxV))
            return false;
        out = static_cast<int64_t>(u);
    }
    return true;
}

} // namespace

char NumberFormat::decimalSeparator() {
    return g_decimalSeparator.load();
}
void NumberFormat::setDecimalSeparator(char sep) {
    // 0 maps to '.' so the stored value can never be mistaken for the "use global" marker.
    g_decimalSeparator.store(sep == 0 ? '.' : sep);
}

// Up to 15 significant digits with trailing zeros dropped; NaN and infinities become "NAN", "INF"
// and "-INF".
std::string floatToStr(double v, char sep) {
    if (!std::isfinite(v))
        return nonFinite(v);
    sep = effectiveSep(sep);
    const Decimal d = toDecimal15(v);
    if (d.digits.empty())
        return "0";
    // Fixed when 1e-5 <= |v| < 1e15, i.e. 0.1e-4 .. 0.999e15.
    if (d.exp < -4 || d.exp > 15)
        return exponentForm(d, sep);
    std::string s;
    if (d.neg)
        s.push_back('-');
    const std::string ip = intDigits(d);
    s += ip.empty() ? "0" : ip;
    // When exp is negative this count includes the zeros after the point: 0.00001 has 1 - (-4) = 5
    // fraction digits.
    const int fracCount = static_cast<int>(d.digits.size()) - d.exp;
    if (fracCount > 0) {
        s.push_back(sep);
        s += fracDigits(d, fracCount);
    }
    return s;
}

std::string floatToStrFixed(double v, int precision, int digits, char sep) {
    if (!std::isfinite(v))
        return nonFinite(v);
    sep = effectiveSep(sep);
    precision = std::clamp(precision, 1, 15);
    digits = std::clamp(digits, 0, 18);
    Decimal d = toDecimal15(v);
    // precision is the count of significant digits: 123456 with precision 4 becomes "1235" with
    // exp 6, more integer digits than 4, so it prints "1.235E5".
    roundDigits(d, precision);
    if (d.exp > precision)
        return exponentForm(d, sep);
    roundDecimals(d, digits);
    std::string s;
    // Checked after rounding, so -0.004 with 2 decimals prints "0.00", not "-0.00".
    if (d.neg && !d.digits.empty())
        s.push_back('-');
    const std::string ip = intDigits(d);
    s += ip.empty() ? "0" : ip;
    if (digits > 0) {
        s.push_back(sep);
        s += fracDigits(d, digits);
    }
    return s;
}

namespace {

/// One section of a picture: counts of its digit placeholders.
struct Picture {
    std::string_view text;
    int intPlaces = 0;  // placeholders before the decimal point
    // Example: "#0.##" has intPlaces 2 and intForced 1; "00.0##" has intPlaces 2 and intForced 2.
    int intForced = 0;  // placeholders from the first '0' up to the point
    int fracPlaces = 0; // placeholders after the point
    // For "0.0#", fracPlaces is 2 and fracForced 1: one fraction digit always shows, the second
    // only if not zero.
    int fracForced = 0; // up to and including the last '0' after the point
    bool hasPoint = false;
};

Picture analyse(std::string_view text) {
    Picture p;
    p.text = text;
    bool afterPoint = false;
    bool seenZero = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '.') {
            // Only the first '.' is the point; applyPicture prints later ones as literal text.
            if (!afterPoint) {
                afterPoint = true;
                p.hasPoint = true;
            }
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.fracPlaces;
                if (c == '0')
                    p.fracForced = p.fracPlaces;
            } else {
                ++p.intPlaces;
                if (c == '0')
                    seenZero = true;
                if (seenZero)
                    ++p.intForced;
            }
        }
    }
    return p;
}

std::string applyPicture(const Picture& p, const Decimal& d, bool withSign, char sep) {
    std::string ip = intDigits(d);
    // Forced integer places are filled with leading zeros: "000" with 5 gives "005".
    if (static_cast<int>(ip.size()) < p.intForced)
        ip.insert(0, static_cast<size_t>(p.intForced - static_cast<int>(ip.size())), '0');
    std::string fp = fracDigits(d, p.fracPlaces);
    // Trailing zero fraction digits past the forced ones are dropped: "0.0##" with 1.5 gets "500",
    // trimmed to "5".
    while (static_cast<int>(fp.size()) > p.fracForced && !fp.empty() && fp.back() == '0')
        fp.pop_back();

    std::string out;
    if (withSign)
        out.push_back('-');
    const int ilen = static_cast<int>(ip.size());
    int intIndex = 0; // placeholder index in the integer part
    int fracIndex = 0;
    bool afterPoint = false;
    char quote = 0;
    for (char c : p.text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            // The separator shows only when fraction digits remain, so "0.##" with 2 prints "2".
            if (!fp.empty())
                out.push_back(sep);
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fracIndex < static_cast<int>(fp.size()))
                    out.push_back(fp[static_cast<size_t>(fracIndex)]);
                ++fracIndex;
            } else {
                // Right-align the digits on the placeholders; extra leading
                // digits go out at the first placeholder.
                const int first = ilen - p.intPlaces;
                if (intIndex == 0 && first > 0)
                    out.append(ip, 0, static_cast<size_t>(first));
                const int idx = first + intIndex;
                if (idx >= 0)
                    out.push_back(ip[static_cast<size_t>(idx)]);
                ++intIndex;
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

/// Splits a picture at ';' outside quotes.
std::vector<std::string_view> sections(std::string_view picture) {
    // Quotes are tracked so a ';' inside quoted text does not split the picture.
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(picture.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(picture.substr(start));
    return out;
}

} // namespace

namespace {

/// Position of an exponent marker ("E+", "E-", "e+", "e-") outside quotes, or npos.
size_t exponentMarker(std::string_view pic) {
    char quote = 0;
    // The marker needs a following sign character, so the loop stops one short of the end.
    for (size_t i = 0; i + 1 < pic.size(); ++i) {
        const char c = pic[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if ((c == 'E' || c == 'e') && (pic[i + 1] == '+' || pic[i + 1] == '-')) {
            return i;
        }
    }
    return std::string_view::npos;
}

/// Scientific picture ("0.000000000E+00"): the mantissa gets as many integer
/// digits as the picture has placeholders before the point.
std::string scientificPicture(std::string_view use, size_t mark, double v, bool sign, char sep) {
    const std::string_view mantissaPic = use.substr(0, mark);
    // "E+" always shows the exponent sign; "E-" shows only a minus.
    const bool alwaysSign = use[mark + 1] == '+';
    size_t j = mark + 2;
    int expDigits = 0;
    while (j < use.size() && use[j] == '0') {
        ++expDigits;
        ++j;
    }
    const Picture p = analyse(mantissaPic);
    Decimal d = toDecimal15(v);
    roundDigits(d, std::clamp(p.intPlaces + p.fracPlaces, 1, 15));
    int exponent = 0;
    if (!d.digits.empty()) {
        // The decimal point moves to sit after intPlaces digits: "0.00E+00" with 1234.5 keeps
        // "123" with exp 4, so exponent is 3 and the text is "1.23E+03"; 0.0123 gives "1.23E-02".
        exponent = d.exp - p.intPlaces;
        d.exp = p.intPlaces;
    } else {
        // Zero prints no minus sign, and its exponent stays 0.
        sign = false;
    }
    std::string out = applyPicture(p, d, sign, sep);
    out.push_back(use[mark]);
    if (exponent < 0)
        out.push_back('-');
    else if (alwaysSign)
        out.push_back('+');
    out += intToStrPadded(exponent < 0 ? -exponent : exponent, expDigits);
    // What follows the exponent digits is literal text.
    out.append(use.substr(j));
    return out;
}

} // namespace

std::string formatFloat(std::string_view picture, double v, char sep) {
    if (!std::isfinite(v))
        return nonFinite(v);
    sep = effectiveSep(sep);
    if (picture.empty())
        return floatToStr(v, sep);
    // Sections: positive;negative;zero. The negative section carries no sign.
    const auto secs = sections(picture);
    std::string_view use = secs[0];
    bool sign = v < 0;
    // The negative section is used only when present and non-empty, and prints no '-', so the
    // picture itself must show negativity.
    if (v < 0 && secs.size() >= 2 && !secs[1].empty()) {
        use = secs[1];
        sign = false;
    }
    const size_t mark = exponentMarker(use);
    if (mark != std::string_view::npos)
        return scientificPicture(use, mark, v, sign, sep);
    Decimal d = toDecimal15(v);
    // Rounded to the picture's fraction places first, so a value that prints as zero gets the zero
    // section: "0.0;-0.0;nil" with 0.04 gives "nil", and "0.0" alone with -0.04 gives "0.0".
    roundDecimals(d, analyse(use).fracPlaces);
    if (d.digits.empty()) {
        sign = false;
        if (secs.size() >= 3 && !secs[2].empty())
            use = secs[2];
    }
    return applyPicture(analyse(use), d, sign, sep);
}

std::string intToStr(int64_t v) {
    return std::to_string(v);
}

std::string intToStrPadded(int64_t v, int width) {
    const bool neg = v < 0;
    // The magnitude is taken in unsigned arithmetic so INT64_MIN does not overflow.
    const uint64_t u = neg ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(u);
    // width counts digits only, the sign comes on top: -5 with width 3 gives "-005".
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return neg ? "-" + digits : digits;
}

std::string intToHex(uint64_t v, int digits) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // Padding only; a value needing more digits than asked keeps all of them.
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return s;
}

bool tryStrToInt(std::string_view s, int32_t& out) {
    int64_t v = 0;
    if (!parseInt(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 32, v))
        return false;
    // Still needed after parseInt: negated hex can leave the int32 range, as with "-$80000000".
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t strToInt(std::string_view s) {
    int32_t v = 0;
    if (!tryStrToInt(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int32_t strToIntDef(std::string_view s, int32_t def) {
    int32_t v = 0;
    return tryStrToInt(s, v) ? v : def;
}

bool tryStrToInt64(std::string_view s, int64_t& out) {
    int64_t v = 0;
    if (!parseInt(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 64, v))
        return false;
    out = v;
    return true;
}

bool tryStrToFloat(std::string_view s, double& out, char sep) {
    sep = effectiveSep(sep);
    s = trimView(s);
    if (s.empty())
        return false;
    std::string t;
    t.reserve(s.size());
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        if (s[0] == '-')
            t.push_back('-');
        i = 1;
    }
    if (i >= s.size())
        return false;
    const char first = s[i];
    // Requiring a digit or separator first refuses "inf", "nan" and "e5", which from_chars would
    // otherwise read or try to read.
    if (!((first >= '0' && first <= '9') || first == sep))
        return false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        // The separator becomes '.' because from_chars reads only '.'; with ',' as separator a
        // literal '.' is refused.
        if (c == sep)
            t.push_back('.');
        else if ((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '+' || c == '-')
            t.push_back(c);
        else
            return false;
    }
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" or "1e" fails.
    if (r.ptr != t.data() + t.size())
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow fails.
        const auto e = t.find_first_of("eE");
        // from_chars leaves v unchanged on out of range, so the exponent's sign decides: "1e-400"
        // reads as 0, "1e400" fails.
        if (e == std::string::npos || t[e + 1] != '-')
            return false;
        v = 0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

double strToFloat(std::string_view s, char sep) {
    double v = 0;
    if (!tryStrToFloat(s, v, sep))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double strToFloatDef(std::string_view s, double def, char sep) {
    double v = 0;
    return tryStrToFloat(s, v, sep) ? v : def;
}

bool tryStrToFloatPointOrComma(std::string_view s, double& out) {
    double v = 0;
    // "1,5" fails with '.' and then reads as 1.5 with ','; text holding both '.' and ',' fails
    // both ways.
    if (tryStrToFloat(s, v, '.') || tryStrToFloat(s, v, ',')) {
        out = v;
        return true;
    }
    return false;
}

std::string trim(std::string_view s) {
    return std::string(trimView(s));
}

std::string trimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

namespace {
char foldAscii(char c) {
    // Only ASCII letters fold; bytes of other characters compare exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

// Argument order is prefix first, then the text searched.
bool startsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && sameText(prefix, s.substr(0, prefix.size()));
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = foldAscii(c);
    return r;
}

bool sameValue(double a, double b, double eps) {
    if (eps == 0)
        eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    if (a > b)
        return a - b <= eps;
    return b - a <= eps;
}

std::string utf8Truncate(std::string_view s, size_t maxBytes) {
    // maxBytes counts bytes, not characters.
    if (s.size() <= maxBytes)
        return std::string(s);
    size_t n = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return std::string(s.substr(0, n));
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte, one per character in well-formed UTF-8.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

void appendUtf8(std::string& out, uint32_t cp) {
    // One to four bytes by range: 0xE9 gives 0xC3 0xA9, the leading byte's high bits marking the
    // byte count.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace plat
