/*
 * Disconnected link: returns 2 ms and 1 ms time-outs under the shared mutex; a clone is a new
 * object, and a receive error does nothing.
 */
#include "DeviceLibrary/Connections/Types/DisconnectedType.h"

#include "DeviceLibrary/Support/MXLock.h"

std::unique_ptr<IConnectionType> TDisconnectedType::pClone() const {
    return std::make_unique<TDisconnectedType>();
}

uint32_t TDisconnectedType::iGetTimeout() {
    return locked(m_mutex, [&] { return 2; });
}

uint32_t TDisconnectedType::iGetInterByteTimeout() {
    return locked(m_mutex, [&] { return 1; });
}

void TDisconnectedType::vHandleRxError() {}
