/*
 * Direct link: returns 10 s read-unit and 5 s inter-byte time-outs under the shared mutex; its
 * receive-error hook changes no state and only writes log lines.
 */
#include "DeviceLibrary/Connections/Types/DirectType.h"

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"

std::unique_ptr<IConnectionType> TDirectType::pClone() const {
    return std::make_unique<TDirectType>();
}

uint32_t TDirectType::iGetTimeout() {
    return locked(m_mutex, [&] { return 10000; });
}

uint32_t TDirectType::iGetInterByteTimeout() {
    return locked(m_mutex, [&] { return 5000; });
}

// Each line is skipped when the log manager gave no such log, so a missing log never stops the
// hook.
void TDirectType::vHandleRxError() {
    if (m_pCommsLog)
        m_pCommsLog->vLogError("Handling Rx Error", __FILE__, __LINE__);
    if (m_pSoftwareLog)
        m_pSoftwareLog->vLogInfo("Communication Reestablished", __FILE__, __LINE__);
    if (m_pCommsLog)
        m_pCommsLog->vLogInfo("Rx Error Handled. Continuing Communication.", __FILE__, __LINE__);
}
