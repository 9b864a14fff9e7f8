#include "DeviceLibrary/Connections/Types/ModemType.h"

#include "DeviceLibrary/Support/MXLock.h"

TModemType::TModemType(TModemState* modemState) : m_pModemState(modemState) {}

std::unique_ptr<IConnectionType> TModemType::pClone() const {
    return std::make_unique<TModemType>(m_pModemState);
}

uint32_t TModemType::iGetTimeout() {
    TMXLock lock(m_mutex);
    return 20000;
}

uint32_t TModemType::iGetInterByteTimeout() {
    TMXLock lock(m_mutex);
    return 10000;
}

uint8_t TModemType::iGetModemRevision() {
    TMXLock lock(m_mutex);
    return m_revision;
}

void TModemType::vSetModemRevision(uint8_t revision) {
    TMXLock lock(m_mutex);
    m_revision = revision;
}
