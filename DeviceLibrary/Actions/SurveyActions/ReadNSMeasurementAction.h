#pragma once
// Reads the data of a wireline north-seeking measurement once the tool has
// sent it: the gyro data packet, processed with the tool's calibration into
// a station, the measurement ended, the tool's own processed result where
// the model sends one, the station stored with its depth, the compass and
// the well path brought up to date; then the survey data file is saved and,
// in continuous-measurement mode, the next measurement queued. The tool
// thread queues it (alone) when bytes arrive during a measurement. The read
// itself (bReadMeasurement) also serves the last-gyro-data request. Runs on
// the tool thread.

#include <cstdint>

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;
class TCollectedData;
class TDepthTracker;
class TGyroDataPacket;
class TNSProcessedDataPacket;
class TNSStation;
class TQZToolThread;
class TTestingSettings;

class TReadNSMeasurementAction : public IQZToolCommAction {
public:
    /// None is owned; all outlive the action.
    TReadNSMeasurementAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                             TQZToolThread& toolThread, IToolServices& controller, TQZTool* tool);
    TReadNSMeasurementAction(const TReadNSMeasurementAction& other);
    ~TReadNSMeasurementAction() override;

    void vExecute() override;
    /// Only while a measurement runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// Reads, processes and stores one measurement; true when its station
    /// was processed. False when no gyro packet was read (the station is
    /// then not stored) or the tool reported fatal flags (the station keeps
    /// only its time, and the tool and the program's state are reset).
    static bool bReadMeasurement(ICommunicator* comm, IToolServices& controller, TLogFile* log);

    // The steps of bReadMeasurement.
    static bool bReadGyroPacket(ICommunicator* comm, TGyroDataPacket& packet, IToolServices& controller,
                                TLogFile* log);
    static bool bProcessGyroData(ICommunicator* comm, const TGyroDataPacket& packet, TNSStation& station,
                                 IToolServices& controller, TLogFile* log);
    static void vEndMeasurement(TQZTool& tool, TLogFile* log, TProgressView& view, int32_t packetNumber);
    static bool bReadProcessedResult(ICommunicator* comm, TNSProcessedDataPacket& packet,
                                     IToolServices& controller);
    /// Stores the time and depth, then the station; its number.
    static int32_t vAddStation(TCollectedData& data, const TNSStation& station, TDepthTracker& tracker);
    static void vAddStationWithReference(TCollectedData& data, const TNSStation& station,
                                         TDepthTracker& tracker, const TNSProcessedDataPacket& processed);
    static void vUpdateCompass(const TNSStation& station, TCollectedData& data);
    static void vUpdateWellPath(TCollectedData& data, int32_t timestamp, TTestingSettings& testing);
    /// Clears the busy and activity marks, refreshes the views, queues the
    /// next start in continuous mode, and beeps.
    static void vFinishMeasurement(TQZTool& tool, TQZToolThread& toolThread, bool continuous, TLogFile* log);

private:
    IToolServices& m_controller;
    TQZToolThread& m_toolThread;
};
