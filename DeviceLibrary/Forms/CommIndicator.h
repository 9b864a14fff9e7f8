#pragma once
// The two traffic lamps of the connection display: the activity lamp flashes
// with every send, the read lamp shows a pending read (light yellow, with the
// seconds left in its label) and flashes green or red with each completed or
// failed read. A 35 ms timer repaints them from the link's statistics, which
// the tool thread updates under their own mutex; it runs while the lamps can
// be seen (their window shown). GUI thread only.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "Platform/Mutex.h"

class QLabel;
class QTimer;
class TConnectionState;

/// A round lamp in one colour (0x00BBGGRR), grey until told otherwise.
class TLampShape : public QWidget {
public:
    explicit TLampShape(QWidget* parent = nullptr);
    void setColour(uint32_t colour);
    uint32_t colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_colour;
};

class TCommIndicator : public QObject {
public:
    static constexpr int INTERVAL_MS = 35;

    /// state: the link's shared state (not owned; outlives the indicator).
    explicit TCommIndicator(TConnectionState* state);
    /// Frees the timer (the lamps belong to the control they were built in).
    ~TCommIndicator() override;
    TCommIndicator(const TCommIndicator&) = delete;
    TCommIndicator& operator=(const TCommIndicator&) = delete;

    /// Forgets both lamps and stops and frees the timer.
    void vClear();
    /// Builds the lamps in control (replacing lamps built earlier; the label
    /// is made once and kept) and starts the timer.
    void vAttach(QWidget* control);
    /// A timer of 35 ms, unless there is one; it runs while the lamps can be
    /// seen.
    void vStartTimer();
    /// One tick: both lamps from the statistics. An exception stops the
    /// timer for good; the lamps keep their last colours.
    void vUpdateLamps();

    TLampShape* readLamp() const { return m_readLamp; }
    TLampShape* activityLamp() const { return m_activityLamp; }
    QLabel* label() const { return m_label; }
    QTimer* timer() const { return m_timer.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Starts the timer (repainting at once) when the lamps show, stops it
    /// when they are hidden; a timer stopped by a failure stays stopped.
    void vFollowVisibility(bool visible);
    void vUpdateReadLamp();
    void vUpdateActivityLamp();
    /// Two columns when the lamps' grid is wider than tall, else two rows.
    void vPlaceLamps();

    TMutex m_mutex; ///< guards the timer and the lamp pointers
    std::unique_ptr<QTimer> m_timer;
    bool m_failed = false; ///< a lamp update failed: the timer stays stopped
    TConnectionState* m_pState;
    QPointer<TLampShape> m_readLamp;
    QPointer<TLampShape> m_activityLamp;
    QPointer<QLabel> m_label;
    QPointer<QWidget> m_lampGrid;
};
