/*
 * Picks each lamp's colour and label from the link tracker's timings: a read outcome or a send
 * shows its flash colour until FLASH_MS has passed, then grey.
 */
#include "DeviceLibrary/Connections/CommLamps.h"

#include "DeviceLibrary/Connections/ConnectionPainter.h"
#include "DeviceLibrary/Connections/ConnectionTracker.h"

TCommLamps::TLook TCommLamps::readLamp(TConnectionTracker& tracker) {
    if (tracker.bIsReadPending())
        return {TConnectionPainter::LIGHT_YELLOW, tracker.sGetSecondsLeft()};
    // A pending read is handled before this check, so a late read stays yellow however long it
    // waits.
    if (tracker.iGetMsSinceCompletion() > FLASH_MS)
        return {TConnectionPainter::GREY, ""};
    return {tracker.bCompletedInTime() ? TConnectionPainter::GREEN : TConnectionPainter::RED, ""};
}

uint32_t TCommLamps::activityLamp(TConnectionTracker& tracker) {
    return tracker.iGetMsSinceActivity() > FLASH_MS ? TConnectionPainter::GREY : TConnectionPainter::GREEN;
}
