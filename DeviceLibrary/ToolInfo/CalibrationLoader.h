#pragma once
// Decides which calibration the tool model processes with when a tool is
// connected (or a survey starts with another tool's calibration in use): the
// tool's calibration files on this computer, or the calibration the tool
// carries, read from the tool or taken from the cached reply when the tool
// still reports the cached checksum. A newer tool calibration is saved as the
// tool's file; a newer file calibration may be uploaded to the tool after
// asking the operator. Made for one load and dropped.
//
// Runs on the thread that talks to the tool; the question is shown on the
// GUI thread while this thread waits.

#include <string>

class ICommunicator;
class TCalItem;
class TQZCalibration;
class TQZTool;

class TCalibrationLoader {
public:
    /// Neither is owned.
    TCalibrationLoader(TQZTool& tool, TQZCalibration& calibration);

    /// True when a calibration was installed as the current one. False while
    /// a survey runs, without a serial number, or when neither the files nor
    /// the tool give a valid calibration (the items' status texts say why).
    /// Link failures pass to the caller, with nothing installed.
    bool bLoad(ICommunicator* comm);
    /// Reads the tool's calibration into the item and, when it decodes, into
    /// the calibration cache.
    bool bReadFromTool(ICommunicator* comm, TCalItem& item);
    /// The item to install. Raises plat::Exception "No Valid Calibration
    /// Found" when neither is valid.
    TCalItem ChooseCalibration(TCalItem& fileItem, TCalItem& toolItem, ICommunicator* comm,
                               const std::string& serial);

    static constexpr const char* UPDATE_CAPTION = "Update tool calibration?";
    static constexpr const char* UPDATE_QUESTION =
        "A more recent calibration was found on this computer. Do you want to update the calibration being "
        "used on the tool to the most recent version? \r\n\r\nThis may take some time.";
    /// Yes and No buttons with the question icon.
    static constexpr unsigned UPDATE_FLAGS = 36;

private:
    TQZTool& m_tool;
    TQZCalibration& m_calibration;
};
