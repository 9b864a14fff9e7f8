#pragma once
// Which reply the tool thread is waiting for. At most one flag is set at a
// time through the setters; any thread may call any operation (each holds
// the record's mutex for its own access).

#include <cstdint>

#include "Platform/Mutex.h"

enum TQZWaitKind : int16_t {
    wkUpdate = 0,           // an accelerometer or continuous-update request runs
    wkLastGyroData = 1,     // the last gyro data of a measurement
    wkMeasurementStart = 2, // the start of a measurement
    wkMeasurementStop = 3,  // the stop of a measurement
    wkSurveyStop = 4,       // the stop of a survey
};

class TQZWaitingState {
public:
    TQZWaitingState();
    TQZWaitingState(const TQZWaitingState&) = delete;
    TQZWaitingState& operator=(const TQZWaitingState&) = delete;

    void vClear();
    /// Calls the setter of that kind; any other value does nothing.
    void vSetWaiting(TQZWaitKind kind);
    void vSetWaitingForUpdate();
    void vSetWaitingForLastGyroData();
    void vSetWaitingForMeasurementStart();
    void vSetWaitingForMeasurementStop();
    void vSetWaitingForSurveyStop();
    bool bIsWaitingForUpdate() const;
    bool bIsWaitingForMeasurementStart() const;
    bool bIsWaitingForMeasurementStop() const;
    bool bIsWaitingForSurveyStop() const;
    /// Any of the five flags, the last-gyro-data flag included.
    bool bIsWaiting() const;

private:
    void vSetOnly(int index);

    mutable TMutex m_waitMutex;
    bool m_abWaiting[5] = {false, false, false, false, false};
};
