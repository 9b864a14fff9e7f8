/*
 * Reads and writes the CALIBRATION_DATA record and parses a tool's hex text of it.
 * iReadCalibrationFile pre-fills the record, then uses the file's first byte to choose between a
 * raw binary read and eReadText's section-by-section parse of the text form; it closes the file on
 * every path. iWriteCalibrationFile stamps and writes the raw record. Two module-level values are
 * shared across calls: the pre-fill generator state, which vSeedFillGenerator must seed before a
 * read with bFill, and the running Adler-32 value, which iParseToolCalibrationText resets, feeds
 * and checks.
 */
#include "DeviceLibrary/lib/common/KR5Calib.h"

#include <zlib.h>

#include <charconv>
#include <exception>
#include <optional>
#include <vector>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/Dialogs.h"
#include "DeviceLibrary/Codec/HexText.h"

namespace {

// Numbers passed as the line in this unit's exception reports, one per routine.
constexpr int kLineReader = 1406;
constexpr int kLineWriter = 1942;
constexpr int kLineFillStep = 2574;
constexpr int kLineSeed = 2602;
constexpr int kLineHexParser = 2694;

// Pre-fill generator (Park-Miller minimal standard). Its constants only need
// to be the same wherever the generator is used.
constexpr uint32_t kFillModulus = 2147483647u;
constexpr uint32_t kFillMultiplier = 48271u;
constexpr uint32_t kFillDefaultSeed = 20111u;
constexpr uint32_t kFillMix = 0x5A17C3E9u;
// Advanced by each iNextFillByte call, so the bytes a read pre-fills depend on the seed and on how
// many bytes were drawn since seeding.
uint32_t g_fillState = 1;

// The running Adler-32 value (zlib's: B in the high half, A in the low).
uLong g_adler = 1;

/// Closes a C file on every path.
class TFileCloser {
public:
    // Takes ownership of f; a null pointer is allowed, and closing it does nothing.
    explicit TFileCloser(std::FILE* f) : m_file(f) {}
    ~TFileCloser() { vClose(); }
    TFileCloser(const TFileCloser&) = delete;
    TFileCloser& operator=(const TFileCloser&) = delete;
    /// Closes now; false when the close reported an error.
    bool bClose() {
        if (!m_file)
            return true;
        // The pointer is cleared so the destructor does not close the same file a second time.
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    void vClose() { bClose(); }

private:
    std::FILE* m_file;
};

/// One line of at most 2047 characters (a longer line is read in pieces,
/// as a 2048-byte line buffer would), without its CR/LF terminator.
std::optional<std::string> readLine(std::FILE* f) {
    // Returns nullopt only when end of file comes before any character; a line holding just "\n"
    // gives an empty string, so callers can tell a blank line from the end.
    std::string line;
    bool any = false;
    while (line.size() < 2047) {
        const int c = std::fgetc(f);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!any)
        return std::nullopt;
    // Removes trailing CRs, so CRLF lines read the same as LF lines.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// Reads numbers from a line the way the scanf conversions of the file form
/// do, but locale-independent ('.' always) and into explicit widths.
class TScanner {
public:
    explicit TScanner(std::string_view s) : m_s(s) {}

    bool bDouble(double& out) {
        vSkipSpace();
        const char* b = m_s.data() + m_pos;
        const char* e = m_s.data() + m_s.size();
        // std::from_chars rejects a leading '+', so one is stepped over here; "+-1" or "++1" is
        // then refused instead of being read as a signed number.
        if (b < e && *b == '+')
            ++b;
        if (b < e && (*b == '+' || *b == '-') && b != m_s.data() + m_pos)
            return false;
        auto [p, ec] = std::from_chars(b, e, out);
        if (ec != std::errc())
            return false;
        // The position moves only on success, so a failed read leaves the scanner just after the
        // skipped blanks.
        m_pos = static_cast<size_t>(p - m_s.data());
        return true;
    }
    bool bFloat(float& out) {
        double d = 0;
        // Unlike bDouble, a failure here restores the position from before the blanks were
        // skipped.
        const size_t save = m_pos;
        vSkipSpace();
        const char* b = m_s.data() + m_pos;
        const char* e = m_s.data() + m_s.size();
        if (b < e && *b == '+')
            ++b;
        if (b < e && (*b == '+' || *b == '-') && b != m_s.data() + m_pos) {
            m_pos = save;
            return false;
        }
        float f = 0;
        auto [p, ec] = std::from_chars(b, e, f);
        // For example, "1e40" is out of float range, fails as a float and is read here as a
        // double.
        if (ec != std::errc()) {
            // Out of float range: read as a double and let the cast decide.
            auto [p2, ec2] = std::from_chars(b, e, d);
            if (ec2 != std::errc()) {
                m_pos = save;
                return false;
            }
            f = static_cast<float>(d);
            p = p2;
        }
        out = f;
        m_pos = static_cast<size_t>(p - m_s.data());
        return true;
    }
    /// Decimal integer with optional sign, parsed in 64 bits; accepted when
    /// it fits min..max.
    bool bInteger(int64_t& out, int64_t min, int64_t max) {
        vSkipSpace();
        size_t i = m_pos;
        bool neg = false;
        // The sign is taken here and the magnitude parsed unsigned, so "-5" reads 5 and is
        // negated; a magnitude above INT64_MAX is refused and the position stays put.
        if (i < m_s.size() && (m_s[i] == '+' || m_s[i] == '-')) {
            neg = m_s[i] == '-';
            ++i;
        }
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(m_s.data() + i, m_s.data() + m_s.size(), v);
        if (ec != std::errc())
            return false;
        if (v > uint64_t(INT64_MAX))
            return false;
        const int64_t s = neg ? -int64_t(v) : int64_t(v);
        if (s < min || s > max)
            return false;
        out = s;
        m_pos = static_cast<size_t>(p - m_s.data());
        return true;
    }
    /// "%lu" into a 32-bit field: a negative value wraps as it did in 32 bits.
    bool bUInt32(uint32_t& out) {
        int64_t v = 0;
        // Example: "-1" passes the range test and wraps to 4294967295, while "4294967296" is out
        // of range and refused.
        if (!bInteger(v, -int64_t(UINT32_MAX), int64_t(UINT32_MAX)))
            return false;
        out = static_cast<uint32_t>(v);
        return true;
    }
    bool bUInt16(uint16_t& out) {
        int64_t v = 0;
        // As with bUInt32, "-1" becomes 65535.
        if (!bInteger(v, -int64_t(UINT16_MAX), int64_t(UINT16_MAX)))
            return false;
        out = static_cast<uint16_t>(v);
        return true;
    }
    /// Up to maxCount doubles; returns how many were read.
    int iDoubles(double* out, int maxCount) {
        int n = 0;
        // Stops at the first value that does not parse; values after maxCount are left unread.
        while (n < maxCount && bDouble(out[n]))
            ++n;
        return n;
    }

private:
    void vSkipSpace() {
        while (m_pos < m_s.size() && isSpace(m_s[m_pos]))
            ++m_pos;
    }
    std::string_view m_s;
    size_t m_pos = 0;
};

/// Exactly `count` doubles from a line into consecutive doubles at off.
bool bReadDoubles(std::FILE* f, CALIBRATION_DATA& rec, size_t off, int count) {
    auto line = readLine(f);
    if (!line)
        return false;
    TScanner sc(*line);
    // Values are collected first, so the record is untouched when the line holds too few of them;
    // extra values are ignored.
    std::vector<double> v(static_cast<size_t>(count));
    if (sc.iDoubles(v.data(), count) != count)
        return false;
    for (int i = 0; i < count; ++i)
        rec.vSetDouble(off + 8 * static_cast<size_t>(i), v[static_cast<size_t>(i)]);
    return true;
}

// Only the line's presence matters; its content is never checked.
bool bSkipLine(std::FILE* f) {
    return readLine(f).has_value();
}

/// Lines of at least one character (a line holding only its terminator
/// does not count).
std::optional<std::string> readNonEmptyLine(std::FILE* f) {
    auto line = readLine(f);
    // Both end of file and an empty line give nullopt.
    if (!line || line->empty())
        return std::nullopt;
    return line;
}

/// A line of 39 floats separated by single blanks.
bool bParseGSens(std::string_view line, CALIBRATION_DATA& rec, size_t off) {
    // The scanner accepts any run of whitespace between values; 39 floats of 4 bytes fill 156
    // bytes from off.
    TScanner sc(line);
    for (int k = 0; k < 39; ++k) {
        float v = 0;
        if (!sc.bFloat(v))
            return false;
        rec.vSetFloat(off + 4 * static_cast<size_t>(k), v);
    }
    return true;
}

bool bReadGSensLine(std::FILE* f, CALIBRATION_DATA& rec, size_t off) {
    auto line = readLine(f);
    return line && bParseGSens(*line, rec, off);
}

enum class TReadEnd { Fail, Done };

/// The text form. The record's kind, serial and version are set first.
TReadEnd eReadText(std::FILE* f, CALIBRATION_DATA& rec, bool& bGyro) {
    using namespace CalOffset;
    // Set before parsing so a read that stops early still carries them; a version on the time
    // stamp line replaces 2.0.
    rec.vSetKind('A');
    rec.vSetByte(Serial, 0);
    rec.vSetVersion(2.0f);

    // 1. Headings, then time stamp and version.
    if (!bSkipLine(f) || !bSkipLine(f))
        return TReadEnd::Fail;
    {
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Fail;
        TScanner sc(*line);
        uint32_t t = 0;
        if (!sc.bUInt32(t))
            return TReadEnd::Fail;
        rec.vSetUInt32(TimeStamp, t);
        float version = 0;
        if (sc.bFloat(version))
            rec.vSetVersion(version);
    }
    uint16_t flags = 0;
    // Flags start at 0 and are written back at several points, so the stored flags include what
    // was read up to the last write.
    rec.vSetFlags(flags);

    // 2. Matrix rows, with or without non-linearity.
    if (!bSkipLine(f))
        return TReadEnd::Fail;
    for (int i = 0; i < 3; ++i) {
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Fail;
        TScanner sc(*line);
        double v[9] = {};
        // Nine values give the row's matrix, second-order and third-order terms; three give the
        // matrix alone with the higher terms zeroed. For example, "1 0 0" sets
        // NoAccelNonLinearity, and any other count, such as 6, fails.
        const int n = sc.iDoubles(v, 9);
        if (n != 9 && n != 3)
            return TReadEnd::Fail;
        for (int k = 0; k < 3; ++k)
            rec.vSetAccelMatrix(i, k, v[k]);
        // One three-value row is enough to set the flag for the whole matrix.
        if (n == 3)
            flags |= CalFlag::NoAccelNonLinearity;
        for (int k = 0; k < 3; ++k) {
            rec.vSetAccelSecondOrder(i, k, n == 9 ? v[3 + k] : 0.0);
            rec.vSetAccelThirdOrder(i, k, n == 9 ? v[6 + k] : 0.0);
        }
    }
    rec.vSetFlags(flags);

    // 3. Offsets.
    if (!bSkipLine(f) || !bReadDoubles(f, rec, AccelOffsets, 3))
        return TReadEnd::Fail;
    // 4. Temperature polynomials.
    if (!bSkipLine(f))
        return TReadEnd::Fail;
    // Four doubles per axis, 32 bytes apart.
    for (int i = 0; i < 3; ++i)
        if (!bReadDoubles(f, rec, AccelTempPoly + 32 * static_cast<size_t>(i), 4))
            return TReadEnd::Fail;
    // 5. Temperature sensor.
    {
        if (!bSkipLine(f))
            return TReadEnd::Fail;
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Fail;
        TScanner sc(*line);
        double v[2] = {};
        if (sc.iDoubles(v, 2) != 2)
            return TReadEnd::Fail;
        rec.vSetTempSensorScale(v[0]);
        rec.vSetTempSensorOffset(v[1]);
    }
    // 6. Magnetometer T0 and matrix.
    if (!bSkipLine(f) || !bReadDoubles(f, rec, MagT0, 1))
        return TReadEnd::Fail;
    // Seven rows of three doubles, 24 bytes apart.
    for (int r = 0; r < 7; ++r)
        if (!bReadDoubles(f, rec, MagMatrix + 24 * static_cast<size_t>(r), 3))
            return TReadEnd::Fail;
    // 7. Magnetometer scale.
    if (!bSkipLine(f) || !bReadDoubles(f, rec, MagScale, 1))
        return TReadEnd::Fail;
    // 8. Magnetometer transform, "X:+Y" per axis.
    for (int k = 0; k < 3; ++k) {
        auto line = readLine(f);
        // Position 0 is not checked; position 2 gives the sign and position 3 the axis. For
        // example, "X:-Z" stores index 2 and factor -1.0, and "Y:+X" stores index 0 and factor
        // 1.0.
        if (!line || line->size() < 4 || (*line)[1] != ':')
            return TReadEnd::Fail;
        rec.vSetInt16(MagTransformIndex + 2 * static_cast<size_t>(k), static_cast<int16_t>((*line)[3] - 'X'));
        rec.vSetDouble(MagTransformFactor + 8 * static_cast<size_t>(k), (*line)[2] == '+' ? 1.0 : -1.0);
    }
    // 9. "R: 1.0" = inverted operation.
    {
        auto line = readLine(f);
        if (!line || line->size() < 3)
            return TReadEnd::Fail;
        // substr(2) skips the label and colon; only a value of exactly 1.0 sets Inverted.
        TScanner sc(std::string_view(*line).substr(2));
        double r = 0;
        if (!sc.bDouble(r))
            return TReadEnd::Fail;
        if (r == 1.0)
            flags |= CalFlag::Inverted;
    }
    // 10. "C: g" = acceleration due to gravity.
    {
        auto line = readLine(f);
        if (!line || line->size() < 3)
            return TReadEnd::Fail;
        TScanner sc(std::string_view(*line).substr(2));
        double g = 0;
        if (!sc.bDouble(g))
            return TReadEnd::Fail;
        rec.vSetGravity(g);
        // A gravity of 0.0 is stored but leaves GravityPresent clear.
        if (g != 0.0)
            flags |= CalFlag::GravityPresent;
    }
    rec.vSetFlags(flags);
    // These marks describe a record without gyro data, so a file that ends before the gyro heading
    // or the scale line still reads as Done.
    rec.vSetByte(TextReaderMark, 255);
    rec.vSetByte(GyroAbsent, 1);
    bGyro = false;

    // 11. Gyro scale factors; their count names the layout.
    if (!readNonEmptyLine(f))
        return TReadEnd::Done;
    auto scaleLine = readNonEmptyLine(f);
    if (!scaleLine)
        return TReadEnd::Done;
    double scales[13] = {};
    // At most 12 values are read, so a line with 13 counts as 12. For example, four scale values
    // pick QZ1, while a count such as 8 fails the read.
    const int nScales = TScanner(*scaleLine).iDoubles(scales, 12);
    TGyroLayout layout;
    switch (nScales) {
    case 3:
        layout = TGyroLayout::K2;
        break;
    case 4:
        layout = TGyroLayout::QZ1;
        flags |= 1 << 5;
        break;
    case 5:
        layout = TGyroLayout::QZ3;
        flags |= 3 << 5;
        break;
    case 6:
        layout = TGyroLayout::K5;
        flags |= CalFlag::GyroK5;
        break;
    case 7:
        layout = TGyroLayout::K6;
        flags |= CalFlag::GyroK6;
        break;
    case 11:
        layout = TGyroLayout::HM1;
        flags |= 2 << 5;
        break;
    case 12:
        layout = TGyroLayout::HM3;
        flags |= 4 << 5;
        break;
    default:
        return TReadEnd::Fail;
    }
    rec.vSetFlags(flags);
    for (int k = 0; k < nScales; ++k)
        rec.vSetGyroScale(k, scales[k]);
    // info gives, for the chosen layout, the number of sensors and where their offsets and cosine
    // rows go; each cosine row is three doubles, 24 bytes apart.
    const TGyroLayoutInfo& info = GyroLayoutInfo(layout);

    // 12. Offsets, heading, cosine rows.
    if (!bReadDoubles(f, rec, info.offsets, info.sensors) || !bSkipLine(f))
        return TReadEnd::Fail;
    for (int k = 0; k < info.sensors; ++k)
        if (!bReadDoubles(f, rec, info.cosines + 24 * static_cast<size_t>(k), 3))
            return TReadEnd::Fail;
    // Gyro data is marked present only after every cosine row has been read.
    bGyro = true;
    rec.vSetByte(GyroAbsent, 0);

    // 13. Gyro temperature compensation.
    if (!bSkipLine(f))
        return TReadEnd::Done;
    auto modeLine = readLine(f);
    if (!modeLine)
        return TReadEnd::Done;
    // Compensation data for a layout that has no mode slot fails the read.
    if (info.tempModeOffset == 0)
        return TReadEnd::Fail;
    uint32_t mode = 0;
    // An unparseable mode reads as 0, meaning no rows follow; mode 1 expects tempRows rows of six
    // doubles, 48 bytes apart, and any other mode fails.
    if (!TScanner(*modeLine).bUInt32(mode))
        mode = 0;
    rec.vSetUInt32(info.tempModeOffset, mode);
    if (mode == 1) {
        for (int r = 0; r < info.tempRows; ++r)
            if (!bReadDoubles(f, rec, info.tempRowsOffset + 48 * static_cast<size_t>(r), 6))
                return TReadEnd::Fail;
    } else if (mode != 0) {
        return TReadEnd::Fail;
    }

    // 14. G-sensitivity and rate-gyro temperature sections.
    if (!bSkipLine(f))
        return TReadEnd::Done;
    {
        // A missing values line ends the read; a malformed one fails it.
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Done;
        // Once this line exists, every later section is required, and any gap fails the read.
        if (!bParseGSens(*line, rec, GSensXY))
            return TReadEnd::Fail;
    }
    if (!bSkipLine(f) || !bReadGSensLine(f, rec, GSensABC))
        return TReadEnd::Fail;
    {
        if (!bSkipLine(f))
            return TReadEnd::Fail;
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Fail;
        TScanner sc(*line);
        uint16_t rgMode = 0, rgDatum = 0;
        // Both values must be on the line; a missing second value fails.
        if (!sc.bUInt16(rgMode) || !sc.bUInt16(rgDatum))
            return TReadEnd::Fail;
        rec.vSetUInt16(RateGyroTempMode, rgMode);
        rec.vSetUInt16(RateGyroTempDatum, rgDatum);
    }
    // A layout with no rate-gyro rows cannot hold this section, so the read fails even though the
    // earlier lines parsed.
    if (info.rateGyroRows == 0)
        return TReadEnd::Fail;
    for (int r = 0; r < info.rateGyroRows; ++r) {
        auto line = readLine(f);
        if (!line)
            return TReadEnd::Fail;
        TScanner sc(*line);
        for (int c = 0; c < 3; ++c) {
            float v = 0;
            if (!sc.bFloat(v))
                return TReadEnd::Fail;
            // Three floats per row, 12 bytes apart.
            rec.vSetFloat(RateGyroTempCoeff + 12 * static_cast<size_t>(r) + 4 * static_cast<size_t>(c), v);
        }
    }
    flags |= CalFlag::RateGyroSections;
    rec.vSetFlags(flags);
    return TReadEnd::Done;
}

/// Up to `maxDigits` hex digits after optional blanks; false when none.
bool bReadHex(std::string_view s, size_t& pos, int maxDigits, uint32_t& out) {
    // Example: in " 1A2B3" with maxDigits 4, the value is 0x1A2B and pos stops before the "3", so
    // the next call reads it.
    while (pos < s.size() && isSpace(s[pos]))
        ++pos;
    int n = 0;
    uint32_t v = 0;
    while (n < maxDigits && pos < s.size() && iHexDigit(s[pos]) >= 0) {
        v = v * 16 + static_cast<uint32_t>(iHexDigit(s[pos]));
        ++pos;
        ++n;
    }
    out = v;
    return n > 0;
}

} // namespace

int iReadCalibrationFile(std::FILE* file, CALIBRATION_DATA& rec, bool* pbGyroFound, bool bFill) {
    // The closer owns file from here, so it is closed on every return and after an exception.
    TFileCloser closer(file);
    try {
        if (pbGyroFound)
            *pbGyroFound = false;
        if (!file)
            return 1;
        // With bFill the record starts as generator bytes, otherwise as 255s; bytes the text parse
        // never sets keep this pre-fill.
        if (bFill) {
            for (size_t i = 0; i < CALIBRATION_DATA::SIZE; ++i)
                rec.data()[i] = static_cast<uint8_t>(iNextFillByte());
        } else {
            rec.vFill(255);
        }
        // Peeking one byte and rewinding lets both branches read from the start; an empty file
        // gives EOF and goes to the text parser, which fails on its first heading.
        const int first = std::fgetc(file);
        std::rewind(file);
        if (first == '!' || first == '^') {
            const size_t n = std::fread(rec.data(), 1, CALIBRATION_DATA::SIZE, file);
            (void)n; // a short file keeps the pre-fill in the bytes it lacks
            if (first == '!') {
                // A '!' file gets version 2.0 when GyroK5 is set and 1.0 otherwise, and
                // pbGyroFound stays false.
                rec.vSetVersion((rec.wGetFlags() & CalFlag::GyroK5) ? 2.0f : 1.0f);
                rec.vSetByte(CalOffset::GyroAbsent, 255);
            } else if (pbGyroFound) {
                *pbGyroFound = rec.byGetByte(CalOffset::GyroAbsent) == 0;
            }
            return 0;
        }
        bool bGyro = false;
        const TReadEnd end = eReadText(file, rec, bGyro);
        if (pbGyroFound)
            *pbGyroFound = bGyro;
        return end == TReadEnd::Done ? 0 : 1;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineReader, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Calib, kLineReader, "unknown exception");
    }
    return 1;
}

int iWriteCalibrationFile(std::FILE* file, const std::string& serial, CALIBRATION_DATA& rec) {
    TFileCloser closer(file);
    try {
        if (!file)
            return 1;
        // rec itself is changed, so the caller's record keeps kind '^' and the serial after the
        // call.
        rec.vSetKind('^');
        rec.vSetSerial(serial);
        const size_t n = std::fwrite(rec.data(), 1, CALIBRATION_DATA::SIZE, file);
        // A failed close can lose buffered bytes: that is a failed write too.
        const bool closed = closer.bClose();
        return n == CALIBRATION_DATA::SIZE && closed ? 0 : 1;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineWriter, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Calib, kLineWriter, "unknown exception");
    }
    return 1;
}

