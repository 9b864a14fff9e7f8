#pragma once
// Turns one gyro data packet of the tool into a north-seeking station with
// the tool's current calibration, the survey latitude and, where the
// settings ask for it, the starting azimuth as the expected azimuth.
//
// Runs on the tool thread, one measurement at a time; the settings values
// are read under the survey settings' own mutex.

class TGyroDataModel;
class TLogFile;
class TNSStation;
class TQZCalibration;
class TSettingsManager;

class TDataProcessor {
public:
    /// Neither is owned; the software log is taken from the log manager.
    TDataProcessor(TSettingsManager& settings, TQZCalibration& calibration);

    /// The station of the measurement. Raises plat::EFileNotFoundException
    /// without a valid calibration and plat::EArgumentException while the
    /// survey latitude is not set; exceptions of the processing pass too. A
    /// measurement the north-seeking solution cannot solve gives a station
    /// with zero angles and vectors that is marked as not valid data.
    TNSStation ProcessGyroData(const TGyroDataModel& model);
    /// The starting azimuth (radians) when the settings ask for a preferred
    /// azimuth and one is set; otherwise false and azimuth untouched.
    bool bGetPreferredAzimuth(double& azimuth) const;

private:
    TLogFile* m_pSoftwareLog; ///< not owned
    TSettingsManager& m_settings;
    TQZCalibration& m_calibration;
};
