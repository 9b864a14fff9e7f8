/*
 * Compares two calibration records field by field and stops at the first difference, leaving a
 * text that names the field, its index and both values. bFirstDifference runs the checks in a
 * fixed order: time stamp, version, flags, accelerometer terms, gravity, temperature polynomial,
 * magnetometer terms, then gyro presence and the first record's gyro layout through compareGyro,
 * which can go on into iCompareRateGyroSection. Doubles pass the relative tolerance of
 * bValuesDiffer, while integers and flags must match exactly. iCompareCalibration turns any
 * difference into a verdict from the two time stamps.
 */
#include "DeviceLibrary/lib/common/KR5Compare.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/Dialogs.h"
#include "Platform/Text.h"

namespace {

constexpr int kLineValuesDiffer = 2183;
constexpr int kLineCompare = 2540;

/// "%.9E": 0.000000000E+00.
std::string sci(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 9);
    std::string s(buf, ec == std::errc() ? p : buf);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

/// "%.2f".
std::string fixed2(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, ec == std::errc() ? p : buf);
}

std::string num(int64_t v) {
    return plat::intToStr(v);
}
// Built by appending: gcc 12 warns falsely (-Wrestrict) on "[" + text.
std::string at(int i) {
    std::string s("[");
    s.append(num(i)).append("] ");
    return s;
}
// at(1, 2) gives "[1:2] " and at(3) gives "[3] ", the index part of each difference text.
std::string at(int r, int c) {
    std::string s("[");
    s.append(num(r)).append(":").append(num(c)).append("] ");
    return s;
}

/// Sets the difference text when the values differ.
bool differ(std::string& text, const std::string& label, const std::string& where, double a, double b) {
    // Text is overwritten only on a difference, so it keeps the first one found; e.g. at(1) with 1
    // and 2 gives "...differs: [1] 1.000000000E+00:2.000000000E+00".
    if (!bValuesDiffer(a, b))
        return false;
    text = label + where + sci(a) + ":" + sci(b);
    return true;
}

bool differInt(std::string& text, const std::string& label, const std::string& where, int64_t a, int64_t b) {
    if (a == b)
        return false;
    text = label + where + num(a) + ":" + num(b);
    return true;
}

// Returns the first failing check as 1 to 6, or the code of iCompareRateGyroSection. Sensor k's
// offset double sits at info.offsets + 8k and its cosine row of three doubles at info.cosines +
// 24k, so sensor 2, column 1 is read at info.cosines + 56.
int compareGyro(TGyroLayout layout, std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    const TGyroLayoutInfo& info = GyroLayoutInfo(layout);
    const std::string tag = std::string("Gyro (") + info.name + ") ";
    for (int k = 0; k < info.sensors; ++k) {
        if (differ(text, tag + "scale factor differs: ", at(k), a.dGetGyroScale(k), b.dGetGyroScale(k)))
            return 1;
        const size_t off = info.offsets + 8 * static_cast<size_t>(k);
        if (differ(text, tag + "offset differs: ", at(k), a.dGetDouble(off), b.dGetDouble(off)))
            return 2;
        for (int c = 0; c < 3; ++c) {
            const size_t co = info.cosines + 24 * static_cast<size_t>(k) + 8 * static_cast<size_t>(c);
            if (differ(text, tag + "cosine matrix differs: ", at(k, c), a.dGetDouble(co), b.dGetDouble(co)))
                return 3;
        }
    }
    // A layout without a temperature section ends here, and its rate-gyro section is skipped too.
    if (info.tempModeOffset == 0)
        return 0;
    const uint32_t modeA = a.uGetUInt32(info.tempModeOffset);
    const uint32_t modeB = b.uGetUInt32(info.tempModeOffset);
    if (differInt(text, tag + "temperature compensation mode differs: ", "", modeA, modeB))
        return 4;
    // The modes already matched, so modeA stands for both. Mode 1 has info.tempRows rows of six
    // doubles 48 bytes apart, and mode 0 has no coefficients.
    if (modeA == 1) {
        for (int r = 0; r < info.tempRows; ++r)
            for (int c = 0; c < 6; ++c) {
                const size_t off =
                    info.tempRowsOffset + 48 * static_cast<size_t>(r) + 8 * static_cast<size_t>(c);
                if (differ(text, tag + "temp coeff " + num(c) + " differs: ", at(r), a.dGetDouble(off),
                           b.dGetDouble(off)))
                    return 5;
            }
    } else if (modeA != 0) {
        text = std::string("Invalid ") + info.name + " temperature compensation mode: " + num(modeA);
        return 6;
    }
    // Only the first record's flags decide whether the rate-gyro section is compared.
    if (a.wGetFlags() & CalFlag::RateGyroSections)
        return iCompareRateGyroSection(text, a, b);
    return 0;
}

} // namespace