int iParseToolCalibrationText(std::string_view text, CALIBRATION_DATA& rec) {
    try {
        vAdler32Reset();
        // The first line is a header and is skipped; text without any line feed fails.
        size_t pos = text.find('\n');
        if (pos == std::string_view::npos)
            return 1;
        ++pos;
        CALIBRATION_DATA out;
        size_t stored = 0;
        // Each byte is two hex digits, so "0A" gives 10. A CR skips two characters as a CR-LF pair
        // and a lone LF skips one; any other non-hex character, or running out of text, fails.
        while (stored < CALIBRATION_DATA::SIZE) {
            if (pos >= text.size())
                return 1;
            const char c = text[pos];
            if (c == '\r') {
                pos += 2;
                continue;
            }
            if (c == '\n') {
                // A line ended by LF alone (no CR before it).
                ++pos;
                continue;
            }
            const int hi = iHexDigit(c);
            if (hi < 0)
                return 1;
            uint32_t value = static_cast<uint32_t>(hi);
            if (pos + 1 < text.size() && iHexDigit(text[pos + 1]) >= 0)
                value = value * 16 + static_cast<uint32_t>(iHexDigit(text[pos + 1]));
            const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
            out.data()[stored++] = byte;
            // The checksum covers the decoded bytes, not the hex characters.
            vAdler32Update(byte);
            pos += 2;
        }
        // The check applies only when a ':' follows and two hex values are read after it;
        // otherwise the data is accepted unchecked. A is compared with the low half of the Adler
        // value and B with the high half.
        if (pos < text.size()) {
            const size_t colon = text.find(':', pos);
            if (colon != std::string_view::npos) {
                size_t p = colon + 1;
                uint32_t a = 0, b = 0;
                if (bReadHex(text, p, 4, a) && bReadHex(text, p, 4, b)) {
                    if (a != uAdler32A() || b != uAdler32B())
                        return 1;
                }
            }
        }
        // rec is written only on success, because the bytes were collected in a local record.
        rec = out;
        return 0;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineHexParser, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Calib, kLineHexParser, "unknown exception");
    }
    return 1;
}

