/*
 * Tracks survey and measurement progress behind one state mutex, on top of the waiting flags of
 * TQZWaitingState. Survey-state changes go through vChangeSurveyState, which writes the state and
 * any companion fields under the lock and then calls the listener outside it. The start and stop
 * methods set state and kind through separate locked calls, then take the lock once more for times
 * and marks. Times are Unix seconds from the platform clock; -1 marks an unset start, count or
 * duration.
 */
#include "DeviceLibrary/ToolState/QZState.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"

namespace {
int64_t iNow() {
    return plat::clock().nowUnix();
}

// Seconds as the hours, minutes and seconds of a UTC time of day.
std::string sTimeOfDay(int64_t seconds) {
    // Wraps into one day so that negative values and long surveys still print: 3725 gives
    // 01:02:05, 90000 gives 01:00:00 and -10 gives 23:59:50.
    int64_t s = seconds % 86400;
    if (s < 0)
        s += 86400;
    return plat::intToStrPadded(s / 3600, 2) + ":" + plat::intToStrPadded((s / 60) % 60, 2) + ":" +
           plat::intToStrPadded(s % 60, 2);
}
} // namespace

TQZState::TQZState() {
    vReset();
}

void TQZState::vReset() {
    // Resets through vChangeSurveyState, so all fields change under the one lock together with the
    // state, and the listener hears of it only after they are reset.
    vChangeSurveyState(ssNoSurvey, [this] {
        m_surveyKind = skNone;
        m_measurementKind = mkNone;
        m_busy = false;
        m_stopSent = false;
        m_surveyStart = -1;
        m_measurementStart = -1;
        m_measurementSeconds = -1;
        m_measurementNumber = -1;
    });
}

void TQZState::vStartSurvey(bool wireline) {
    vSetSurveyState(ssSurveyIdle);
    vSetSurveyKind(wireline ? skWireline : skMemory);
    TMXLock lock(m_stateMutex);
    m_surveyStart = iNow();
    m_busy = false;
    m_stopSent = false;
    m_measurementNumber = -1;
}

void TQZState::vStopSurvey() {
    // vReset sets ssNoSurvey again, but the state is already ssNoSurvey by then, so the listener
    // is told only once.
    vSetSurveyState(ssNoSurvey);
    vSetSurveyKind(skNone);
    vReset();
}

void TQZState::vStartWirelineMeasurement(int32_t seconds) {
    vSetSurveyState(ssMeasuring);
    vSetMeasurementKind(mkWireline);
    TMXLock lock(m_stateMutex);
    m_measurementStart = iNow();
    m_measurementSeconds = seconds;
    m_busy = false;
    m_stopSent = false;
}

void TQZState::vStartMemoryMeasurement(int32_t seconds) {
    // The survey state is left as it was, so bIsMeasuring stays false during a memory measurement;
    // bIsMemoryMeasurement reads the kind alone.
    vSetMeasurementKind(mkMemory);
    TMXLock lock(m_stateMutex);
    m_measurementStart = iNow();
    m_measurementSeconds = seconds;
    m_busy = false;
}

void TQZState::vStopMeasurement() {
    vSetSurveyState(ssSurveyIdle);
    vSetMeasurementKind(mkNone);
    TMXLock lock(m_stateMutex);
    m_measurementStart = -1;
    m_busy = false;
    m_stopSent = false;
}

void TQZState::vClearActivity() {
    {
        TMXLock lock(m_stateMutex);
        m_busy = false;
        m_stopSent = false;
    }
    // The waiting flags have their own mutex; the two are never held together.
    vClear();
}

void TQZState::vSetSurveyStateAndKind(TQZSurveyState state, TQZSurveyKind kind) {
    vChangeSurveyState(state, [&] { m_surveyKind = kind; });
}

void TQZState::vSetSurveyState(TQZSurveyState state) {
    vChangeSurveyState(state);
}

void TQZState::vChangeSurveyState(TQZSurveyState state, const std::function<void()>& alsoUnderLock) {
    std::function<void()> tell;
    {
        TMXLock lock(m_stateMutex);
        // The listener is copied under the lock, so a concurrent vSetSurveyStateListener cannot
        // swap it mid-call. It is copied only when the state really changes, so setting the same
        // state twice tells it once.
        if (m_surveyState != state)
            tell = m_surveyStateListener;
        m_surveyState = state;
        if (alsoUnderLock)
            alsoUnderLock();
    }
    // Called after the lock is released, so the listener may read the state through the getters.
    if (tell)
        tell();
}

void TQZState::vSetSurveyStateListener(std::function<void()> listener) {
    locked(m_stateMutex, [&] { m_surveyStateListener = std::move(listener); });
}

void TQZState::vSetSurveyKind(TQZSurveyKind kind) {
    locked(m_stateMutex, [&] { m_surveyKind = kind; });
}

void TQZState::vSetMeasurementKind(TQZMeasurementKind kind) {
    locked(m_stateMutex, [&] { m_measurementKind = kind; });
}

