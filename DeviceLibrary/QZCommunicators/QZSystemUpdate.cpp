/*
 * Fetches the system-info packet and, only when it arrives, stores its voltages, current and
 * temperature in the tool record.
 */
#include "DeviceLibrary/QZCommunicators/QZSystemUpdate.h"

#include "DeviceLibrary/ToolState/QZToolInfo.h"

bool TQZSystemUpdate::bUpdate(ICommunicator* comm, TQZToolInfo& tool, int tries) {
    if (!bGetPacket(comm, tries))
        return false;
    tool.vSetSystemInfo(dGetExternalVoltage(), dGetBatteryVoltage(), dGetCurrent(), dGetTemperature());
    return true;
}
