#pragma once
// A measurement of a memory survey: the tool records its readings itself
// while the program logs time and depth. The station holds the time, the
// depth from the time/depth log and the duration, and for matching the tool's
// recorded readings later a type and a list of found readings. Its own mutex
// guards Duration, Type and Found.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DeviceLibrary/SurveyData/BaseStation.h"

class TMutex;

class TMemoryStation : public TBaseStation {
public:
    /// One found reading: (index, valid).
    using TFound = std::pair<int32_t, bool>;

    /// Texts of the search states, in this order.
    static constexpr const char* SEARCH_STATE_TEXTS[] = {"NOT SEARCHED", "FOUND ONE", "FOUND MANY", "NO DATA",
                                                         "NOT FOUND"};

    /// Base from the timestamp (Bottom), the duration in seconds, type 0, none found.
    TMemoryStation(int32_t timestamp, int32_t duration);
    /// The base keys, then the memory keys. An element of "Found" without
    /// "Index" raises plat::EConvertError.
    explicit TMemoryStation(const plat::JsonValue* json);
    TMemoryStation(const TMemoryStation& other);
    TMemoryStation& operator=(const TMemoryStation& other);
    ~TMemoryStation();

    int32_t iGetDuration() const;
    int32_t iGetType() const;
    void vSetType(int32_t type);
    std::vector<TFound> GetFound() const;
    void vAddFound(int32_t index, bool valid);

    /// The base keys, then "Duration", "Type" and "Found".
    void vWriteJSON(plat::JsonObject& obj) const;

private:
    void vReadMemoryJSON(const plat::JsonValue* json);

    /// The station's own values, copied as one: a value added here is
    /// copied with the others.
    struct TValues {
        int32_t duration = 0;
        int32_t type = 0;
        std::vector<TFound> found;
    };

    std::unique_ptr<TMutex> m_mutex;
    TValues m_values;
};
