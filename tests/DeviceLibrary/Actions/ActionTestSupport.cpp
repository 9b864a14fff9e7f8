/*
 * Builds recording actions for the tool operations tests and reads their names back. Each factory
 * request is logged under its name with its communicator. The request takes the behaviour set most
 * recently for that name, then builds a FakeAction instance chosen by kind, so each kind is a
 * distinct class. nameOf works the other way round, trying each FakeAction<K> for K below 40 until
 * one matches. The factory's lists are guarded by one mutex, because requests may come from the
 * tool thread while the test reads.
 */
#include "ActionTestSupport.h"

#include <algorithm>

#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"

namespace actiontest {

namespace {

// dynamic_cast also succeeds for classes derived from FakeAction<K>. For example, DerivedAction
// matches K = 0.
template <int K> const std::string* nameIf(const ICommAction* action) {
    if (auto* fake = dynamic_cast<const FakeAction<K>*>(action))
        return &fake->name();
    return nullptr;
}

// The comma fold runs left to right, and once a name is found the later nameIf calls are skipped.
// An action of no FakeAction class gives "?".
template <int... K> std::string findName(const ICommAction* action, std::integer_sequence<int, K...>) {
    const std::string* found = nullptr;
    ((found = found ? found : nameIf<K>(action)), ...);
    return found ? *found : std::string("?");
}

// An enumerator not listed in the switch falls through to "ToolMenu ?".
const char* menuName(IToolActionFactory::TToolMenuAction which) {
    switch (which) {
    case IToolActionFactory::tmDigest:
        return "ToolMenu Digest";
    case IToolActionFactory::tmSystemInfo:
        return "ToolMenu SystemInfo";
    case IToolActionFactory::tmLog:
        return "ToolMenu Log";
    case IToolActionFactory::tmReset:
        return "ToolMenu Reset";
    case IToolActionFactory::tmClearMemory:
        return "ToolMenu ClearMemory";
    case IToolActionFactory::tmClearFlags:
        return "ToolMenu ClearFlags";
    case IToolActionFactory::tmSetTime:
        return "ToolMenu SetTime";
    }
    return "ToolMenu ?";
}

} // namespace

// A null action gives "" and an unknown class gives "?". K from 0 to 39 covers the kinds 1 to 23
// and 39 that make builds, and 0 for DerivedAction.
std::string nameOf(const ICommAction* action) {
    if (!action)
        return "";
    return findName(action, std::make_integer_sequence<int, 40>());
}

// Entries are appended, not replaced. make searches from the back, so the latest behaviour set for
// a name wins, but only for actions made after this call.
void FakeFactory::setBehaviour(const std::string& name, Behaviour behaviour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_behaviours.emplace_back(name, std::move(behaviour));
}

// Returns a copy taken under the lock, so the test can read it while the factory keeps adding.
std::vector<std::string> FakeFactory::made() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
}

// Searches newest first, so the last action of that name wins. It returns an empty pointer if that
// name was never made.
std::shared_ptr<ICommunicator> FakeFactory::commOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_comms.rbegin(); it != m_comms.rend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

// The name and communicator are recorded, and the behaviour is copied, under the lock. The action
// itself is built after the lock is released. With no behaviour set, the default applies: it can
// execute and has no body.
IToolActionFactory::TAction FakeFactory::make(int kind, const std::string& name, TLink comm,
                                              TProgressView* view, TQZTool* tool) {
    Behaviour behaviour;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_made.push_back(name);
        m_comms.emplace_back(name, comm);
        for (auto it = m_behaviours.rbegin(); it != m_behaviours.rend(); ++it) {
            if (it->first == name) {
                behaviour = it->second;
                break;
            }
        }
    }
    // One class per kind; the kinds used here stay below 40 (see nameOf).
    switch (kind) {
// Each case builds its own template instance, so the queue's same-class test tells the kinds
// apart. Any kind outside 1 to 23 shares the single FakeAction<39> class.
#define KIND(k)                                                                                              \
    case k:                                                                                                  \
        return std::make_unique<FakeAction<k>>(m_trace, name, behaviour, comm, view, tool);
        KIND(1)
        KIND(2)
        KIND(3)
        KIND(4)
        KIND(5)
        KIND(6) KIND(7) KIND(8) KIND(9) KIND(10) KIND(11) KIND(12) KIND(13) KIND(14) KIND(15) KIND(16)
            KIND(17) KIND(18) KIND(19) KIND(20) KIND(21) KIND(22) KIND(23)
#undef KIND
                default : return std::make_unique<FakeAction<39>>(m_trace, name, behaviour, comm, view, tool);
    }
}

