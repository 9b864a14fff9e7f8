#pragma once
// What the survey records besides the tool's own stations: the time/depth
// log the depth collector fills while a survey records, the memory and manual
// stations, and the first, bottom and last points of the run from which every
// station's depth, course length and run type are worked out. It is the
// system's depth storage: the depth collector thread hands it a point about
// every second.
//
// Guarded by the data mutex of the chain (see TGyroToolData): the recording
// flag, the log, the stations and the reference points alike.

#include <cstdint>
#include <map>

#include "DeviceLibrary/DepthCollection/DepthStorage.h"
#include "DeviceLibrary/SurveyData/GyroToolData.h"
#include "DeviceLibrary/SurveyData/ManualStation.h"
#include "DeviceLibrary/SurveyData/MemoryStation.h"
#include "DeviceLibrary/SurveyData/SurveyStationSource.h"

class TRawSurveyData : public TGyroToolData, public IDepthStorage, public ISurveyStationSource {
public:
    using TTimeDepthLog = std::map<int32_t, double>;
    using TMemoryStationMap = std::map<int32_t, TMemoryStation>;
    using TManualStationMap = std::map<int32_t, TManualStation>;

    TRawSurveyData();
    ~TRawSurveyData() override;

    /// Logs the point's time and depth while recording; drops it otherwise.
    void vAddDepthPoint(const TDepthPoint& point) override;
    /// The logged depth at that time as a point (tick 0, speed -1); the
    /// failures of dGetDepthAtTime pass through.
    TDepthPoint GetDepthPoint(int32_t timeStamp) override;

    /// Once set by a survey start, every depth point is logged.
    void vSetRecording(bool recording);
    bool bIsRecording() const;

    /// Stores the depth under the time, replacing one stored there.
    void vAddTimeDepth(int32_t time, double depth);
    /// The depth logged at exactly that time: ERangeError "No Data In
    /// Time/Depth Log" on an empty log, EResNotFound "No Depth Found For
    /// Timestamp" when the time is not logged.
    double dGetDepthAtTime(int32_t time) const;
    /// As dGetDepthAtTime, 0 on any failure.
    double dGetDepthAtTimeOrZero(int32_t time) const;

    /// A memory station at that time with the logged depth there; raises as
    /// dGetDepthAtTime when the time is not logged (nothing is stored then).
    /// The depth argument is not used.
    void vAddMemoryStation(int32_t time, double depth, int32_t duration);
    /// Logs the first depth at the time, then adds the memory station there.
    void vAddTimeDepthAndMemoryStation(int32_t time, double depth, double unusedDepth, int32_t duration);
    /// Stores the station under its time unless one is stored there already.
    void vInsertMemoryStation(const TMemoryStation& station);
    /// Empties the tool's stations, the log and the memory stations; manual
    /// stations, the recording flag and the reference points stay.
    void vClear();
    void vClearMemoryStations();

    void vFindReferencePoints();
    /// Depth from the log at the station's time, course length from the
    /// previous depth, run type from the reference points; the unset depth
    /// when the time is not logged (course length and run type kept).
    void vSetStationDepth(TBaseStation& station, double previousDepth);
    /// Reference points, north-seeking, reference, continuous and memory
    /// stations.
    void vRecalculateDepths();
    /// Reference points, north-seeking and memory stations.
    void vRecalculateStationDepths();

    /// EResNotFound "<number> Manual Station Not Found." when absent.
    TManualStation GetManualStation(int32_t number) const;
    /// EResNotFound (empty message) when absent.
    TSurveyLogStation GetManualSurveyLogStation(int32_t number) const;

    TDepthStationMap GetSurveyLogStations(TStationKeySet nsTimes, TStationKeySet sections,
                                          TStationKeySet manualNumbers) const override;
    using TGyroToolData::GetSurveyLogStations;
    bool bHasNSStation(int32_t timestamp) const override;
    bool bHasContinuousSection(uint16_t index) const override;
    bool bHasManualStation(int32_t number) const override;
    TMutex& GetDataMutex() const override;

    /// Copies for readers on other threads.
    TTimeDepthLog GetTimeDepthLog() const;
    TMemoryStationMap GetMemoryStations() const;
    TReferencePoint GetFirstPoint() const;
    TReferencePoint GetBottomPoint() const;
    TReferencePoint GetLastPoint() const;

    /// The gyro tool data's keys, then "Memory Stations" (newest first),
    /// "TimeDepth" (oldest first) and "ManualStations" (highest number first).
    void vWriteJSON(plat::JsonObject& obj) const;
    /// The same members, written into the object the writer has open.
    void vWriteJSON(plat::JsonWriter& writer) const;
    /// Adds what the block holds to what is held; rebuilds the log from the
    /// stations when it is still empty. Recomputes no depth.
    void vReadJSON(const plat::JsonObject& obj);

protected:
    void vWriteMembers(TJsonBlockSink& sink) const;

    TTimeDepthLog TimeDepthLog;
    TMemoryStationMap MemoryStations;
    TManualStationMap ManualStations;
    TReferencePoint BottomPoint{0, 0.0};
    TReferencePoint FirstPoint{0, 0.0};
    TReferencePoint LastPoint{0, 0.0};

private:
    void vReadMemoryStationsJSON(const plat::JsonObject& obj);
    void vReadManualStationsJSON(const plat::JsonObject& obj);
    void vRebuildTimeDepthLog();

    bool Recording = false;
};