void TQZState::vSetBusy(bool busy) {
    locked(m_stateMutex, [&] { m_busy = busy; });
}

void TQZState::vSetStopSent(bool sent) {
    locked(m_stateMutex, [&] { m_stopSent = sent; });
}

void TQZState::vSetMeasurementNumber(int32_t number) {
    locked(m_stateMutex, [&] { m_measurementNumber = number; });
}

int32_t TQZState::iGetMeasurementNumber() const {
    return locked(m_stateMutex, [&] { return m_measurementNumber; });
}

bool TQZState::bHasMeasurementNumber() const {
    // -1 is the unset number, as vReset and vStartSurvey leave it.
    return iGetMeasurementNumber() != -1;
}

int64_t TQZState::iGetSurveyElapsedAt(int64_t now) const {
    // With the start at 1000 and now at 1065 this gives 65, which sGetSurveyTime shows as
    // 00:01:05.
    return locked(m_stateMutex, [&] { return m_surveyStart == -1 ? 0 : now - m_surveyStart; });
}

std::string TQZState::sGetSurveyTime(int64_t now) const {
    return sTimeOfDay(iGetSurveyElapsedAt(now));
}

int64_t TQZState::iGetMeasurementStart() const {
    // Gives 0 for an unset start, unlike iGetSurveyStart, which passes -1 through.
    return locked(m_stateMutex, [&] { return m_measurementStart == -1 ? 0 : m_measurementStart; });
}

int64_t TQZState::iGetMeasurementElapsedAt(int64_t now) const {
    return locked(m_stateMutex, [&] { return m_measurementStart == -1 ? 0 : now - m_measurementStart; });
}

int64_t TQZState::iGetMeasurementElapsed() const {
    return iGetMeasurementElapsedAt(iNow());
}

std::string TQZState::sGetMeasurementTime(int64_t now) const {
    const int64_t elapsed = iGetMeasurementElapsedAt(now);
    if (elapsed == 0)
        return "00:00:00";
    return sTimeOfDay(elapsed);
}

bool TQZState::bIsMeasurementTimeUp() const {
    // The clock is read before the lock is taken. With no measurement, the start and the seconds
    // are both -1, so elapsed 0 >= -1 reports time up. With a start of 100, 30 seconds and now at
    // 130, time is up exactly at 30.
    const int64_t now = iNow();
    TMXLock lock(m_stateMutex);
    const int64_t elapsed = m_measurementStart == -1 ? 0 : now - m_measurementStart;
    return elapsed >= m_measurementSeconds;
}

double TQZState::dGetMeasurementProgress(int64_t now) const {
    TMXLock lock(m_stateMutex);
    // A zero or unset length returns 0 instead of dividing by it.
    if (m_measurementSeconds <= 0)
        return 0.0;
    const int64_t elapsed = m_measurementStart == -1 ? 0 : now - m_measurementStart;
    // Clamped at 1.0 once the time is over; 15 of 60 seconds gives 0.25.
    if (elapsed > m_measurementSeconds)
        return 1.0;
    return static_cast<double>(elapsed) / m_measurementSeconds;
}

bool TQZState::bIsSurveyIdle() const {
    return GetSurveyState() == ssSurveyIdle;
}
bool TQZState::bIsMeasuring() const {
    return GetSurveyState() == ssMeasuring;
}
bool TQZState::bIsNotSurveying() const {
    return GetSurveyState() == ssNoSurvey;
}
bool TQZState::bIsSurveyRunning() const {
    return bIsSurveyIdle() || bIsMeasuring();
}

bool TQZState::bIsBusy() const {
    return locked(m_stateMutex, [&] { return m_busy; });
}

bool TQZState::bIsMemorySurvey() const {
    return bIsSurveyRunning() && GetSurveyKind() == skMemory;
}
bool TQZState::bIsWirelineSurvey() const {
    return bIsSurveyRunning() && GetSurveyKind() == skWireline;
}
bool TQZState::bIsMemoryMeasurement() const {
    return GetMeasurementKind() == mkMemory;
}
bool TQZState::bIsWirelineMeasurement() const {
    return bIsMeasuring() && GetMeasurementKind() == mkWireline;
}

TQZSurveyState TQZState::GetSurveyState() const {
    return locked(m_stateMutex, [&] { return m_surveyState; });
}

TQZSurveyKind TQZState::GetSurveyKind() const {
    return locked(m_stateMutex, [&] { return m_surveyKind; });
}

TQZMeasurementKind TQZState::GetMeasurementKind() const {
    return locked(m_stateMutex, [&] { return m_measurementKind; });
}

bool TQZState::bIsStopSent() const {
    return locked(m_stateMutex, [&] { return m_stopSent; });
}

int32_t TQZState::iGetMeasurementSeconds() const {
    return locked(m_stateMutex, [&] { return m_measurementSeconds; });
}

int64_t TQZState::iGetSurveyStart() const {
    return locked(m_stateMutex, [&] { return m_surveyStart; });
}
