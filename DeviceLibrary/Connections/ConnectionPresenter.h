#pragma once
// Fills the connection display of the status window: the PC list (port,
// connection type, transport), the TOOL list (the tool model's information
// lines), the colours of the PC and TOOL cells, and the arrangement of the
// cells as the panel changes between wide, tall and nearly square. The
// window creates it, hands it the display, and calls vRefreshSynchronized
// from its display timer.
//
// Lives on the GUI thread; vRefreshSynchronized may be called from any
// thread and runs the refresh on the GUI thread through the hand-over.

#include <cstdint>
#include <memory>

#include "DeviceLibrary/Connections/ConnectionPainter.h"
#include "DeviceLibrary/Support/Presenter.h"
#include "Platform/Mutex.h"

class IConnectionDisplay;
class IToolInfo;
class TActiveConnection;
class TConnectionState;

class TConnectionPresenter : public TConnectionPainter, public IPresenter {
public:
    /// connection and toolInfo are not owned and outlive the presenter. The
    /// lamps follow the state of the link current now: it is the shared
    /// state of the active connection and survives transport switches.
    TConnectionPresenter(TActiveConnection& connection, IToolInfo& toolInfo);
    /// Stops the lamps, then frees the display with everything in it.
    ~TConnectionPresenter() override;
    TConnectionPresenter(const TConnectionPresenter&) = delete;
    TConnectionPresenter& operator=(const TConnectionPresenter&) = delete;

    /// Takes over the display (replacing and freeing an earlier one): starts
    /// its lamps, arranges its cells for its size, refreshes it and follows
    /// its resizing.
    void vCreateDisplay(std::unique_ptr<IConnectionDisplay> display);
    /// Lists and cell colours; nothing before vCreateDisplay.
    void vRefresh() override;
    /// vRefresh on the GUI thread; returns when it has run.
    void vRefreshSynchronized();

    /// The arrangement in use (lyNone before the first).
    int16_t iGetLayoutCode();
    IConnectionDisplay* display() { return m_display.get(); }

private:
    void vResized(int32_t width, int32_t height);

    TActiveConnection& m_connection;
    IToolInfo& m_toolInfo;
    std::unique_ptr<IConnectionDisplay> m_display;
    TConnectionState* m_pLampState; ///< not owned
    int16_t m_layout = lyNone;
    TMutex m_mutex; ///< guards the layout code
};
