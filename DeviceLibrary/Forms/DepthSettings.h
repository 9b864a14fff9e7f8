#pragma once
// The depth tracker's settings window: the operator picks the encoder type
// and its port, connects and disconnects, starts and stops logging,
// calibrates the encoder and enters the depth offsets. Three pages (Setup,
// Calibration, Offsets) without tabs; the buttons move between them.
// Calibration and offsets are saved to the tracker's settings file when
// their page is closed with "Done".
//
// GUI thread only. The window does not own the tracker or the progress
// view; both outlive it. The handlers raise what the tracker and the
// encoders raise (tests call them directly); the window's buttons run them
// under a guard that shows the message in a box.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TDepthTracker;
class TProgressView;

namespace plat::qt {
class QtControlPage;
}

class TDepthSettings : public QDialog {
public:
    static constexpr const char* CAPTION = "DepthSettings";
    static constexpr const char* DEFAULT_UDP_PORT = "7536";
    static constexpr const char* UDP_TYPE = "4G Wireline System";
    static constexpr const char* TEST_TYPE = "TestEncoder";
    /// The result the window closes with after "Done" (the platform's mrOk).
    static constexpr int RESULT_OK = 1;

    TDepthSettings(TDepthTracker& tracker, TProgressView& progress, QWidget* parent = nullptr);
    ~TDepthSettings() override;

    // Pages and handlers.
    /// The Setup page with its buttons enabled by the encoder's state (the
    /// Offsets page alone when the display settings hide the setup).
    void vRefreshSetupPage();
    /// Connects the encoder type chosen on the port chosen (busy cursor),
    /// then tries one read. Raises "Select an Encoder type!" and "Select a
    /// port to connect on!".
    void ConnectButtonClick();
    void vConnectUDP(const std::string& type);
    void vConnectSerial(const std::string& type);
    void DisconnectButtonClick();
    void StartLoggingActionExecute();
    void StopLoggingActionExecute();
    void CalibrateEncoderBtnClick();
    void vShowCalibrationPage(const std::string& measuredDistanceText, const std::string& encoderReadingText);
    void CalInputEditChange();
    /// measured distance / encoder reading formatted "##0.00##"; empty when
    /// a text is empty, not a number (the operator is told which) or the
    /// reading is 0.
    std::string sCalibrationFactorText(const std::string& measuredDistanceText,
                                       const std::string& encoderReadingText);
    /// Calibrates and saves; a refused input is explained and the page stays.
    void CalDoneBtnClick();
    void OffsetsButtonClick();
    void vShowOffsetsPage();
    /// The three offset edits in metres; -1 for a text that is not a number.
    void vReadOffsetEdits(double& stickup, double& tool, double& bha);
    void OffsetsEditExit();
    /// Stores and saves the offsets; a text that is not a number is refused
    /// with a message and the page stays.
    void OffsetsDoneButtonClick();
    void DoneSetupButtonClick();
    /// Lets the active encoder fill the connection page shown (the serial
    /// port list, the UDP port); fills the port list itself when the active
    /// encoder is not a serial one.
    void SerialPageEnter();
    /// Shows the connection page of the type chosen in the types box.
    void EncoderTypeChange();

    // Controls, named as the window's design names them.
    QStackedWidget* DepthSettingsPageControl = nullptr;
    QWidget* EncoderSetupTab = nullptr;
    QWidget* CalibrationTab = nullptr;
    QWidget* OffsetsTab = nullptr;
    QComboBox* EncoderTypesComboBox = nullptr;
    QStackedWidget* ConnectionPageControl = nullptr;
    QWidget* TesterPage = nullptr;
    QWidget* SerialPage = nullptr;
    QWidget* UDPPage = nullptr;
    QComboBox* PortsComboBox = nullptr;
    QLineEdit* UDPEdit = nullptr;
    QPushButton* StartLoggingButton = nullptr;
    QPushButton* StopLoggingButton = nullptr;
    QPushButton* OffsetsButton = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* DisconnectButton = nullptr;
    QPushButton* CalibrateEncoderBtn = nullptr;
    QPushButton* DoneSetupButton = nullptr;
    QLineEdit* MeasuredDistanceEdit = nullptr;
    QLineEdit* EncoderReadingEdit = nullptr;
    QLineEdit* CalibrationValueEdit = nullptr;
    QPushButton* CalDoneBtn = nullptr;
    QLineEdit* StickupEdit = nullptr;
    QLineEdit* MeasurementOffsetEdit = nullptr;
    QLineEdit* BHAEdit = nullptr;
    QLineEdit* TotalOffsetEdit = nullptr;
    QPushButton* OffsetsDoneButton = nullptr;
    QAction* SetupAction = nullptr;
    QAction* StartLoggingAction = nullptr;
    QAction* StopLoggingAction = nullptr;

private:
    void vBuildSetupPage();
    void vBuildCalibrationPage();
    void vBuildOffsetsPage();
    /// Runs a handler for a button: an exception is shown in a box.
    void vGuarded(const std::function<void()>& handler);
    void vMessage(const std::string& text, unsigned flags);
    void vFillPortsFromSystem();
    void vSelectActiveType();
    void vSetUnitLabels();

    TDepthTracker& m_tracker;
    TProgressView& m_progress;
    std::unique_ptr<plat::qt::QtControlPage> m_serialPage;
    std::unique_ptr<plat::qt::QtControlPage> m_udpPage;
    QLabel* m_unitLabels[4] = {};
};
