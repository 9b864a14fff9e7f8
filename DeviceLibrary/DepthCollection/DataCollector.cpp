/*
 * Runs depth collection on its own thread. Each round waits until one period after the previous
 * round began, then, while collecting is on, reads a point from the current encoder and stores it
 * and shows it. Start and stop flip the atomic flag under m_mutex, and messages are shown only
 * after the lock is released. A failed read that was not caused by an encoder swap stops
 * collecting from inside the loop. When the loop ends, the current encoder is disconnected.
 */
#include "DeviceLibrary/DepthCollection/DataCollector.h"

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DepthStorage.h"
#include "DeviceLibrary/DepthCollection/DepthViewPresenter.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"

namespace {
constexpr const char* LOG_SOURCE = "DepthCollection\\DataCollector";
} // namespace

TDataCollector::TDataCollector(IDepthStorage& storage, TProgressView& progress)
    : m_storage(storage), m_progress(progress), m_log(TLogManager::pGetInstance()->pGetSoftwareLog()) {}

TDataCollector::~TDataCollector() {
    // Terminate comes first so that the loop's wait ends and WaitFor can return.
    Terminate();
    WaitFor();
}

void TDataCollector::vSetActiveEncoder(TActiveEncoder* encoder) {
    m_encoder.store(encoder);
}

void TDataCollector::vSetDepthViewPresenter(TDepthViewPresenter* presenter) {
    m_presenter.store(presenter);
}

void TDataCollector::vStartCollecting() {
    vLog("Depth Data Collecting Started");
    bool started = false;
    {
        TMXLock lock(m_mutex);
        if (!m_collecting.load()) {
            // The period is read only here, so selecting another encoder changes it at the next
            // start.
            if (TActiveEncoder* active = m_encoder.load())
                m_period.store(active->pGetEncoder()->iGetPeriod());
            m_collecting.store(true);
            started = true;
        }
    }
    if (started) {
        m_progress.vShowMessage("Started adding data to time/depth log.");
        vLog("Started Collecting Time/Depth Log");
    }
}

void TDataCollector::vStopCollecting() {
    vLog("Depth Data Collecting Stopped");
    bool stopped = false;
    {
        TMXLock lock(m_mutex);
        // exchange reports the earlier value, so only the call that actually turned collecting off
        // shows the message.
        stopped = m_collecting.exchange(false);
    }
    if (stopped) {
        m_progress.vShowMessage("Stopped adding data to time/depth log.");
        vLog("Stopped Collecting Time/Depth Log");
    }
}

bool TDataCollector::bIsCollecting() const {
    return m_collecting.load() && m_encoder.load() != nullptr;
}

int32_t TDataCollector::iGetPeriod() const {
    return m_period.load();
}

bool TDataCollector::bReadPointNow() {
    TActiveEncoder* active = m_encoder.load();
    if (!active)
        return false;
    TDepthPoint point;
    return bReadPoint(*active, point);
}

bool TDataCollector::bReadPoint(TActiveEncoder& encoder, TDepthPoint& point) {
    const std::shared_ptr<TDepthEncoder> current = encoder.pGetEncoder();
    std::vector<std::string> messages;
    const bool read = bTryRead(*current, point, messages);
    vShowMessages(messages);
    return read;
}

bool TDataCollector::bTryRead(TDepthEncoder& encoder, TDepthPoint& point,
                              std::vector<std::string>& messages) {
    try {
        // Checking first turns a disconnected encoder into the message "Not connected." instead of
        // the EActionError that bReadCheckedPoint would raise.
        if (!encoder.bIsConnected()) {
            messages.emplace_back("Not connected.");
            return false;
        }
        return encoder.bReadCheckedPoint(point);
    } catch (const plat::EArgumentException& e) {
        messages.emplace_back("Failed to convert encoder string.");
        messages.emplace_back(e.what());
    } catch (const std::exception& e) {
        messages.emplace_back("Failed to collect depth data.");
        messages.emplace_back(e.what());
    }
    return false;
}

void TDataCollector::vCollectOnePoint(TActiveEncoder& active) {
    // Held for the whole round: the encoder stays alive even when the
    // tracker selects another one meanwhile.
    const std::shared_ptr<TDepthEncoder> encoder = active.pGetEncoder();
    // A disconnected encoder skips the round silently and leaves collecting on.
    if (!encoder->bIsConnected())
        return;
    TDepthPoint point;
    std::vector<std::string> messages;
    if (!bTryRead(*encoder, point, messages)) {
        if (active.pGetEncoder() != encoder) {
            // The encoder was replaced (and so disconnected) under the read:
            // the next round reads the new one.
            vLog("Depth read ended by a change of encoder");
            return;
        }
        vShowMessages(messages);
        // This takes m_mutex, which is not held at this point.
        vStopCollecting();
        m_progress.vShowMessage("Depth Collection Failed: " + encoder->sGetName());
        return;
    }
    {
        // Checked and stored under the lock a stop takes: once a stop has
        // returned, no point read before it is stored after it.
        TMXLock lock(m_mutex);
        // A stop that won the lock after the read drops this point.
        if (!m_collecting.load())
            return;
        m_storage.vRecordDepthPoint(point);
    }
    // The view is updated outside the lock because it waits for the GUI thread.
    if (TDepthViewPresenter* view = m_presenter.load())
        view->vShowPoint(point);
}

void TDataCollector::Execute() {
    vLog("Depth Data Collector Started");
    bool first = true;
    int64_t lastRound = 0;
    while (!Terminated()) {
        if (!first) {
            // The due time counts from the start of the previous round: with a period of 100 and a
            // round starting at 1000 whose read takes 30, the wait is 70; if the read takes 120,
            // left is negative and there is no wait.
            const int64_t due = lastRound + m_period.load();
            // The clock is read again after each wake because WaitForWake can return before the
            // due time.
            for (int64_t left = due - plat::clock().nowMs(); !Terminated() && left > 0;
                 left = due - plat::clock().nowMs())
                WaitForWake(static_cast<uint32_t>(left));
            if (Terminated())
                break;
        }
        first = false;
        // Idle rounds also stamp this, so a start is picked up within one period.
        lastRound = plat::clock().nowMs();
        TActiveEncoder* active = m_encoder.load();
        if (!active || !m_collecting.load()) {
            plat::clock().sleepMs(IDLE_MS);
            continue;
        }
        try {
            vCollectOnePoint(*active);
        } catch (const std::exception& e) {
            // Storing or showing a point failed (not the read): the round is
            // lost, the thread goes on.
            vLog(std::string("Depth point not stored: ") + e.what());
        }
    }
    if (TActiveEncoder* active = m_encoder.load()) {
        try {
            // The disconnect comes only after the loop, so no round can read from an encoder that
            // has already been closed.
            active->pGetEncoder()->bDisconnect();
        } catch (const std::exception& e) {
            vLog(std::string("Encoder did not disconnect: ") + e.what());
        }
    }
    vLog("Depth Data Collector Finished");
}

void TDataCollector::vShowMessages(const std::vector<std::string>& messages) {
    for (const auto& message : messages)
        m_progress.vShowMessage(message);
}

void TDataCollector::vLog(const std::string& text) {
    // The software log may be absent, and then logging is skipped.
    if (m_log)
        m_log->vLogInfo(text, LOG_SOURCE, 0);
}
