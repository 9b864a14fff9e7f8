#pragma once
// Shared by the tool operations tests: recording actions of distinct classes
// (every object counted, every run and clone traced), a factory that makes
// them for every kind the tool operations queue by themselves, and a
// progress view whose texts the test reads back.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceLibrary/Kernel/CommAction.h"
#include "DeviceLibrary/Kernel/ToolActionFactory.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Testing/ControlFakes.h"

namespace actiontest {

/// What the recording actions of one test did. Shared by every action (and
/// clone) a test makes; safe from any thread.
struct Trace {
    std::atomic<int> alive{0}; ///< action objects that exist now
    std::atomic<int> made{0};  ///< objects ever made (copies included)
    mutable std::mutex mutex;
    std::vector<std::string> runs; ///< names, in the order their vExecute ran
    std::vector<int> ranSerials;   ///< which object ran

    void ran(const std::string& name, int serial) {
        std::lock_guard<std::mutex> lock(mutex);
        runs.push_back(name);
        ranSerials.push_back(serial);
    }
    std::vector<std::string> runNames() const {
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }
};

/// How a recording action behaves when it runs.
struct Behaviour {
    Behaviour() = default;
    Behaviour(bool can, std::function<void()> b = {}, std::function<void(ICommAction&)> a = {})
        : canExecute(can), body(std::move(b)), act(std::move(a)) {}
    bool canExecute = true;
    std::function<void()> body;            ///< may throw, block or wait
    std::function<void(ICommAction&)> act; ///< then this, given the running action
    /// When set, counts the actions made with this behaviour that exist now
    /// (copies included): from the request until the queue lets go of them.
    std::shared_ptr<std::atomic<int>> existing;
};

/// A recording action; each Kind is a class of its own, as the queue's
/// same-class test needs.
template <int Kind> class FakeAction : public ICommAction {
public:
    FakeAction(std::shared_ptr<Trace> trace, std::string name, Behaviour behaviour = {},
               std::shared_ptr<ICommunicator> comm = {}, TProgressView* view = nullptr,
               TQZTool* tool = nullptr)
        : ICommAction(std::move(comm), view, tool), m_trace(std::move(trace)), m_name(std::move(name)),
          m_behaviour(std::move(behaviour)), m_serial(++m_trace->made) {
        countIn(1);
    }
    FakeAction(const FakeAction& other)
        : ICommAction(other), m_trace(other.m_trace), m_name(other.m_name), m_behaviour(other.m_behaviour),
          m_serial(++m_trace->made) {
        countIn(1);
    }
    ~FakeAction() override { countIn(-1); }

    void vExecute() override {
        m_trace->ran(m_name, m_serial);
        if (m_behaviour.body)
            m_behaviour.body();
        if (m_behaviour.act)
            m_behaviour.act(*this);
    }
    bool bCanExecute(TQZTool*, TProgressView*) override { return m_behaviour.canExecute; }
    ICommAction* pClone() const override { return new FakeAction(*this); }

    const std::string& name() const { return m_name; }
    int serial() const { return m_serial; }

private:
    void countIn(int change) {
        m_trace->alive += change;
        if (m_behaviour.existing)
            *m_behaviour.existing += change;
    }

    std::shared_ptr<Trace> m_trace;
    std::string m_name;
    Behaviour m_behaviour;
    int m_serial;
};

/// A class derived from a queued class: not the same class for the queue.
class DerivedAction : public FakeAction<0> {
public:
    using FakeAction<0>::FakeAction;
    DerivedAction(const DerivedAction&) = default;
    ICommAction* pClone() const override { return new DerivedAction(*this); }
};

/// The name of the action (any recording class) a holder keeps.
std::string nameOf(const ICommAction* action);

/// Makes one recording action class per kind, named after the kind
/// ("CheckConnection", "SerialConnect 7", "ToolMenu Digest", ...). Records
/// what it was asked for; a behaviour set for a name applies to the actions
/// made under that name from then on.
class FakeFactory : public IToolActionFactory {
public:
    explicit FakeFactory(std::shared_ptr<Trace> trace) : m_trace(std::move(trace)) {}

    void setBehaviour(const std::string& name, Behaviour behaviour);
    std::vector<std::string> made() const;
    /// The communicator the last action of that name was made with.
    std::shared_ptr<ICommunicator> commOf(const std::string& name) const;

    TAction pCheckConnection(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pD2XXConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pSerialConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool,
                           int portNumber) override;
    TAction pDeviceAdded(TConnectionManager& manager, IToolServices& controller) override;
    TAction pUpdateToolVoltages(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pConnectionForm(TConnectionManager& manager, TQZTool* tool, TProgressView& view) override;
    TAction pToolMenu(TToolMenuAction which, TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                         TDepthTracker& tracker, TSettingsManager& settings) override;
    TAction pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool, IToolServices& controller) override;
    TAction pUpdateSurveySettings(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                                  TSettingsManager& settings) override;
    TAction pAccelData(TLink comm, TProgressView& view, TQZTool* tool, IToolServices& controller) override;
    TAction pContinuousUpdate(TLink comm, TProgressView& view, TQZTool* tool,
                              IToolServices& controller) override;
    TAction pStartWirelineMeasurement(TConnectionManager& manager, TQZTool* tool, IToolServices& controller,
                                      TProgressView& view) override;
    TAction pStopWirelineMeasurement(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pLastGyroData(TLink comm, TQZTool* tool, IToolServices& controller, TProgressView& view) override;
    TAction pReadNSMeasurement(TLink comm, TProgressView& view, TQZToolThread& toolThread,
                               IToolServices& controller, TQZTool* tool) override;

private:
    TAction make(int kind, const std::string& name, TLink comm, TProgressView* view, TQZTool* tool);

    std::shared_ptr<Trace> m_trace;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_made;
    std::vector<std::pair<std::string, Behaviour>> m_behaviours;
    std::vector<std::pair<std::string, std::shared_ptr<ICommunicator>>> m_comms;
};

/// A progress view with one list box: every text shown, in order. The view
/// applies texts on the GUI thread, so read them there.
struct ProgressLines {
    ProgressLines() : box(std::make_shared<plat::FakeListBox>(100000, 1)) { view.vAddListBox("test", box); }
    std::vector<std::string> lines() const { return box->items; }
    bool has(const std::string& text) const;
    TProgressView view;
    std::shared_ptr<plat::FakeListBox> box;
};

} // namespace actiontest
