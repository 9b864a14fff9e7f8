#pragma once
// One continuous gyro update of a continuous survey as a station. The update
// stream drifts, so the section calculator stores two correction rotations
// and an absolute azimuth in every station, and the survey data sets its
// offsets; the station then answers its corrected attitude. No lock: stations
// are made and changed on the tool thread and inside the collected survey
// data, which guards its maps; other threads work on copies.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/Models/Attitude.h"
#include "DeviceLibrary/Models/Quaternion.h"
#include "DeviceLibrary/SurveyData/BaseStation.h"

class TContGyroUpdateModel;

class TContinuousStation : public TBaseStation {
public:
    /// Marker of an offset that is not set (exact test; applied as 0).
    static constexpr double OFFSET_NOT_SET = 99999.0;

    /// A station with an empty update model.
    TContinuousStation();
    /// The default base (In Run, depth unset) with the update's time.
    explicit TContinuousStation(const TContGyroUpdateModel& update);
    /// A station of "ContinuousStations".
    explicit TContinuousStation(const plat::JsonValue* json);
    TContinuousStation(const TContinuousStation& other);
    TContinuousStation& operator=(const TContinuousStation& other);
    ~TContinuousStation();

    void vSetPacket(const TContGyroUpdateModel& update);
    const TContGyroUpdateModel& GetPacket() const { return *m_packet; }
    void vSetOffsets(double azOff, double incOff, double tfOff);
    void vSetAbsoluteAz(double radians) { m_values.absoluteAz = radians; }
    void vSetDriftCorrection(const TQuaternion& q) { m_values.driftCorrection = q; }
    void vSetStartAlignment(const TQuaternion& q) { m_values.startAlignment = q; }
    /// Both correction rotations back to the identity.
    void vResetCorrections();

    /// The update's orientation with the corrections, offsets and absolute
    /// azimuth applied.
    TAttitude GetAttitude() const;
    /// The attitude of the update's own quaternion.
    TAttitude GetRawAttitude() const;
    /// The azimuth of GetAttitude (radians).
    double dGetAzimuth() const;

    uint16_t iGetSectionIndex() const;
    uint16_t iGetRawTemperature() const;
    double dGetQualityValue() const;
    bool bIsValid() const;
    std::string sGetPacketHex() const;

    double dGetAzOff() const { return m_values.azOff; }
    double dGetIncOff() const { return m_values.incOff; }
    double dGetTFOff() const { return m_values.tfOff; }
    double dGetAbsoluteAz() const { return m_values.absoluteAz; }
    const TQuaternion& GetDriftCorrection() const { return m_values.driftCorrection; }
    const TQuaternion& GetStartAlignment() const { return m_values.startAlignment; }
    const std::string& sGetComment() const { return m_values.comment; }
    void vSetComment(const std::string& comment) { m_values.comment = comment; }

    /// Base keys, "Packet", "AbsoluteAz", "Comment", "AzOff", "IncOff",
    /// "TFOff"; the corrections are not written.
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);

private:
    /// The station's own values, copied as one: a value added here is
    /// copied with the others.
    struct TValues {
        double azOff = OFFSET_NOT_SET;
        double incOff = OFFSET_NOT_SET;
        double tfOff = OFFSET_NOT_SET;
        std::string comment;
        double absoluteAz = 0;
        TQuaternion driftCorrection;
        TQuaternion startAlignment;
    };

    std::unique_ptr<TContGyroUpdateModel> m_packet; ///< owned: a copy copies the model
    TValues m_values;
};
