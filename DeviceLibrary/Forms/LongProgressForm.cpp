/*
 * A modal dialog that renders a TLongProgress model. The model is attached as the view in the
 * constructor and detached in the destructor. In between, the model drives the window through the
 * v-methods: history lines, step and countdown text, bar style, the finished buttons and closing.
 * Button clicks, countdown timer ticks, the first show and a close request go back to the model.
 * Each history line carries its kind in KIND_ROLE, and the delegate turns that kind into a
 * coloured strip.
 */
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "Platform/Qt/QtText.h"

#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "DeviceLibrary/Forms/FormColours.h"
#include "DeviceLibrary/Kernel/LongProgress.h"

namespace {

using plat::qt::qs;

// Fonts are set in pixels, so text sizes stay in step with the fixed panel, bar and button heights
// below.
constexpr int WINDOW_FONT_PX = 11;
constexpr int COUNTDOWN_FONT_PX = 16;
constexpr int COUNTDOWN_PANEL_HEIGHT = 41;
constexpr int COUNTDOWN_EDIT_WIDTH = 39;
constexpr int BAR_HEIGHT = 40;
constexpr int BUTTON_HEIGHT = 40;
constexpr int MARK_WIDTH = 15;
constexpr int TEXT_LEFT = 20;

/// A history line: the list's background, a strip in the colour of the
/// line's kind at the left edge, the text after it at the item's top.
class HistoryLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base paint is not called, so no selection or focus drawing appears. A kind whose colour
    // is COLOUR_NONE gets no strip, but its text still starts at TEXT_LEFT (20 px), which is 5 px
    // right of the 15 px strip.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* list = option.widget;
        // option.widget may be null; the option's own palette is used then.
        const QPalette palette = list ? list->palette() : option.palette;
        const QRect rect = option.rect;
        painter->save();
        painter->fillRect(rect, palette.color(QPalette::Base));
        const uint32_t colour = TLongProgress::iKindColour(
            static_cast<int16_t>(index.data(TLongProgressForm::KIND_ROLE).toInt()));
        if (colour != TLongProgress::COLOUR_NONE)
            painter->fillRect(QRect(rect.left(), rect.top(), MARK_WIDTH, rect.height()),
                              forms::toQColor(colour));
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(QRect(rect.left() + TEXT_LEFT, rect.top(), rect.width() - TEXT_LEFT, rect.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    /// Fixed-height rows: one line of the list's font and a small margin.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        // The height is one font line plus 2 px whatever the text is. For example, a 13 px font
        // line gives 15 px rows, which matches setUniformItemSizes.
        return QSize(hint.width(), option.fontMetrics.height() + 2);
    }
};

// Copies the colour of role into Window and turns on auto-fill, so the widget paints that colour
// behind its contents.
void fillBackground(QWidget* w, QPalette::ColorRole role) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, p.color(role));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// The font is set before the controls are built so they inherit the 11 px size. The model is
// attached last, so any view call it makes finds the controls already built.
TLongProgressForm::TLongProgressForm(TLongProgress& model, QWidget* owner) : QDialog(owner), m_model(model) {
    setObjectName("LongProgress");
    setWindowTitle("Long Progress");
    QFont font = this->font();
    font.setPixelSize(WINDOW_FONT_PX);
    setFont(font);
    vBuildControls();
    resize(454, 408);
    m_model.vAttachView(this);
}

// The timer is stopped first so no tick reaches the model; the model is then detached so it no
// longer calls this window.
TLongProgressForm::~TLongProgressForm() {
    CountdownTimer->stop();
    m_model.vAttachView(nullptr);
}

