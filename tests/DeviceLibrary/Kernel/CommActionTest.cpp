// The action base: the run wrapper's handling of the link failures it ends
// itself (with its texts and Error lines), the failures it passes on, the
// may-run refusal, the holder's class identity and copies.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "Platform/Exceptions.h"

namespace {

using namespace actiontest;

// Each case's body is what the fake action executes inside vRun. The wrapper ends a not-connected,
// cancelled or failed-send error itself, with a state, one progress text and one Error line. Any
// other throw is rethrown, leaving the state at rsRunning with no text and no Error line.
TEST(CommActionTest, runWrapper_endsLinkFailuresWithATextAndPassesOthersOn) {
    struct Case {
        const char* name;
        std::function<void()> body;
        ICommAction::TRunState state;
        const char* text;    ///< progress text, or nullptr for none
        const char* logLine; ///< Error line, or nullptr
        bool passesOn;
    } cases[] = {
        {"a normal run", [] {}, ICommAction::rsDone, nullptr, nullptr, false},
        {"a link that is not open", [] { throw ENotConnected(); }, ICommAction::rsNotConnected,
         "Not Connected: open a connection to continue.", ":Erro:Action Failed: Not Connected", false},
        {"a cancelled transfer", [] { throw EConnCancelOverride(); }, ICommAction::rsCancelled,
         "Action cancelled before finishing.", ":Erro:Action Cancelled: Override Cancel Action", false},
        {"a failed send", [] { throw ETxConn("Write Failed"); }, ICommAction::rsSendError,
         "Error sending: Write Failed", ":Erro:Action Failed: Write Failed", false},
        {"no reply passes on to the runner", [] { throw ENoResponse(20000); }, ICommAction::rsRunning,
         nullptr, nullptr, true},
        {"another link error passes on", [] { throw ERxConn("Read Failed"); }, ICommAction::rsRunning,
         nullptr, nullptr, true},
        {"any other exception passes on", [] { throw plat::Exception("boom"); }, ICommAction::rsRunning,
         nullptr, nullptr, true},
    };
    // The software log has to be running before a LogWatch can capture what a case writes to it.
    linktest::ensureLogsStarted();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh trace and progress list for each case keep one case's runs and lines out of the
        // next case's checks.
        auto trace = std::make_shared<Trace>();
        ProgressLines progress;
        linktest::LogWatch log(linktest::softwareLog());
        // The true in Behaviour lets the action run; the refused test below passes false instead.
        FakeAction<0> action(trace, c.name, Behaviour{true, c.body}, nullptr, &progress.view);
        bool passed = false;
        // Only exceptions derived from std::exception set passed, so each passed-on case throws a
        // type that has to count as one for its check to hold.
        try {
            action.vRun();
        } catch (const std::exception&) {
            passed = true;
        }
        EXPECT_EQ(passed, c.passesOn);
        // For passed-on failures the expected rsRunning shows that the wrapper rethrows without
        // setting an end state.
        EXPECT_EQ(action.iGetRunState(), c.state);
        if (c.text)
            EXPECT_EQ(progress.lines(), std::vector<std::string>{c.text});
        else
            EXPECT_TRUE(progress.lines().empty());
        // flush returns only what was written since the watch began, so lines from earlier cases
        // never match here.
        const std::string written = log.flush();
        // When no line is expected, no ":Erro:Action" text at all may appear, so a passed-on
        // failure is left for the runner to log.
        if (c.logLine)
            EXPECT_NE(written.find(c.logLine), std::string::npos) << written;
        else
            EXPECT_EQ(written.find(":Erro:Action"), std::string::npos) << written;
    }
}

// The body would throw ENotConnected if it ran, which would turn the state into rsNotConnected. An
// empty run list and rsIdle therefore both show that vExecute was never reached.
TEST(CommActionTest, aRefusedActionNeverExecutes_andStaysIdle) {
    auto trace = std::make_shared<Trace>();
    FakeAction<0> action(trace, "refused", Behaviour{false, [] { throw ENotConnected(); }});
    action.vRun();
    EXPECT_TRUE(trace->runNames().empty());
    EXPECT_EQ(action.iGetRunState(), ICommAction::rsIdle);
}

TEST(CommActionTest, aCopyStartsIdle_andKeepsTheLinkShared) {
    auto trace = std::make_shared<Trace>();
    auto link = std::shared_ptr<ICommunicator>(); // no link needed: only shared identity
    FakeAction<0> original(trace, "A");
    original.vRun();
    ASSERT_EQ(original.iGetRunState(), ICommAction::rsDone);
    // The original has finished (rsDone), yet its clone starts at rsIdle, so a copy can run again
    // from the beginning.
    std::unique_ptr<ICommAction> copy(original.pClone());
    EXPECT_EQ(copy->iGetRunState(), ICommAction::rsIdle);
    EXPECT_EQ(nameOf(copy.get()), "A");
    // shared_ptr equality compares the held pointers, so this checks that both actions refer to
    // the same link object.
    EXPECT_EQ(copy->communicator(), original.communicator());
}

// bSameAction matches only the exact dynamic class. Two FakeAction<0> holders match, while
// FakeAction<1> and DerivedAction do not match it in either direction. An empty holder matches
// nothing.
TEST(CommActionTest, holdersCompareByExactClass_andCopyByClone) {
    auto trace = std::make_shared<Trace>();
    TQZActor a(new FakeAction<0>(trace, "A"));
    TQZActor a2(new FakeAction<0>(trace, "A2"));
    TQZActor b(new FakeAction<1>(trace, "B"));
    TQZActor d(new DerivedAction(trace, "D"));
    TQZActor empty;
    EXPECT_TRUE(a.bSameAction(a2));
    EXPECT_FALSE(a.bSameAction(b));
    EXPECT_FALSE(a.bSameAction(d)) << "a derived class is another class";
    EXPECT_FALSE(d.bSameAction(a));
    EXPECT_FALSE(a.bSameAction(empty));
    TQZActor copy(d);
    // Five live actions: the four handed to holders plus the clone that copying the holder d made.
    EXPECT_EQ(trace->alive.load(), 5);
    // Different pointers prove that the copy holds its own clone and does not share d's object.
    EXPECT_NE(copy.pGetAction(), d.pGetAction());
    EXPECT_TRUE(copy.bSameAction(d)) << "the clone keeps the dynamic class";
}

// The tool base is built with a null tool, so pGetQZTool throws a plat::Exception from inside
// vExecute. vRun lets that exception through, like the other errors it passes on.
TEST(CommActionTest, theToolActionBaseRefusesToWorkWithoutATool) {
    struct ToolAction : IQZToolCommAction {
        ToolAction() : IQZToolCommAction(nullptr, nullptr, nullptr) {}
        void vExecute() override { pGetQZTool(); }
        bool bCanExecute(TQZTool*, TProgressView*) override { return true; }
        ICommAction* pClone() const override { return new ToolAction(*this); }
    } action;
    try {
        action.vRun();
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot convert generic Tool to Veldrin Tool.");
    }
}

} // namespace
