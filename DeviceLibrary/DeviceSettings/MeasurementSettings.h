#pragma once
// Parameters of one north-seeking measurement as the tool runs it: the
// sample counts of the four bins, the flips, the flip planes, the output
// filter and the measurement type, with the measurement-time arithmetic and
// the filter tables. One class serves the survey's own parameters, the
// expert override set and the copy of what the tool last reported; it is
// read and written from the GUI thread and the tool thread.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
}

class TMeasurementSettings {
public:
    /// Index stored for a filter code the tool reports but this table does
    /// not know; it never equals a wanted filter.
    static constexpr int UNKNOWN_FILTER = 9999;

    /// A consistent copy of the members, taken under the mutex.
    struct TValues {
        uint16_t Bin0 = 0;
        uint16_t Bin1 = 0;
        uint16_t Bin2 = 0;
        uint16_t Bin6 = 0;
        int32_t FlipPlane0 = 0;
        int32_t FlipPlane180 = 1800;
        uint16_t FlipCount = 1;
        uint16_t Filter = 8;
        uint16_t MeasurementType = 1;
    };

    TMeasurementSettings();
    TMeasurementSettings(const TMeasurementSettings&) = delete;
    TMeasurementSettings& operator=(const TMeasurementSettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    /// Reads the five keys; the bins are held to 16 bits and the flip count
    /// to the three digits of the tool's prompt answer.
    void vLoadIni(const plat::IniFile& ini);

    bool bSetBins(uint16_t bin0, uint16_t bin1, uint16_t bin2, uint16_t bin6);
    bool bSetBinsFromText(const std::string& bin0, const std::string& bin1, const std::string& bin2,
                          const std::string& bin6);
    void vSetFlipCount(uint16_t count);
    bool bSetFlipCountFromText(const std::string& text);
    void vSetFlipPlanes(int32_t flipPlane0, int32_t flipPlane180);
    int iGetFilter() const;
    bool bSetFilter(int index);
    bool bSetMeasurementType(int type);
    /// Records the filter the tool reported by its code: a known code gives
    /// its index, an unknown one UNKNOWN_FILTER (so it counts as a mismatch
    /// rather than leaving the previous filter in place).
    void vSetReportedFilterCode(int code);
    std::string sGetFilterCode() const;
    int iGetMeasurementTime() const;
    TValues GetValues() const;
    TMutex& GetMutex() const { return m_mutex; }

    static int iFilterFromToolCode(int code);
    static std::string sFilterCode(int index);
    static double dFilterRateHz(int index);
    static int32_t iMeasurementTimeSeconds(int bin0, int bin1, int bin2, int flips, int filter);
    static int32_t iOptimalMeasurementTimeSeconds(int bin6, int filter, bool optimal);

    // Readers outside this class take GetMutex() while they read these.
    // Defaults and ini keys: the value list in the source.
    uint16_t Bin0{};
    uint16_t Bin1{};
    uint16_t Bin2{};
    uint16_t Bin6{};
    int32_t FlipPlane0{};
    int32_t FlipPlane180{};
    uint16_t FlipCount{};
    uint16_t Filter{};
    uint16_t MeasurementType{};

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
};