// a = 1 and b = 1.0000001 give |d/s| of about 5e-8 and do not differ; a = 1 and b = -1 give s = 0
// with d = 2 and do differ.
bool bValuesDiffer(double a, double b) {
    try {
        if (a == b)
            return false;
        const double d = a - b;
        const double s = a + b;
        if (s == 0.0)
            return d != 0.0;
        return std::fabs(d / s) > 1e-7;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineValuesDiffer, e.what());
    }
    return true;
}

// Each wrapper fixes one layout for compareGyro, so it returns 1 to 6, or 10 to 15 from the
// rate-gyro section.
int iCompareGyroK2(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::K2, t, a, b);
}
int iCompareGyroK5(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::K5, t, a, b);
}
int iCompareGyroK6(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::K6, t, a, b);
}
int iCompareGyroQZ1(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::QZ1, t, a, b);
}
int iCompareGyroHM1(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::HM1, t, a, b);
}
int iCompareGyroQZ3(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::QZ3, t, a, b);
}
int iCompareGyroHM3(std::string& t, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    return compareGyro(TGyroLayout::HM3, t, a, b);
}

int iCompareRateGyroSection(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b) {
    const uint16_t modeA = a.wGetUInt16(CalOffset::RateGyroTempMode);
    const uint16_t modeB = b.wGetUInt16(CalOffset::RateGyroTempMode);
    if (modeA != modeB) {
        text = "Different rate gyro temperature compensation mode: " + num(modeA) + " vs " + num(modeB);
        return 10;
    }
    const uint16_t datumA = a.wGetUInt16(CalOffset::RateGyroTempDatum);
    const uint16_t datumB = b.wGetUInt16(CalOffset::RateGyroTempDatum);
    if (datumA != datumB) {
        text = "Different rate gyro temperature compensation datum: " + num(datumA) + " vs " + num(datumB);
        return 11;
    }
    int rows = 0;
    // The first record's gyro type sets the row count: 2 for types 1 and 3, 9 for types 2 and 4.
    // Each row holds three floats 12 bytes apart, so row 1, column 2 is read at RateGyroTempCoeff
    // + 20.
    switch (a.iGetGyroType()) {
    case 1:
    case 3:
        rows = 2;
        break;
    case 2:
    case 4:
        rows = 9;
        break;
    default:
        text = "Something is wrong - invalid gyro tool type 0d" + num(a.wGetFlags());
        return 12;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            const size_t off =
                CalOffset::RateGyroTempCoeff + 12 * static_cast<size_t>(r) + 4 * static_cast<size_t>(c);
            if (differ(text, "Rate gyro temp coeff " + num(c) + " differs: ", at(r), a.fGetFloat(off),
                       b.fGetFloat(off)))
                return 13;
        }
    // XY and ABC are checked per index, so the lowest index where either list differs is reported,
    // XY before ABC.
    for (int k = 0; k < 39; ++k) {
        const size_t xy = CalOffset::GSensXY + 4 * static_cast<size_t>(k);
        if (differ(text, "G-sensitivity XY coeff " + num(k) + " differs: ", "", a.fGetFloat(xy),
                   b.fGetFloat(xy)))
            return 14;
        const size_t abc = CalOffset::GSensABC + 4 * static_cast<size_t>(k);
        if (differ(text, "G-sensitivity ABC coeff " + num(k) + " differs: ", "", a.fGetFloat(abc),
                   b.fGetFloat(abc)))
            return 15;
    }
    return 0;
}

