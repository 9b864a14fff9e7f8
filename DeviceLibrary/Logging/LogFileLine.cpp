#include "DeviceLibrary/Logging/LogFileLine.h"

#include <charconv>

#include "Platform/Clock.h"
#include "Platform/Paths.h"

namespace {

// Widths of a formatted line. Widths count characters as UTF-16 units, as
// the log viewers and the older logs do, not bytes.
constexpr size_t PREFIX_WIDTH = 52;                   // tags and texts start here
constexpr size_t NAME_END = 50;                       // labels and file names end here at the latest
constexpr size_t TIME_WIDTH = 22;                     // "yy/mm/dd hh:nn:ss.zzz#"
constexpr size_t LABEL_WIDTH = NAME_END - TIME_WIDTH; // 28
constexpr size_t SOURCE_NAME_WIDTH = LABEL_WIDTH - 7; // 21, after "(nnnnn)"

// Length in bytes of the UTF-8 sequence starting with lead byte c, and the
// UTF-16 units it stands for. Stray bytes count as one unit each.
void utf8Step(unsigned char c, size_t& bytes, size_t& units) {
    if (c >= 0xF0 && c < 0xF8) {
        bytes = 4;
        units = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
        bytes = 3;
        units = 1;
    } else if (c >= 0xC0 && c < 0xE0) {
        bytes = 2;
        units = 1;
    } else {
        bytes = 1;
        units = 1;
    }
}

size_t utf16Length(const std::string& s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        size_t b = 1, u = 1;
        utf8Step(static_cast<unsigned char>(s[i]), b, u);
        i += b;
        units += u;
    }
    return units;
}

/// At most maxUnits characters of s, starting after the first skipUnits,
/// never splitting a character.
std::string utf16Mid(const std::string& s, size_t skipUnits, size_t maxUnits) {
    size_t i = 0, units = 0;
    while (i < s.size() && units < skipUnits) {
        size_t b = 1, u = 1;
        utf8Step(static_cast<unsigned char>(s[i]), b, u);
        i += b;
        units += u;
    }
    const size_t start = i < s.size() ? i : s.size();
    units = 0;
    i = start;
    while (i < s.size()) {
        size_t b = 1, u = 1;
        utf8Step(static_cast<unsigned char>(s[i]), b, u);
        if (units + u > maxUnits)
            break;
        i += b;
        units += u;
    }
    if (i > s.size())
        i = s.size();
    return s.substr(start, i - start);
}

/// Decimal with leading zeros to at least `digits` digits (sign in front).
std::string zeroPadded(int64_t value, int digits) {
    char buf[24];
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string number(buf, res.ptr);
    std::string out = value < 0 ? "-" : "";
    if (number.size() < static_cast<size_t>(digits))
        out.append(digits - number.size(), '0');
    return out + number;
}

void padTo(std::string& line, size_t width) {
    const size_t length = utf16Length(line);
    if (length < width)
        line.append(width - length, ' ');
}

} // namespace

std::string sLogLevelTag(TLogLevel level) {
    switch (level) {
    case llError:
        return ":Erro:";
    case llWarning:
        return ":Warn:";
    case llInfo:
        return ":Info:";
    case llVerbose:
        return ":Verb:";
    case llDebug:
        return ":Debu:";
    case llAll:
        return ":All!:";
    default:
        return ":";
    }
}

TLogFileLine::TLogFileLine()
    : dtTime(plat::now()), uMilliseconds(plat::GetTickCount() % 1000), kind(llEmpty) {}

TLogFileLine::TLogFileLine(const std::string& text) : sText(text), iSourceLine(RAW_LINE), kind(llLine) {}

TLogFileLine::TLogFileLine(const std::string& text, const std::string& label)
    : sText(text), sSource(label), iSourceLine(LABELLED_LINE), dtTime(plat::now()),
      uMilliseconds(plat::GetTickCount() % 1000), kind(llLine) {}

TLogFileLine::TLogFileLine(const std::string& text, const std::string& sourceFile, TLogLevel lineKind,
                           int32_t sourceLine)
    : sText(text), sSource(sourceFile), iSourceLine(sourceLine), dtTime(plat::now()),
      uMilliseconds(plat::GetTickCount() % 1000), kind(lineKind) {}

std::string TLogFileLine::sFormat() const {
    if (iSourceLine == RAW_LINE)
        return sText + "\r\n";

    std::string line = plat::formatDateTime("yy/mm/dd hh:nn:ss", dtTime);
    line += '.';
    line += zeroPadded(uMilliseconds, 3);
    line += '#';

    if (iSourceLine == LABELLED_LINE) {
        // The label loses its first character ("TD2XXConn::..." shows as "D2XXConn::...").
        line += utf16Mid(sSource, 1, LABEL_WIDTH);
        padTo(line, PREFIX_WIDTH);
        return line + sText + "\r\n";
    }

    line += '(';
    line += zeroPadded(iSourceLine, 5);
    line += ')';
    line += utf16Mid(plat::path::baseName(sSource), 0, SOURCE_NAME_WIDTH);
    padTo(line, PREFIX_WIDTH);
    return line + sLogLevelTag(kind) + sText + "\r\n";
}
