#pragma once
// Sends the effective measurement settings to the tool, reads back the
// survey parameters the tool then holds, records them as the tool's
// parameters and tells whether they are the ones wanted. Runs on the thread
// that holds the link.

#include "DeviceLibrary/Packets/SurveyParamsPacket.h"

class TSettingsManager;

class TSettingsUpdater : public TSurveyParamsPacket {
public:
    /// Filter code, bin counts, data acceptance and flip count (the first
    /// refusal ends with false), the two debug flags (results not tested;
    /// recorded as last sent), then the read-back. False when no good packet
    /// comes back (the tool's parameters are then left as they were; a
    /// silent tool raises the link's error); otherwise whether the tool now
    /// runs with the effective settings.
    bool bUpdate(ICommunicator* comm, TSettingsManager& settings);
    /// Records the values of the packet read last as the tool's parameters
    /// (an unknown filter code stays unknown, so they do not count as
    /// current). False without a packet and for a filter code the settings
    /// do not know.
    bool bApplyToolValues(TSettingsManager& settings);
};