void vAdler32Reset() {
    // zlib's starting Adler-32 value is 1 (A = 1, B = 0); for example, after the byte 0x0A both A
    // and B are 11.
    g_adler = adler32(0L, Z_NULL, 0);
}

void vAdler32Update(uint8_t byte) {
    g_adler = adler32(g_adler, &byte, 1);
}

uint32_t uAdler32A() {
    return static_cast<uint32_t>(g_adler & 0xFFFF);
}

uint32_t uAdler32B() {
    return static_cast<uint32_t>((g_adler >> 16) & 0xFFFF);
}

void vSeedFillGenerator(const std::string& serial) {
    try {
        uint32_t seed = 0;
        // Up to four characters from position 4 are parsed as decimal, and from_chars stops at the
        // first non-digit, so "ABCD12xy" gives 12. A serial of four characters or fewer, no digit
        // there, or a value of 0 gives the default seed.
        if (serial.size() > 4) {
            const std::string_view digits = std::string_view(serial).substr(4, 4);
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
            if (ec != std::errc())
                seed = 0;
        }
        if (seed == 0)
            seed = kFillDefaultSeed;
        // The mix and the modulus map the seed into 1..2147483646, a range the multiply step never
        // leaves, since a zero state would only ever yield zeros.
        g_fillState = ((seed ^ kFillMix) % (kFillModulus - 1)) + 1;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineSeed, e.what());
    }
}

int iNextFillByte() {
    try {
        // The product is formed in 64 bits because state times multiplier can exceed 32 bits.
        // Example: from the unseeded state 1, the next state is 48271, and (48271 >> 7) & 0xFF is
        // 121.
        g_fillState = static_cast<uint32_t>((uint64_t(g_fillState) * kFillMultiplier) % kFillModulus);
        return static_cast<int>((g_fillState >> 7) & 0xFF);
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineFillStep, e.what());
    }
    return 0;
}