IToolActionFactory::TAction FakeFactory::pCheckConnection(TConnectionManager& manager, TProgressView& view,
                                                          TQZTool* tool) {
    // The actions made from a connection manager take its shared communicator; the others get the
    // link they were given.
    return make(1, "CheckConnection", manager.sharedCommunicator(), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pD2XXConnect(TConnectionManager& manager, TProgressView& view,
                                                      TQZTool* tool) {
    return make(2, "D2XXConnect", manager.sharedCommunicator(), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pSerialConnect(TConnectionManager& manager, TProgressView& view,
                                                        TQZTool* tool, int portNumber) {
    // The port is part of the name, so port 7 is recorded as "SerialConnect 7".
    return make(3, "SerialConnect " + std::to_string(portNumber), manager.sharedCommunicator(), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pDeviceAdded(TConnectionManager& manager, IToolServices&) {
    // This request takes its view from the manager and passes no tool.
    return make(4, "DeviceAdded", manager.sharedCommunicator(), &manager.progressView(), nullptr);
}

IToolActionFactory::TAction FakeFactory::pUpdateToolVoltages(TLink comm, TProgressView& view, TQZTool* tool) {
    return make(5, "UpdateToolVoltages", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pConnectionForm(TConnectionManager& manager, TQZTool* tool,
                                                         TProgressView& view) {
    return make(6, "ConnectionForm", manager.sharedCommunicator(), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pToolMenu(TToolMenuAction which, TLink comm, TProgressView& view,
                                                   TQZTool* tool) {
    // The kind is offset by the enumerator, so each menu entry gets a class of its own. For
    // example, an entry converting to 2 gives kind 9 and FakeAction<9>.
    return make(7 + static_cast<int>(which), menuName(which), std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                      TCollectedData&, TDepthTracker&, TSettingsManager&) {
    // The data, tracker and settings are ignored; only the link, view and tool reach the action.
    return make(14, "StartSurvey", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                     IToolServices&) {
    return make(15, "StopSurvey", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pUpdateSurveySettings(TLink comm, TProgressView& view, TQZTool* tool,
                                                               TCollectedData&, TSettingsManager&) {
    return make(16, "UpdateSurveySettings", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pAccelData(TLink comm, TProgressView& view, TQZTool* tool,
                                                    IToolServices&) {
    return make(17, "AccelData", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pContinuousUpdate(TLink comm, TProgressView& view, TQZTool* tool,
                                                           IToolServices&) {
    return make(18, "ContinuousUpdate", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pStartWirelineMeasurement(TConnectionManager& manager, TQZTool* tool,
                                                                   IToolServices&, TProgressView& view) {
    return make(19, "StartWirelineMeasurement", manager.sharedCommunicator(), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pStopWirelineMeasurement(TLink comm, TProgressView& view,
                                                                  TQZTool* tool) {
    return make(20, "StopWirelineMeasurement", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pLastGyroData(TLink comm, TQZTool* tool, IToolServices&,
                                                       TProgressView& view) {
    return make(21, "LastGyroData", std::move(comm), &view, tool);
}

IToolActionFactory::TAction FakeFactory::pReadNSMeasurement(TLink comm, TProgressView& view, TQZToolThread&,
                                                            IToolServices&, TQZTool* tool) {
    return make(22, "ReadNSMeasurement", std::move(comm), &view, tool);
}

// Compares whole lines for equality, not substrings, over a copy of the list box's items.
bool ProgressLines::has(const std::string& text) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), text) != all.end();
}

} // namespace actiontest
