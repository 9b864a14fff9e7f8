/*
 * Builds the manual rig control window and passes its button clicks to a rig presenter of its own.
 * The window owns a progress view that writes into its list box and a presenter that reports
 * through that view and writes readings into the three position edits. The constructor builds the
 * controls, then the view, then the presenter, which it points at the address in the link and
 * connects. Every click runs the presenter call under a TSaveCursor and then vRefresh; a Move
 * button first parses its edit as a number.
 */
#include "Application/Forms/ManualCalRig.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Application/CalRig/CalRigPresenter.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Text.h"

namespace {

// Indexed by column: 0 azimuth, 1 dip, 2 tool face. The prefix builds object names, so column 0
// with "PositionEdit" gives "AzPositionEdit".
const char* const kColumnCaptions[3] = {"Azimuth (V-axis)", "Dip (H-axis)", "Tool Face (Z-axis)"};
const char* const kColumnPrefixes[3] = {"Az", "Dip", "TF"};

QLineEdit* makeEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

/// A group of three captioned columns; returns its grid with the captions in row 0.
QGridLayout* makeColumns(QVBoxLayout* layout, QWidget* parent, const char* title) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    for (int c = 0; c < 3; ++c) {
        auto* caption = new QLabel(kColumnCaptions[c], group);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, c);
        grid->setColumnStretch(c, 1);
    }
    layout->addWidget(group);
    return grid;
}

} // namespace

TManualCalRig::TManualCalRig(QWidget* owner, const TManualCalRigLink& link) : QDialog(owner) {
    // The controls must exist first: the progress view wraps ProgressListBox, and the presenter
    // takes the position edits.
    vBuildControls();
    m_progressView = std::make_unique<TProgressView>();
    m_progressView->vAddListBox(objectName().toStdString(),
                                std::make_shared<plat::qt::QtListBox>(ProgressListBox));
    m_presenter = std::make_unique<TCalRigPresenter>(*m_progressView, nullptr, link.logFolder);
    m_presenter->vSetTimings(link.timings);
    m_presenter->vSetPositionEdits(AzPositionEdit, DipPositionEdit, TFPositionEdit);
    // This window's client never reads "Kolvexer.ini": it keeps the address given here.
    m_presenter->vSetAddress(link.host, plat::intToStr(link.port));
    // The connect result is not checked; a failed connection still leaves the window open.
    m_presenter->bConnect();
}

TManualCalRig::~TManualCalRig() {
    m_presenter.reset();
    m_progressView.reset();
}

void TManualCalRig::vBuildControls() {
    setObjectName("ManualCalRig");
    setWindowTitle("Manual Control");
    auto* layout = new QVBoxLayout(this);

    QGridLayout* position = makeColumns(layout, this, "Current Position");
    // Pointers to the member fields let one loop create and store the widgets of all three
    // columns.
    QLineEdit** positionEdits[3] = {&AzPositionEdit, &DipPositionEdit, &TFPositionEdit};
    QPushButton** positionButtons[3] = {&AzPositionBtn, &DipPositionBtn, &TFPositionBtn};
    for (int c = 0; c < 3; ++c) {
        const QString prefix = kColumnPrefixes[c];
        // The group box behind the grid is the parent of each new widget in it.
        QWidget* group = position->parentWidget();
        *positionEdits[c] = makeEdit(group, prefix + "PositionEdit");
        (*positionEdits[c])->setReadOnly(true);
        *positionButtons[c] = makeButton(group, prefix + "PositionBtn", "Update");
        position->addWidget(*positionEdits[c], 1, c);
        position->addWidget(*positionButtons[c], 2, c);
    }

    // Spinning the axes is laid out but has no behaviour.
    QGridLayout* spin = makeColumns(layout, this, "Spin");
    for (int c = 0; c < 3; ++c) {
        const QString prefix = kColumnPrefixes[c];
        QWidget* group = spin->parentWidget();
        spin->addWidget(makeEdit(group, prefix + "SpinEdit"), 1, c);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(makeButton(group, prefix + "SpinStartBtn", "Start"));
        buttons->addWidget(makeButton(group, prefix + "SpinStopBtn", "Stop"));
        spin->addLayout(buttons, 2, c);
    }

    QGridLayout* move = makeColumns(layout, this, "Move To Angle");
    QLineEdit** moveEdits[3] = {&AzMoveEdit, &DipMoveEdit, &TFMoveEdit};
    QPushButton** moveButtons[3] = {&AzMoveButton, &DipMoveButton, &TFMoveButton};
    for (int c = 0; c < 3; ++c) {
        const QString prefix = kColumnPrefixes[c];
        QWidget* group = move->parentWidget();
        *moveEdits[c] = makeEdit(group, prefix + "MoveEdit");
        *moveButtons[c] = makeButton(group, prefix + "MoveButton", "Move");
        move->addWidget(*moveEdits[c], 1, c);
        move->addWidget(*moveButtons[c], 2, c);
    }

    ProgressListBox = new QListWidget(this);
    ProgressListBox->setObjectName("ProgressListBox");
    // Stretch factor 1 gives the progress list all extra height when the window grows.
    layout->addWidget(ProgressListBox, 1);

    connect(AzPositionBtn, &QPushButton::clicked, this, [this] { AzPositionBtnClick(); });
    connect(DipPositionBtn, &QPushButton::clicked, this, [this] { DipPositionBtnClick(); });
    connect(TFPositionBtn, &QPushButton::clicked, this, [this] { TFPositionBtnClick(); });
    connect(AzMoveButton, &QPushButton::clicked, this, [this] { AzMoveButtonClick(); });
    connect(DipMoveButton, &QPushButton::clicked, this, [this] { DipMoveButtonClick(); });
    connect(TFMoveButton, &QPushButton::clicked, this, [this] { TFMoveButtonClick(); });
    resize(520, 420);
}

void TManualCalRig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TManualCalRig::FormShow() {
    TSaveCursor cursor;
    // Refreshes when the window is explicitly shown, not when the window system restores it.
    m_presenter->vRefresh();
}

void TManualCalRig::AzPositionBtnClick() {
    TSaveCursor cursor;
    // The update's result is not checked; vRefresh runs whether it succeeded or not.
    m_presenter->bUpdateAzimuth();
    m_presenter->vRefresh();
}

void TManualCalRig::DipPositionBtnClick() {
    TSaveCursor cursor;
    m_presenter->bUpdateDip();
    m_presenter->vRefresh();
}

void TManualCalRig::TFPositionBtnClick() {
    TSaveCursor cursor;
    m_presenter->bUpdateToolFace();
    m_presenter->vRefresh();
}

void TManualCalRig::AzMoveButtonClick() {
    TSaveCursor cursor;
    // The text is parsed before the presenter is called, so a parse failure leaves the rig
    // untouched.
    const double target = plat::strToFloat(AzMoveEdit->text().toStdString());
    m_presenter->bSetAzimuth(target);
    m_presenter->vRefresh();
}

void TManualCalRig::DipMoveButtonClick() {
    TSaveCursor cursor;
    const double target = plat::strToFloat(DipMoveEdit->text().toStdString());
    m_presenter->bSetDip(target);
    m_presenter->vRefresh();
}

void TManualCalRig::TFMoveButtonClick() {
    TSaveCursor cursor;
    const double target = plat::strToFloat(TFMoveEdit->text().toStdString());
    m_presenter->bSetToolFace(target);
    m_presenter->vRefresh();
}