void TLongProgressForm::vBuildControls() {
    auto* layout = new QVBoxLayout(this);
    // The window keeps the size it was given: showing and hiding the buttons
    // does not change its minimum size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ProgressListBox = new QListWidget(this);
    ProgressListBox->setObjectName("ProgressListBox");
    ProgressListBox->setUniformItemSizes(true);
    ProgressListBox->setSelectionMode(QAbstractItemView::NoSelection);
    ProgressListBox->setItemDelegate(new HistoryLineDelegate(ProgressListBox));
    {
        // The list's Base colour becomes the Button colour; the delegate fills each row with Base,
        // so rows take that colour.
        QPalette p = ProgressListBox->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        ProgressListBox->setPalette(p);
    }
    layout->addWidget(ProgressListBox, 1);

    CountdownPanel = new QFrame(this);
    CountdownPanel->setObjectName("CountdownPanel");
    CountdownPanel->setFixedHeight(COUNTDOWN_PANEL_HEIGHT);
    QFont panelFont = CountdownPanel->font();
    // The 16 px font is inherited by the countdown number and the step label.
    panelFont.setPixelSize(COUNTDOWN_FONT_PX);
    CountdownPanel->setFont(panelFont);
    auto* panelLayout = new QHBoxLayout(CountdownPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    CountdownEdit = new QLabel(CountdownPanel);
    CountdownEdit->setObjectName("CountdownEdit");
    CountdownEdit->setFixedWidth(COUNTDOWN_EDIT_WIDTH);
    CountdownEdit->setAlignment(Qt::AlignCenter);
    fillBackground(CountdownEdit, QPalette::Base);
    CountdownLabel = new QLabel(CountdownPanel);
    CountdownLabel->setObjectName("CountdownLabel");
    CountdownLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fillBackground(CountdownLabel, QPalette::Base);
    panelLayout->addWidget(CountdownEdit);
    panelLayout->addWidget(CountdownLabel, 1);
    layout->addWidget(CountdownPanel);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedHeight(BAR_HEIGHT);
    ProgressBar->setTextVisible(false);
    // A range of 0 to 0 shows Qt's busy indicator until vShowBar picks another style.
    ProgressBar->setRange(0, 0);
    layout->addWidget(ProgressBar);

    CancelBtn = new QPushButton("Stop Connecting", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setFixedHeight(BUTTON_HEIGHT);
    // With autoDefault off, Enter in the dialog does not press this button.
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { m_model.CancelBtnClick(); });
    layout->addWidget(CancelBtn);

    BtnGridPanel = new QWidget(this);
    BtnGridPanel->setObjectName("BtnGridPanel");
    auto* grid = new QGridLayout(BtnGridPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto makeButton = [&](const char* name, const char* caption, int column) {
        auto* button = new QPushButton(caption, BtnGridPanel);
        button->setObjectName(name);
        button->setFixedHeight(BUTTON_HEIGHT);
        button->setAutoDefault(false);
        grid->addWidget(button, 0, column);
        grid->setColumnStretch(column, 1);
        return button;
    };
    CopyBtn = makeButton("CopyBtn", "Copy to Clipboard", 0);
    RestartBtn = makeButton("RestartBtn", "Restart", 1);
    DoneBtn = makeButton("DoneBtn", "Done", 2);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { m_model.CopyBtnClick(); });
    connect(RestartBtn, &QPushButton::clicked, this, [this] { m_model.RestartBtnClick(); });
    connect(DoneBtn, &QPushButton::clicked, this, [this] { m_model.DoneBtnClick(); });
    // The grid stays hidden until vShowFinished(true) swaps it in for CancelBtn.
    BtnGridPanel->hide();
    layout->addWidget(BtnGridPanel);

    CountdownTimer = new QTimer(this);
    CountdownTimer->setObjectName("CountdownTimer");
    // The timer is only configured here; vRunCountdownTimer starts and stops it.
    CountdownTimer->setInterval(COUNTDOWN_POLL_MS);
    connect(CountdownTimer, &QTimer::timeout, this, [this] { m_model.CountdownTimerTimer(); });
}

int TLongProgressForm::iShowModal() {
    return exec();
}

void TLongProgressForm::vShowCaption(const std::string& caption) {
    setWindowTitle(qs(caption));
}

// The kind is stored under KIND_ROLE, where the delegate's paint reads it for the strip colour.
void TLongProgressForm::vAddHistoryLine(const TLongProgressLine& line) {
    auto* item = new QListWidgetItem(qs(line.sText));
    item->setData(KIND_ROLE, static_cast<int>(line.iKind));
    ProgressListBox->addItem(item);
}

void TLongProgressForm::vDeleteFirstHistoryLine() {
    // On an empty list takeItem returns null and deleting null does nothing.
    delete ProgressListBox->takeItem(0);
}

void TLongProgressForm::vClearHistory() {
    ProgressListBox->clear();
}

void TLongProgressForm::vScrollHistoryToBottom() {
    ProgressListBox->scrollToBottom();
}

void TLongProgressForm::vShowStep(const std::string& text) {
    CountdownLabel->setText(qs(text));
}

void TLongProgressForm::vShowCountdown(const std::string& text) {
    CountdownEdit->setText(qs(text));
}

void TLongProgressForm::vRunCountdownTimer(bool running) {
    // A running timer keeps its phase: a new count-down is measured from
    // the model's clock, not from the ticks.
    if (!running)
        CountdownTimer->stop();
    else if (!CountdownTimer->isActive())
        CountdownTimer->start();
}

void TLongProgressForm::vShowFinished(bool finished) {
    BtnGridPanel->setVisible(finished);
    CancelBtn->setVisible(!finished);
}

// Highlight is reset to the window's colour on each call, so a later Marquee or Normal drops the
// red left by Error. Error shows a full red bar.
void TLongProgressForm::vShowBar(TLongProgressBar bar) {
    m_bar = bar;
    QPalette p = ProgressBar->palette();
    p.setColor(QPalette::Highlight, palette().color(QPalette::Highlight));
    switch (bar) {
    case TLongProgressBar::Marquee:
        ProgressBar->setRange(0, 0);
        break;
    case TLongProgressBar::Normal:
        ProgressBar->setRange(0, 100);
        break;
    case TLongProgressBar::Error:
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(100);
        p.setColor(QPalette::Highlight, Qt::red);
        break;
    }
    ProgressBar->setPalette(p);
}

// Queued so done() runs after the current handler returns; modalResult then becomes the value exec
// returns from iShowModal.
void TLongProgressForm::vCloseLater(int modalResult) {
    QMetaObject::invokeMethod(
        this, [this, modalResult] { done(modalResult); }, Qt::QueuedConnection);
}

// With no clipboard, nothing is copied.
void TLongProgressForm::vCopyToClipboard(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(qs(text));
}

// showEvent comes on every show; m_bShown limits FormActivate to the first. The zero-delay timer
// runs it after this event is handled.
void TLongProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bShown)
        return;
    m_bShown = true;
    // The window's first activation, once it is on screen.
    QTimer::singleShot(0, this, [this] { m_model.FormActivate(); });
}

// Escape and the close box end up here. While the model runs, this only asks it to cancel and the
// window stays open; otherwise the window closes with mrCancel.
void TLongProgressForm::reject() {
    if (m_model.bIsRunning()) {
        m_model.CancelBtnClick();
        return;
    }
    done(TLongProgress::mrCancel);
}
