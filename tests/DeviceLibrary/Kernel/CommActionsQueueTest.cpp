// The action queue: its three ways of adding (emptying the queue only on
// its own thread), the front copy and the pop that the tool thread uses,
// ownership of every object handed in, and the tool-menu requests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Kernel/CommActionsQueue.h"
#include "Platform/Exceptions.h"

namespace {

using namespace actiontest;

/// The queue without a runner: the tests drive it directly, and what only
/// the queue's own thread may do through onOwnThread.
class TestQueue : public ICommActionsQueue {
public:
    // The null first argument gives the queue no runner. FakeFactory, sharing the test's trace,
    // builds the actions that the tool-menu requests queue.
    TestQueue(TProgressView& view, std::shared_ptr<Trace> trace)
        : ICommActionsQueue(nullptr, view, std::make_unique<FakeFactory>(trace)) {}
    // Terminate before WaitFor, so that a body that loops until Terminated (as in the death test)
    // ends before the queue goes away.
    ~TestQueue() override {
        Terminate();
        WaitFor();
    }

    /// Starts the queue's thread (once) with body.
    void start(std::function<void()> body) {
        // The body is stored before Start so that Execute on the new thread finds it.
        m_body = std::move(body);
        Start();
    }
    /// Runs body on the queue's thread (started here, once) to its end.
    void onOwnThread(std::function<void()> body) {
        // WaitFor blocks until Execute returns, so the body has finished on the queue's own thread
        // before onOwnThread returns.
        start(std::move(body));
        WaitFor();
    }

    /// Names of the queued actions, oldest first (cloned out and back).
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // The count is read once because each step adds one clone at the back and pops the front,
        // which keeps the size at n. After n turns the order is restored: A,B,C becomes B,C,A
        // after one turn and A,B,C again after three.
        const size_t n = iCount();
        for (size_t i = 0; i < n; ++i) {
            TQZActor front;
            // The front copy is a clone, and the clone added back is deleted once the queue has
            // cloned it. The holder's own clone goes when front leaves scope, so after the loop
            // only the queue's clones remain.
            vGetFront(front);
            out.push_back(nameOf(front.pGetAction()));
            vAddAction(front.pGetAction()->pClone());
            vPopFront();
        }
        return out;
    }

protected:
    // A queue started without a body has an Execute that returns at once, and its thread ends.
    void Execute() override {
        if (m_body)
            m_body();
    }

private:
    std::function<void()> m_body;
};

class CommActionsQueueTest : public ::testing::Test {
public:
    // The raw pointer is handed to the queue, which takes ownership, so the tests never delete it.
    template <int K> FakeAction<K>* make(const std::string& name) { return new FakeAction<K>(trace, name); }

    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    ProgressLines progress;
};

