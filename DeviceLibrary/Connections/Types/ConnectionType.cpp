/*
 * Base of the link kinds: takes the software and communication logs from the log manager at
 * construction and writes the connecting kind's name to each log that exists.
 */
#include "DeviceLibrary/Connections/Types/ConnectionType.h"

#include "DeviceLibrary/Logging/LogManager.h"

IConnectionType::IConnectionType()
    : m_pSoftwareLog(TLogManager::pGetInstance()->pGetSoftwareLog()),
      m_pCommsLog(TLogManager::pGetInstance()->pGetCommunicationLog()) {}

void IConnectionType::vLogConnectedBy() {
    const std::string text = "Connected By: " + sGetName();
    if (m_pSoftwareLog)
        m_pSoftwareLog->vLogInfo(text, __FILE__, __LINE__);
    if (m_pCommsLog)
        m_pCommsLog->vLogInfo(text, __FILE__, __LINE__);
}
