/*
 * Unknown link: the same 20 s and 10 s time-outs as the modem kind, read under the shared mutex,
 * and no receive-error handling.
 */
#include "DeviceLibrary/Connections/Types/UnknownType.h"

#include "DeviceLibrary/Support/MXLock.h"

std::unique_ptr<IConnectionType> TUnknownType::pClone() const {
    return std::make_unique<TUnknownType>();
}

uint32_t TUnknownType::iGetTimeout() {
    return locked(m_mutex, [&] { return 20000; });
}

uint32_t TUnknownType::iGetInterByteTimeout() {
    return locked(m_mutex, [&] { return 10000; });
}

void TUnknownType::vHandleRxError() {}