// Each case gets a new trace and a queue in an inner scope. The live-object count can then be
// checked both while the queue exists and after it is destroyed.
TEST_F(CommActionsQueueTest, operations) {
    struct Case {
        const char* name;
        std::function<void(CommActionsQueueTest&, TestQueue&)> steps;
        std::vector<std::string> queued;
    } cases[] = {
        {"append keeps the order",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<0>("A"));
             q.vAddAction(t.template make<0>("B"));
             q.vAddAction(t.template make<1>("C"));
         },
         {"A", "B", "C"}},
        {"unique drops a second action of a queued class",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<0>("A"));
             // The dropped action is still the queue's to delete: the live count checked below
             // equals the queued count of one.
             q.vAddUniqueAction(t.template make<0>("A again"));
         },
         {"A"}},
        {"unique appends an action of another class",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<0>("A"));
             q.vAddUniqueAction(t.template make<1>("B"));
         },
         {"A", "B"}},
        {"unique looks past the front",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<1>("B"));
             q.vAddAction(t.template make<0>("A"));
             // The match against "A" is found second in the queue, so vAddUniqueAction checks
             // every entry and not only the front.
             q.vAddUniqueAction(t.template make<0>("A again"));
         },
         {"B", "A"}},
        {"a derived class is not the class it derives from",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<0>("A"));
             // DerivedAction is a different exact class from FakeAction<0>, so the first D is
             // appended and the second one is dropped.
             q.vAddUniqueAction(new DerivedAction(t.trace, "D"));
             q.vAddUniqueAction(new DerivedAction(t.trace, "D again"));
         },
         {"A", "D"}},
        {"unique on an empty queue appends",
         [](auto& t, TestQueue& q) { q.vAddUniqueAction(t.template make<0>("A")); },
         {"A"}},
        {"clear and add (on the queue's thread) leaves only the new action",
         [](auto& t, TestQueue& q) {
             q.vAddAction(t.template make<0>("A"));
             q.vAddAction(t.template make<1>("B"));
             q.vAddAction(t.template make<2>("C"));
             // Clearing is allowed only on the queue's thread. onOwnThread waits for the body to
             // end, so the captured references stay valid.
             q.onOwnThread([&] { q.vClearAndAddAction(t.template make<3>("X")); });
         },
         {"X"}},
        {"pop removes the oldest; on an empty queue it does nothing",
         [](auto& t, TestQueue& q) {
             // Popping the still empty queue has to leave it usable for the adds that follow.
             q.vPopFront();
             q.vAddAction(t.template make<0>("A"));
             q.vAddAction(t.template make<1>("B"));
             q.vPopFront();
         },
         {"B"}},
        {"a null action adds nothing",
         [](auto&, TestQueue& q) {
             q.vAddAction(static_cast<ICommAction*>(nullptr));
             q.vAddUniqueAction(static_cast<ICommAction*>(nullptr));
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace = std::make_shared<Trace>();
        {
            TestQueue queue(progress.view, trace);
            c.steps(*this, queue);
            EXPECT_EQ(queue.names(), c.queued);
            // After the names() rotation no object handed in and no temporary clone is left, only
            // one clone per queued entry.
            EXPECT_EQ(trace->alive.load(), static_cast<int>(c.queued.size()))
                << "only the queue's own clones are left";
            EXPECT_TRUE(trace->runNames().empty()) << "adding runs nothing";
        }
        // The queue's scope has closed, so its destructor must have deleted every clone it held.
        EXPECT_EQ(trace->alive.load(), 0) << "destroying the queue deletes what it holds";
    }
}

TEST_F(CommActionsQueueTest, storesAClone_deletesTheObjectHandedIn) {
    TestQueue queue(progress.view, trace);
    auto* handed = make<0>("A");
    // The serial is read before handing the object in, because vAddAction deletes it.
    const int handedSerial = handed->serial();
    queue.vAddAction(handed);
    EXPECT_EQ(trace->alive.load(), 1) << "the object handed in is gone, its clone queued";

    TQZActor front;
    queue.vGetFront(front);
    EXPECT_EQ(trace->alive.load(), 2) << "the front copy is a further clone";
    EXPECT_EQ(queue.iCount(), 1u) << "the queue keeps its own";
    // Running the front copy and then resetting the holder deletes that copy. The single run
    // serial recorded belongs to a clone, not to the object first made.
    front.vRun();
    front = TQZActor();
    ASSERT_EQ(trace->ranSerials.size(), 1u);
    EXPECT_NE(trace->ranSerials[0], handedSerial) << "what runs is never the caller's object";

    // A second request of the class while the first still runs (its entry
    // stays at the front until the runner pops it) is dropped.
    queue.vGetFront(front);
    // The running entry is still at the front until vPopFront, so a unique request of its class is
    // dropped and the count stays at one.
    queue.vAddUniqueAction(make<0>("A while running"));
    EXPECT_EQ(queue.iCount(), 1u);
    queue.vPopFront();
    // Once the front has been popped the queue is empty, and the same request is appended. The
    // holder front still keeps its clone, but the queue does not count it.
    queue.vAddUniqueAction(make<0>("A after the run"));
    EXPECT_EQ(queue.names(), std::vector<std::string>{"A after the run"});
}

