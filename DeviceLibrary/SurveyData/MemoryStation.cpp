/*
 * Adds to a base station a duration, a type and a list of found readings (index and validity), all
 * guarded by a per-station mutex. Copying builds a fresh mutex and copies the values under the
 * source's lock. Reading JSON parses every value first and stores them only at the end, under the
 * lock, so a failing read leaves the values as they were.
 */
#include "DeviceLibrary/SurveyData/MemoryStation.h"

#include <algorithm>
#include <cmath>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"

TMemoryStation::TMemoryStation(int32_t timestamp, int32_t duration)
    : TBaseStation(timestamp), m_mutex(std::make_unique<TMutex>()) {
    m_values.duration = duration;
}

TMemoryStation::TMemoryStation(const plat::JsonValue* json)
    : TBaseStation(json), m_mutex(std::make_unique<TMutex>()) {
    vReadMemoryJSON(json);
}

// The mutex is not copied: each station gets its own, and the source is locked only while its
// values are copied.
TMemoryStation::TMemoryStation(const TMemoryStation& other)
    : TBaseStation(other), m_mutex(std::make_unique<TMutex>()) {
    locked(*other.m_mutex, [&] { m_values = other.m_values; });
}

TMemoryStation& TMemoryStation::operator=(const TMemoryStation& other) {
    if (this == &other)
        return *this;
    TBaseStation::operator=(other);
    TValues values;
    {
        TMXLock lock(*other.m_mutex);
        values = other.m_values;
    }
    TMXLock lock(*m_mutex);
    m_values = std::move(values);
    return *this;
}

TMemoryStation::~TMemoryStation() = default;

int32_t TMemoryStation::iGetDuration() const {
    return locked(*m_mutex, [&] { return m_values.duration; });
}

int32_t TMemoryStation::iGetType() const {
    return locked(*m_mutex, [&] { return m_values.type; });
}

void TMemoryStation::vSetType(int32_t type) {
    locked(*m_mutex, [&] { m_values.type = type; });
}

std::vector<TMemoryStation::TFound> TMemoryStation::GetFound() const {
    return locked(*m_mutex, [&] { return m_values.found; });
}

void TMemoryStation::vAddFound(int32_t index, bool valid) {
    locked(*m_mutex, [&] { m_values.found.emplace_back(index, valid); });
}

void TMemoryStation::vWriteJSON(plat::JsonObject& obj) const {
    // Base keys come first; the lock guards only this class's values, not the base.
    TBaseStation::vWriteJSON(obj);
    TMXLock lock(*m_mutex);
    vAddJSONInt(obj, "Duration", m_values.duration);
    vAddJSONInt(obj, "Type", m_values.type);
    auto found = std::make_unique<plat::JsonArray>();
    for (const TFound& f : m_values.found) {
        auto item = std::make_unique<plat::JsonObject>();
        vAddJSONInt(*item, "Index", f.first);
        // Valid is stored as a JSON boolean, unlike the numbers, which are stored as text.
        item->addPair("Valid", std::make_unique<plat::JsonBool>(f.second));
        found->add(std::move(item));
    }
    obj.addPair("Found", std::move(found));
}

void TMemoryStation::vReadMemoryJSON(const plat::JsonValue* json) {
    // Read as a double, so a text such as "90.7" is accepted. The value is clamped to the int32_t
    // range and truncated toward zero: 90.7 gives 90, -3.9 gives -3 and 5e9 gives 2147483647.
    const double duration = dReadJSONDouble("Duration", json);
    int32_t type = 0;
    if (!bTryReadJSONTypedInt("Type", json, type))
        type = 0;
    std::vector<TFound> found;
    const plat::JsonArray* array = (json != nullptr && json->isObject())
                                       ? static_cast<const plat::JsonObject*>(json)->getArray("Found")
                                       : nullptr;
    if (array != nullptr) {
        for (const plat::JsonPtr& item : array->items()) {
            int32_t index = 0;
            // An entry without an integer Index aborts the whole read with EConvertError before
            // anything is stored.
            if (!bTryReadJSONTypedInt("Index", item.get(), index))
                throw plat::EConvertError("Found reading without a valid \"Index\"");
            // A missing Valid reads as false.
            bool valid = false;
            if (item->isObject()) {
                if (const plat::JsonValue* v = static_cast<const plat::JsonObject*>(item.get())->get("Valid"))
                    v->tryGetBool(valid);
            }
            found.emplace_back(index, valid);
        }
    }
    // Everything parsed above is stored in one locked step.
    TMXLock lock(*m_mutex);
    m_values.duration = static_cast<int32_t>(std::trunc(std::clamp(duration, -2147483648.0, 2147483647.0)));
    m_values.type = type;
    m_values.found = std::move(found);
}
