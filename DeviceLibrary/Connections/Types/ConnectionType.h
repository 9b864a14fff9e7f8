#pragma once
// The kinds of link to the tool (direct, through the wireline modems,
// unknown, disconnected): small state objects answering their time-outs,
// their name and their kind.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Mutex.h"

class TLogFile;

class IConnectionType {
public:
    IConnectionType();
    virtual ~IConnectionType() = default;
    IConnectionType(const IConnectionType&) = delete;
    IConnectionType& operator=(const IConnectionType&) = delete;

    virtual std::unique_ptr<IConnectionType> pClone() const = 0;
    /// Long time-out of one read unit, ms.
    virtual uint32_t iGetTimeout() = 0;
    virtual uint32_t iGetInterByteTimeout() = 0;
    /// Hook run after a receive error.
    virtual void vHandleRxError() = 0;
    virtual bool bIsDirect() const = 0;
    virtual bool bIsModem() const = 0;
    virtual bool bIsUnknown() const = 0;
    virtual uint8_t iGetModemRevision() = 0;
    virtual std::string sGetName() const = 0;

    /// "Connected By: " + name to the software and communication logs.
    void vLogConnectedBy();

protected:
    TMutex m_mutex;           ///< guards the time-outs and the revision
    TLogFile* m_pSoftwareLog; ///< not owned
    TLogFile* m_pCommsLog;    ///< not owned
};
