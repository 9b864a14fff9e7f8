/*
 * Fills the connection panel from the active link and the tool info. The display is handed over
 * once, attached to the link's statistics for the lamps, arranged for its layout and refreshed. On
 * a resize it is rearranged and refreshed again only when the layout code changes. The layout code
 * is the state shared under the presenter's mutex. vRefresh writes the PC lines, the TOOL lines
 * and caption, and colours the two cells from whether the link is open and the tool usable.
 */
#include "DeviceLibrary/Connections/ConnectionPresenter.h"

#include <string>
#include <vector>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionDisplay.h"
#include "DeviceLibrary/Connections/IToolInfo.h"
#include "DeviceLibrary/Support/MXLock.h"

TConnectionPresenter::TConnectionPresenter(TActiveConnection& connection, IToolInfo& toolInfo)
    : m_connection(connection), m_toolInfo(toolInfo),
      m_pLampState(connection.pGetCommunicator()->pGetState()) {}

TConnectionPresenter::~TConnectionPresenter() {
    m_display.reset();
}

void TConnectionPresenter::vCreateDisplay(std::unique_ptr<IConnectionDisplay> display) {
    m_display = std::move(display);
    // A null display leaves the presenter without one; vRefresh then does nothing.
    if (!m_display)
        return;
    m_display->attachIndicator(m_pLampState);
    const int16_t layout = iGetLayout(m_display->width(), m_display->height());
    {
        TMXLock lock(m_mutex);
        m_layout = layout;
    }
    m_display->arrange(arrangement(layout));
    vRefreshSynchronized();
    m_display->setResizeHandler([this](int32_t width, int32_t height) { vResized(width, height); });
}

void TConnectionPresenter::vResized(int32_t width, int32_t height) {
    const int16_t layout = iGetLayout(width, height);
    {
        TMXLock lock(m_mutex);
        // A resize within the same layout neither rearranges nor refills the lists.
        if (layout == m_layout)
            return;
        m_layout = layout;
    }
    // Arranging happens outside the lock, which guards only the layout code.
    m_display->arrange(arrangement(layout));
    vRefreshSynchronized();
}

int16_t TConnectionPresenter::iGetLayoutCode() {
    return locked(m_mutex, [&] { return m_layout; });
}

void TConnectionPresenter::vRefresh() {
    if (!m_display)
        return;
    // A share: the link's driver may switch the transport meanwhile.
    const std::shared_ptr<ICommunicator> link = m_connection.sharedCommunicator();
    vFillList(m_display->pcList(),
              {link->sGetPortName(), link->sGetConnectionType(), link->sGetConnectionName()});
    std::vector<std::string> toolLines;
    m_toolInfo.vFillInfoList(toolLines);
    vFillList(m_display->toolList(), toolLines);
    m_display->setToolCaption(m_toolInfo.sGetToolKind() + "Tool");
    // E.g. an open link with no tool info gives a green PC cell and a red TOOL cell.
    const bool open = link->bIsOpen();
    m_display->setCellColour(cellPc, open ? GREEN : RED);
    const bool toolUsable = m_toolInfo.bHasToolInfo() && open && link->bIsRecoverable();
    m_display->setCellColour(cellTool, toolUsable ? GREEN : RED);
}

void TConnectionPresenter::vRefreshSynchronized() {
    vRefreshThreadSafe();
}
