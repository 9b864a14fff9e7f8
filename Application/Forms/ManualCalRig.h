#pragma once
// The manual rig control window: reads each axis of the rig and moves each
// axis to a typed angle, through a rig presenter and progress view of its
// own. It connects to the rig when it is built and closes the link when it
// is destroyed. GUI thread only; a move keeps the window busy until the
// rig has answered.

#include <QDialog>
#include <memory>
#include <string>

#include "Application/CalRig/CalRigCommunicator.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;
class TCalRigPresenter;
class TProgressView;

/// Where the window's client connects; the program uses the defaults, tests
/// point it at a simulated rig.
struct TManualCalRigLink {
    std::string host = TCalRigCommunicator::DEFAULT_HOST;
    int32_t port = TCalRigCommunicator::DEFAULT_PORT;
    TCalRigTimings timings;
    /// Folder of the rig log's "Logs" subfolder (empty: the client's default).
    std::string logFolder;
};

class TManualCalRig : public QDialog {
public:
    explicit TManualCalRig(QWidget* owner = nullptr, const TManualCalRigLink& link = {});
    ~TManualCalRig() override;

    TCalRigPresenter& presenter() { return *m_presenter; }

    void FormShow();
    void AzPositionBtnClick();
    void DipPositionBtnClick();
    void TFPositionBtnClick();
    /// Raise plat::EConvertError when the edit holds no number (nothing is sent).
    void AzMoveButtonClick();
    void DipMoveButtonClick();
    void TFMoveButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void vBuildControls();

    QLineEdit* AzPositionEdit = nullptr;
    QLineEdit* DipPositionEdit = nullptr;
    QLineEdit* TFPositionEdit = nullptr;
    QPushButton* AzPositionBtn = nullptr;
    QPushButton* DipPositionBtn = nullptr;
    QPushButton* TFPositionBtn = nullptr;
    QLineEdit* AzMoveEdit = nullptr;
    QLineEdit* DipMoveEdit = nullptr;
    QLineEdit* TFMoveEdit = nullptr;
    QPushButton* AzMoveButton = nullptr;
    QPushButton* DipMoveButton = nullptr;
    QPushButton* TFMoveButton = nullptr;
    QListWidget* ProgressListBox = nullptr;

    // Freed in reverse order: the presenter (closing its link) before the
    // progress view it reports through; the widgets after both.
    std::unique_ptr<TProgressView> m_progressView;
    std::unique_ptr<TCalRigPresenter> m_presenter;
};
