/*
 * Pushes the measurement settings to the tool as a fixed series of survey commands, then reads the
 * parameters packet back through the base class. bUpdate stops at the first refused value. The two
 * debug flags are sent without checking and stored in the settings' atomics. bGetPacket then reads
 * the packet, bApplyToolValues records the tool's values, and the settings manager judges whether
 * they match the effective settings.
 */
#include "DeviceLibrary/QZCommunicators/SettingsUpdater.h"

#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Models/SurveySettingsModel.h"
#include "DeviceLibrary/Public/QZSurveyCommand.h"
#include "DeviceLibrary/Support/MXLock.h"

bool TSettingsUpdater::bUpdate(ICommunicator* comm, TSettingsManager& settings) {
    if (!bSendSurveySValue(comm, settings.sGetFilterCode()))
        return false;
    if (!bSendSurveyValues(comm, settings.iGetBin0(), settings.iGetBin1(), settings.iGetBin2(),
                           settings.iGetBin6()))
        return false;
    const TTestingSettings& testing = *settings.TestingSettings;
    int32_t dataAcceptance = 0;
    bool gyroDebug = false;
    {
        // Both values are copied under the testing mutex, so the lock is not held during link
        // traffic.
        TMXLock lock(testing.GetMutex());
        dataAcceptance = testing.DataAcceptance;
        gyroDebug = testing.GyroDebugData;
    }
    if (!bSendSurveyLValue(comm, dataAcceptance))
        return false;
    if (!bSendSurveyCValue(comm, settings.iGetFlipCount()))
        return false;
    bSendSurveyDPFlag(comm, gyroDebug);
    settings.ToolGyroDebugData.store(gyroDebug);
    const bool motionDebug = testing.bMotionDetectionDebug();
    bSendSurveyDXFlag(comm, motionDebug);
    settings.ToolMotionDetectionDebug.store(motionDebug);
    if (!bGetPacket(comm))
        return false;
    // The filter check of bApplyToolValues is not used here; bToolParametersCurrent decides the
    // result.
    bApplyToolValues(settings);
    return settings.bToolParametersCurrent();
}

bool TSettingsUpdater::bApplyToolValues(TSettingsManager& settings) {
    const TSurveySettingsModel* model = pGetModel();
    if (!model)
        return false;
    uint16_t bin0 = 0, bin1 = 0, bin2 = 0, bin6 = 0, filterCode = 0;
    int16_t flipCount = 0;
    model->vGetMeasurementValues(bin0, bin1, bin2, bin6, filterCode, flipCount);
    // The flip count is cast to unsigned, so -1 from the packet is recorded as 65535.
    settings.vSetToolParameters(bin0, bin1, bin2, bin6, filterCode, static_cast<uint16_t>(flipCount));
    return TMeasurementSettings::iFilterFromToolCode(filterCode) != TMeasurementSettings::UNKNOWN_FILTER;
}
