#pragma once
// The "Set Orientation" window: shown during a check run when no rig is
// connected, it asks the operator to set the tool by hand to a direction's
// azimuth, inclination (or dip) and tool face, and shows the tool's current
// inclination and gravity tool face as the accelerometer updates bring them
// in, with the time since the window was made. While it is shown it beeps
// every half second and asks the tool for an accelerometer update.
// "Done Moving Tool" closes it with RESULT_DONE, "Cancel" (or closing it)
// with another result.
//
// GUI thread only. The controller and the rig command are not owned and
// outlive the window.

#include <QDialog>
#include <cstdint>
#include <string>

class IGyroToolPresenter;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTimer;
class TCalRigCommand;

class TSetOrientation : public QDialog {
public:
    /// The results the window closes with (the platform's mrOk, mrCancel).
    static constexpr int RESULT_DONE = 1;
    static constexpr int RESULT_CANCEL = 2;
    static constexpr int BEEP_INTERVAL_MS = 500;
    /// The beep of each tick.
    static constexpr uint32_t BEEP_HZ = 440;
    static constexpr uint32_t BEEP_MS = 100;

    TSetOrientation(QWidget* owner, IGyroToolPresenter& controller, TCalRigCommand& command);
    ~TSetOrientation() override;

    void FormShow();
    void BeepTimerTimer();
    void vSetTitle(const std::string& title);

    QLabel* OrientationTitle = nullptr;
    QLabel* InfoLabel = nullptr;
    QLabel* AzLabel = nullptr;
    QLineEdit* AzEdit = nullptr;
    QLabel* DipLabel = nullptr;
    QLineEdit* DipEdit = nullptr;
    QLabel* TFLabel = nullptr;
    QLineEdit* TFEdit = nullptr;
    QLabel* CurrentOrientationLabel = nullptr;
    QLabel* CurrentDipLabel = nullptr;
    QLineEdit* CurrentDipEdit = nullptr;
    QLabel* CurrentTFLabel = nullptr;
    QLineEdit* CurrentTFEdit = nullptr;
    QLabel* TimerLabel = nullptr;
    QLineEdit* TimerEdit = nullptr;
    QPushButton* DoneButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer* BeepTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void vBuildControls();
    void vShowCurrentValues();
    void vShowElapsed();

    IGyroToolPresenter& m_controller;
    TCalRigCommand& m_command;
    int64_t m_startUnix;
};