namespace {

/// The checks of iCompareCalibration in order; true at the first difference.
bool bFirstDifference(const CALIBRATION_DATA& a, const CALIBRATION_DATA& b, std::string& text) {
    // When the stamps differ, nothing else is compared and iCompareCalibration decides from them
    // which record is newer.
    if (differInt(text, "Time stamps differ: ", "", a.iGetTimeStamp(), b.iGetTimeStamp()))
        return true;

    const uint32_t va = a.uGetUInt32(CalOffset::Version), vb = b.uGetUInt32(CalOffset::Version);
    // Raw bits 0x80000000 or all ones in either record mark the version unset and skip the check.
    // Otherwise 1.0 and 1.1 pass within 0.10001, while 1.0 and 1.2 differ.
    const auto unset = [](uint32_t bits) { return bits == 0x80000000u || bits == 0xFFFFFFFFu; };
    if (!unset(va) && !unset(vb) && std::fabs(double(a.fGetVersion()) - double(b.fGetVersion())) > 0.10001) {
        text = "Calibration versions differ: " + fixed2(a.fGetVersion()) + ":" + fixed2(b.fGetVersion());
        return true;
    }

    const uint16_t fa = a.wGetFlags(), fb = b.wGetFlags();
    // If either record has inversion disabled, only the linearity bit is compared; otherwise every
    // flag outside IgnoredInCompare must match.
    if ((fa | fb) & CalFlag::InversionDisabled) {
        if (differInt(text, "Accel linearity setting differs: ", "", fa & CalFlag::NoAccelNonLinearity,
                      fb & CalFlag::NoAccelNonLinearity))
            return true;
    } else if (differInt(text, "Calibration type differs: ", "", fa & ~CalFlag::IgnoredInCompare,
                         fb & ~CalFlag::IgnoredInCompare)) {
        return true;
    }

    // The first record's linearity flag decides whether the higher-order matrices are compared.
    // Row i checks main, second and third order, then offset i, before row i + 1.
    const bool linear = (fa & CalFlag::NoAccelNonLinearity) != 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (differ(text, "Accelerometer main matrix differs: ", at(i, j), a.dGetAccelMatrix(i, j),
                       b.dGetAccelMatrix(i, j)))
                return true;
        if (!linear) {
            for (int j = 0; j < 3; ++j)
                if (differ(text, "Accelerometer second order matrix differs: ", at(i, j),
                           a.dGetAccelSecondOrder(i, j), b.dGetAccelSecondOrder(i, j)))
                    return true;
            for (int j = 0; j < 3; ++j)
                if (differ(text, "Accelerometer third order matrix differs: ", at(i, j),
                           a.dGetAccelThirdOrder(i, j), b.dGetAccelThirdOrder(i, j)))
                    return true;
        }
        if (differ(text, "Accelerometer offset differs: ", at(i), a.dGetAccelOffset(i), b.dGetAccelOffset(i)))
            return true;
    }

    if ((fa & CalFlag::GravityPresent) &&
        differ(text, "Acceleration-due-to-gravity differs: ", "", a.dGetGravity(), b.dGetGravity()))
        return true;

    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            if (differ(text, "Accelerometer temperature polynomial differs: ", at(i, k),
                       a.dGetAccelTempPoly(i, k), b.dGetAccelTempPoly(i, k)))
                return true;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 3; ++c)
            if (differ(text, "Magnetometer matrix differs: ", at(r, c), a.dGetMagMatrix(r, c),
                       b.dGetMagMatrix(r, c)))
                return true;
    if (differ(text, "Magnetometer scale differs: ", "", a.dGetMagScale(), b.dGetMagScale()))
        return true;
    if (differ(text, "Magnetometer T0 differs: ", "", a.dGetDouble(CalOffset::MagT0),
               b.dGetDouble(CalOffset::MagT0)))
        return true;
    // Each transform's 16-bit index must match exactly; its factor only needs to pass the
    // tolerance.
    for (int k = 0; k < 3; ++k) {
        const size_t idx = CalOffset::MagTransformIndex + 2 * static_cast<size_t>(k);
        if (differInt(text, "Magnetometer transform index differs: ", at(k), a.iGetInt16(idx),
                      b.iGetInt16(idx)))
            return true;
        const size_t fac = CalOffset::MagTransformFactor + 8 * static_cast<size_t>(k);
        if (differ(text, "Magnetometer transform factor differs: ", at(k), a.dGetDouble(fac),
                   b.dGetDouble(fac)))
            return true;
    }

    const bool ga = a.bHasGyro(), gb = b.bHasGyro();
    if (ga != gb) {
        text =
            std::string("Gyro present differs: ") + (ga ? "true" : "false") + ":" + (gb ? "true" : "false");
        return true;
    }
    // The first record's layout picks the section. Its numeric code is dropped and only the text
    // is kept.
    if (ga && compareGyro(a.eGetGyroLayout(), text, a, b) != 0)
        return true;
    return false;
}

} // namespace

int iCompareCalibration(const CALIBRATION_DATA& a, const CALIBRATION_DATA& b, std::string& text) {
    try {
        // A difference with equal stamps returns 3. With different stamps the larger one is newer:
        // a = 100 and b = 200 give 1.
        if (!bFirstDifference(a, b, text)) {
            text = "OK";
            return 0;
        }
        const int32_t ta = a.iGetTimeStamp(), tb = b.iGetTimeStamp();
        if (ta == tb)
            return 3;
        return ta < tb ? 1 : 2;
    } catch (const std::exception& e) {
        vReportLibraryException(kUnitKR5Calib, kLineCompare, e.what());
    } catch (...) {
        vReportLibraryException(kUnitKR5Calib, kLineCompare, "unknown exception");
    }
    return 3;
}
