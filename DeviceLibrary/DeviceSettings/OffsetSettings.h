#pragma once
// Tool-face, inclination and azimuth offsets shown in the status window and
// written to survey data files. A value is set as pending and becomes
// current through vApply.

#include <string>

#include "Platform/Mutex.h"

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TOffsetValue {
public:
    static constexpr double NOT_SET = 9999.0;

    TOffsetValue() = default;
    TOffsetValue(const TOffsetValue&) = delete;
    TOffsetValue& operator=(const TOffsetValue&) = delete;

    void vReset();
    void vSetPendingValue(double radians);
    void vApply();
    /// The current value in radians, 0 when not set.
    double dGetValue() const;
    double dGetCurrentValue() const;
    static bool bIsSet(double value);
    /// "Not Set" for 9999, else degrees with the given decimals (8 digits).
    static std::string sFormatOffset(double radians, int decimals);
    std::string sGetValueText() const;

private:
    mutable TMutex m_mutex;
    double PendingValue = NOT_SET;
    double CurrentValue = NOT_SET;
};

class TOffsetSettings {
public:
    TOffsetSettings() = default;
    TOffsetSettings(const TOffsetSettings&) = delete;
    TOffsetSettings& operator=(const TOffsetSettings&) = delete;

    void vSetDefaults();
    /// "ToolFaceOffset", "InclinationOffset", "AzimuthOffset" in radians.
    void vWriteJson(plat::JsonObject& obj) const;
    /// A missing or unreadable key reads as 0 (set, not "Not Set").
    void vReadJson(const plat::JsonValue* value);

    TOffsetValue ToolFaceOffset;
    TOffsetValue InclinationOffset; ///< shown as "Declination"
    TOffsetValue AzimuthOffset;     ///< shown as "Grid Azimuth"

private:
    mutable TMutex m_mutex;
};
