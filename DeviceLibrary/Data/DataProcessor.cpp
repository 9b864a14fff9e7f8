/*
 * Checks that a calibration and a latitude exist, then reads the latitude and the optional
 * expected azimuth from the survey settings. It runs the solution on a fresh processor over the
 * current calibration record and copies the angles, temperature, fit and vectors into a new
 * station. A failed solution gives a zeroed station that is marked as failed.
 */
#include "DeviceLibrary/Data/DataProcessor.h"

#include "DeviceLibrary/Data/QZDataProcessor.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "Platform/Exceptions.h"

TDataProcessor::TDataProcessor(TSettingsManager& settings, TQZCalibration& calibration)
    : m_pSoftwareLog(TLogManager::pGetInstance()->pGetSoftwareLog()), m_settings(settings),
      m_calibration(calibration) {}

// Both conditions must hold: the settings flag without a starting azimuth still gives false.
bool TDataProcessor::bGetPreferredAzimuth(double& azimuth) const {
    if (!m_settings.bUsePreferredAzimuth() || !m_settings.SurveySettings->bIsStartingAzimuthSet())
        return false;
    azimuth = m_settings.SurveySettings->dGetStartingAzimuth();
    return true;
}

TNSStation TDataProcessor::ProcessGyroData(const TGyroDataModel& model) {
    // Calibration is checked before latitude, so a run that lacks both reports the missing
    // calibration.
    if (!m_calibration.GetCurrent().bIsValid()) {
        m_pSoftwareLog->vLogError("No Caibration Found", __FILE__, __LINE__);
        throw plat::EFileNotFoundException("No Calibration Found For Processing!");
    }
    // The solution would run with the unset marker as a latitude and give a
    // wrong azimuth that looks like a good one.
    if (!m_settings.SurveySettings->bIsLatitudeSet()) {
        m_pSoftwareLog->vLogError("No Latitude Set", __FILE__, __LINE__);
        throw plat::EArgumentException("No Latitude Set For Processing! Set the survey latitude.");
    }
    // Stays 0 when no preferred azimuth applies and is then passed with useExpectedAzimuth false.
    double expectedAzimuth = 0;
    const bool useExpectedAzimuth = bGetPreferredAzimuth(expectedAzimuth);
    const double latitude = m_settings.SurveySettings->dGetLatitude();

    TResultType result;
    TNSStation station(model);
    // A new processor for each measurement makes this calibration record the current one before
    // the run.
    TQZDataProcessor processor(m_calibration.pGetCalRecord());
    if (processor.bProcessGyroData(model, result, latitude, useExpectedAzimuth, expectedAzimuth)) {
        station.vSetAccelAngles(result.dGetInclination(), result.dGetGravityToolFace());
        station.vSetGyroAngles(result.dGetAzimuth(), result.dGetGyroToolFace());
        station.vSetTemperatureAndFit(result.dGetTemperature(), result.dGetResultFit());
        // The station is passed where a quality-control record is expected, so its raw
        // accelerometer vector gets the solution's gravity unit vector; the earth-rate vector
        // becomes its raw gyro vector next.
        result.vGetGravityVector(station);
        double earthRate[3];
        result.vGetEarthRateVector(earthRate);
        station.vSetRawGyro(earthRate);
    } else {
        m_pSoftwareLog->vLogError("Error Processing Data", __FILE__, __LINE__);
        // These fields are set after the station is built from the model, so they hold zeros
        // whatever the model gave.
        const double zero[3] = {0, 0, 0};
        station.vSetAccelAngles(0, 0);
        station.vSetGyroAngles(0, 0);
        station.vSetTemperatureAndFit(0, 0);
        station.vSetRawAccel(zero);
        station.vSetRawGyro(zero);
        // Kept in the survey, but never taken for a good shot.
        station.vSetProcessingFailed();
    }
    return station;
}