TEST_F(CommActionsQueueTest, frontOfAnEmptyQueueIsAnEmptyHolder) {
    TestQueue queue(progress.view, trace);
    // The holder starts with a stale action, which vGetFront on the empty queue must delete,
    // leaving alive at 0 and the holder empty.
    TQZActor front(make<0>("stale"));
    queue.vGetFront(front);
    EXPECT_EQ(front.pGetAction(), nullptr);
    EXPECT_EQ(trace->alive.load(), 0);
    front.vRun(); // an empty holder runs nothing
    EXPECT_TRUE(trace->runNames().empty());
    EXPECT_FALSE(queue.bHasActions());
}

// Each entry is a pointer to a request member taking the link. All of them are called with a null
// link, and each should queue the named action in call order.
TEST_F(CommActionsQueueTest, toolMenuRequestsQueueTheirActionForTheGivenLink) {
    struct Case {
        void (ICommActionsQueue::*request)(std::shared_ptr<ICommunicator>);
        const char* action;
    } cases[] = {
        {&ICommActionsQueue::vAddToolDigestAction, "ToolMenu Digest"},
        {&ICommActionsQueue::vAddToolSystemInfoAction, "ToolMenu SystemInfo"},
        {&ICommActionsQueue::vAddToolLogAction, "ToolMenu Log"},
        {&ICommActionsQueue::vAddToolResetAction, "ToolMenu Reset"},
        {&ICommActionsQueue::vAddToolClearMemoryAction, "ToolMenu ClearMemory"},
        {&ICommActionsQueue::vAddToolClearFlagsAction, "ToolMenu ClearFlags"},
        {&ICommActionsQueue::vAddToolSetTimeAction, "ToolMenu SetTime"},
    };
    TestQueue queue(progress.view, trace);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        (queue.*c.request)(nullptr);
        expected.push_back(c.action);
    }
    EXPECT_EQ(queue.names(), expected);
    // Appended, not unique: a second digest request is queued too.
    queue.vAddToolDigestAction(nullptr);
    // Unlike vAddUniqueAction, the digest request appends a second action of a class that is
    // already queued.
    EXPECT_EQ(queue.iCount(), expected.size() + 1);
}

using CommActionsQueueDeathTest = CommActionsQueueTest;

TEST_F(CommActionsQueueDeathTest, emptyingTheQueueOffItsOwnThreadAborts) {
#ifdef NDEBUG
    // Without the debug checks vClearAndAddAction would not abort, so the death expectations could
    // not hold.
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    // The threadsafe style re-runs the test in a fresh process for each death check. The queue
    // started below is running another thread while a death check is made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const expected = "Thread check failed: the action queue is cleared on the tool thread only";
    // Before the queue's thread runs, and while it runs.
    TestQueue unstarted(progress.view, trace);
    EXPECT_DEATH(unstarted.vClearAndAddAction(make<0>("A")), expected);
    TestQueue running(progress.view, trace);
    // The body spins until Terminated, so the queue's thread is alive while the clear is
    // attempted. The destructor's Terminate then ends it.
    running.start([&running] {
        while (!running.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_DEATH(running.vClearAndAddAction(make<0>("A")), expected);
#endif
}

TEST(CommActionsQueueConstructionTest, aQueueWithoutAFactoryIsRefused) {
    TProgressView view;
    struct NoBody : ICommActionsQueue {
        explicit NoBody(TProgressView& v) : ICommActionsQueue(nullptr, v, nullptr) {}
        void Execute() override {}
    };
    // Construction with a null factory throws, so no queue object exists to destroy.
    EXPECT_THROW(NoBody{view}, plat::EArgumentNilException);
}

} // namespace
