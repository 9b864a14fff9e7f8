#pragma once
// A reference station of a continuous survey: the north-seeking result the
// tool processed itself at a reference point, with a position. The section
// calculator ties the continuous stream to these. No lock: made on the tool
// thread and kept inside the collected survey data, which guards it.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/SurveyData/StationPosition.h"

class TNSProcessedData;

namespace plat {
class JsonArray;
}

/// Kind of a continuous section's reference (16-bit).
enum TContRefType : int16_t {
    crtManual = 0,
    crtNorthSeeking = 1,
    crtContinuous = 2,
    crtNone = 3,
};

class TContReferenceStation : public TStationPosition {
public:
    /// No result, manual reference.
    TContReferenceStation();
    /// The station number and the tool's processed result; its angles and
    /// time are taken from the result.
    TContReferenceStation(int32_t stationNumber, const TNSProcessedData& result);
    /// A station of "ContinuousReferences". A non-empty "Packet" text that
    /// does not decode raises the packet model's error.
    explicit TContReferenceStation(const plat::JsonValue* json);
    TContReferenceStation(const TContReferenceStation& other);
    TContReferenceStation& operator=(const TContReferenceStation& other);
    ~TContReferenceStation();

    /// Takes a copy of the result, its four angles, and the reference type:
    /// manual when the result reports a processing error, else north-seeking.
    void vSetResult(const TNSProcessedData& result);
    bool bHasProcessingError() const;
    /// The result as upper-case hex text; empty without a result.
    std::string sGetPacketHex() const;
    /// The processed result, or nullptr.
    const TNSProcessedData* pGetPacket() const { return m_packet.get(); }

    TContRefType GetRefType() const { return m_values.refType; }
    void vSetRefType(TContRefType type) { m_values.refType = type; }
    const std::string& sGetManualRef() const { return m_values.manualRef; }
    void vSetManualRef(const std::string& text) { m_values.manualRef = text; }
    const std::string& sGetComment() const { return m_values.comment; }
    void vSetComment(const std::string& text) { m_values.comment = text; }

    /// Base keys, orientation keys, "RefType", "ManualRef", "Packet",
    /// "Comment"; the position is not written.
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);
    /// Appends a new object holding the station to the array.
    void vAddToJSONArray(plat::JsonArray& array) const;

private:
    /// The station's own values, copied as one: a value added here is
    /// copied with the others.
    struct TValues {
        TContRefType refType = crtManual;
        std::string manualRef;
        std::string comment;
    };

    TValues m_values;
    std::unique_ptr<TNSProcessedData> m_packet; ///< owned: a copy copies the result
};
