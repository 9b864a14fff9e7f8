#pragma once
// Reads the tool's system information (voltages, current, temperature) and
// stores it in the tool record. Runs on the thread that holds the link.

#include "DeviceLibrary/Packets/SystemInfoPacket.h"

class TQZToolInfo;

class TQZSystemUpdate : public TSystemInfoPacket {
public:
    /// Up to `tries` reads of the packet; when one arrives, the four values
    /// go to the tool record and the result is true. False with nothing
    /// stored otherwise; link errors (a silent tool) pass on, nothing stored.
    bool bUpdate(ICommunicator* comm, TQZToolInfo& tool, int tries);
};
