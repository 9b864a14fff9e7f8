/*
 * Modem link: returns 20 s and 10 s time-outs and reads and writes the revision under the shared
 * mutex.
 */
#include "DeviceLibrary/Connections/Types/ModemType.h"

#include "DeviceLibrary/Support/MXLock.h"

TModemType::TModemType(TModemState* modemState) : m_pModemState(modemState) {}

// The clone shares the modem state but starts at DEFAULT_REVISION, because the revision is not
// copied.
std::unique_ptr<IConnectionType> TModemType::pClone() const {
    return std::make_unique<TModemType>(m_pModemState);
}

uint32_t TModemType::iGetTimeout() {
    return locked(m_mutex, [&] { return 20000; });
}

uint32_t TModemType::iGetInterByteTimeout() {
    return locked(m_mutex, [&] { return 10000; });
}

uint8_t TModemType::iGetModemRevision() {
    return locked(m_mutex, [&] { return m_revision; });
}

void TModemType::vSetModemRevision(uint8_t revision) {
    locked(m_mutex, [&] { m_revision = revision; });
}
