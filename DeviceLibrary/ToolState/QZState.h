#pragma once
// What the connected tool is doing as far as the computer knows: survey
// state and kind, measurement kind, busy and stop-sent marks, survey and
// measurement times and the current measurement number. Every field is
// guarded by the state mutex; any thread may call any operation.

#include <cstdint>
#include <functional>
#include <string>

#include "DeviceLibrary/ToolState/QZWaitingState.h"
#include "Platform/Mutex.h"

enum TQZSurveyState : int16_t {
    ssSurveyIdle = 0, // a survey runs, no measurement in progress
    ssMeasuring = 1,  // a measurement is in progress
    ssNoSurvey = 2,   // no survey (also nothing known after a reset)
};

enum TQZSurveyKind : int16_t { skMemory = 0, skWireline = 1, skNone = 2 };

enum TQZMeasurementKind : int16_t { mkMemory = 0, mkWireline = 1, mkNone = 2 };

class TQZState : public TQZWaitingState {
public:
    TQZState();

    void vReset();
    void vStartSurvey(bool wireline);
    void vStopSurvey();
    void vStartWirelineMeasurement(int32_t seconds);
    void vStartMemoryMeasurement(int32_t seconds);
    void vStopMeasurement();
    /// Clears the busy and stop-sent marks, then all five waiting flags.
    void vClearActivity();

    void vSetSurveyStateAndKind(TQZSurveyState state, TQZSurveyKind kind);
    void vSetSurveyState(TQZSurveyState state);
    void vSetSurveyKind(TQZSurveyKind kind);
    void vSetMeasurementKind(TQZMeasurementKind kind);
    void vSetBusy(bool busy);
    void vSetStopSent(bool sent);
    void vSetMeasurementNumber(int32_t number);

    int32_t iGetMeasurementNumber() const;
    bool bHasMeasurementNumber() const;
    /// now - survey start, or 0 when the survey start is not set.
    int64_t iGetSurveyElapsedAt(int64_t now) const;
    /// The survey's elapsed seconds as "%H:%M:%S" of a UTC time of day.
    std::string sGetSurveyTime(int64_t now) const;
    /// The measurement start, or 0 when it is not set.
    int64_t iGetMeasurementStart() const;
    int64_t iGetMeasurementElapsedAt(int64_t now) const;
    int64_t iGetMeasurementElapsed() const;
    /// The measurement's elapsed seconds as "%H:%M:%S" ("00:00:00" for 0).
    std::string sGetMeasurementTime(int64_t now) const;
    bool bIsMeasurementTimeUp() const;
    double dGetMeasurementProgress(int64_t now) const;
    bool bIsSurveyIdle() const;
    bool bIsMeasuring() const;
    bool bIsNotSurveying() const;
    bool bIsSurveyRunning() const;
    bool bIsBusy() const;
    bool bIsMemorySurvey() const;
    bool bIsWirelineSurvey() const;
    bool bIsMemoryMeasurement() const;
    bool bIsWirelineMeasurement() const;

    /// Told after every change of the survey state, on the thread that made
    /// the change and outside the state's lock. One listener at a time; an
    /// empty one removes it. The listener may outlive whoever set it, so it
    /// should hold nothing that can go away.
    void vSetSurveyStateListener(std::function<void()> listener);

    TQZSurveyState GetSurveyState() const;
    TQZSurveyKind GetSurveyKind() const;
    TQZMeasurementKind GetMeasurementKind() const;
    bool bIsStopSent() const;
    int32_t iGetMeasurementSeconds() const;
    /// The survey start, or -1 when it is not set.
    int64_t iGetSurveyStart() const;

private:
    /// Sets the survey state (and, under the same lock, whatever also
    /// changes), then tells the listener when the state changed.
    void vChangeSurveyState(TQZSurveyState state, const std::function<void()>& alsoUnderLock = {});

    mutable TMutex m_stateMutex;
    std::function<void()> m_surveyStateListener;
    TQZSurveyState m_surveyState = ssNoSurvey;
    TQZSurveyKind m_surveyKind = skNone;
    TQZMeasurementKind m_measurementKind = mkNone;
    bool m_busy = false;
    bool m_stopSent = false;
    int64_t m_surveyStart = -1;
    int64_t m_measurementStart = -1;
    int32_t m_measurementSeconds = -1;
    int32_t m_measurementNumber = -1;
};
