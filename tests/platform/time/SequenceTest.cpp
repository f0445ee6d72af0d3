// Timed sequences: when each wait resumes within the frame, order, nesting, cancellation and errors.

#include "platform/time/Sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what sequences and component hooks do, each with its frame number, in one shared list
// that the tests compare with the expected order. Small coroutines wait in different ways and mark
// their progress; a local object in many of them marks when the coroutine's frame is destroyed.
// The fixture empties the list around each test, and a test starts sequences on a stage component,
// runs a number of frames and then reads the list and the handles. Frame counts in the
// expectations follow from frames of 1/60 s, except in the long run, which uses 0.1 s.
std::vector<std::string>& trail() {
    static std::vector<std::string> t;
    return t;
}
// Produces entries such as "done@60"; marks made before the first frame end in "@0".
void mark(const std::string& what) {
    trail().push_back(what + "@" + std::to_string(Time::frameCount()));
}

// A local whose destructor shows when a sequence's frame is destroyed.
struct Local {
    explicit Local(std::string n) : name(std::move(n)) {}
    // A copy would mark its own destruction too, and the tests count on one "~" entry per
    // sequence.
    Local(const Local&) = delete;
    ~Local() { mark(name + "~"); }
    std::string name;
};

// Marks its per-frame hooks and runs an optional action in Update.
class SequenceStage : public Behaviour {
public:
    std::function<void(SequenceStage&)> atUpdate;
    bool quiet = false;  // no marks (long runs)
    void FixedUpdate() override {
        if (!quiet) mark("FixedUpdate");
    }
    void Update() override {
        if (!quiet) mark("Update");
        // Calls a copy, so the action may replace or clear the member while it runs. An empty
        // function is skipped.
        if (auto fn = atUpdate) fn(*this);
    }
    void LateUpdate() override {
        if (!quiet) mark("LateUpdate");
    }
};

// The wait and the name are taken by value because a coroutine keeps its parameters in its own
// frame; a reference to a caller's temporary would dangle after the first suspension.
template <class Wait>
Sequence markAfter(Wait wait, std::string name) {
    co_await std::move(wait);
    mark(name);
}

// The mark comes before the local is destroyed, so a finished run leaves "name" and then
// "name.local~", while one that is stopped leaves only the second.
Sequence waitSeconds(float seconds, std::string name) {
    Local local(name + ".local");
    co_await WaitSeconds(seconds);
    mark(name);
}

Sequence child(std::string name) {
    Local local(name + ".local");
    mark(name + " begins");
    // 0.04 s is more than two frames (0.033 s) and less than three (0.05 s), so the wait ends in
    // the third frame after it began, clear of any rounding at a frame's edge.
    co_await WaitSeconds(0.04f);
    mark(name + " ends");
}

// The child is awaited directly, not started on a component, so it runs as part of this sequence
// and its end lets this one go on. The wait after it shows that the parent can still suspend by
// itself.
Sequence parent() {
    Local local("parent.local");
    mark("parent begins");
    co_await child("child");
    mark("parent continues");
    co_await NextFrame();
    mark("parent ends");
}

// Counts before each wait: once at the start and once per frame, so n frames leave n + 1. It never
// ends by itself, and the int must outlive every frame run while it is active.
Sequence ticker(std::string name, int* ticks) {
    Local local(name + ".local");
    for (;;) {
        ++*ticks;
        co_await NextFrame();
    }
}

class SequenceTest : public test::EngineFixture {
protected:
    void SetUp() override {
        trail().clear();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        // The list is cleared after the base teardown, because sequences that end during it can
        // still add marks, which would otherwise show up in the next test or table row.
        EngineFixture::TearDown();
        trail().clear();
    }
    SequenceStage& stage(const std::string& name = "Stage") {
        return GameObject::Create(name).AddComponent<SequenceStage>();
    }
    // The trail entry right before / after the first entry equal to `what`, or "" when there is none.
    static std::string neighbour(const std::string& what, int offset) {
        auto& t = trail();
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != what) continue;
            // Signed on purpose: looking before the first entry gives -1 and returns "", where an
            // unsigned index would wrap round to a huge number.
            long j = static_cast<long>(i) + offset;
            return j >= 0 && j < static_cast<long>(t.size()) ? t[j] : "";
        }
        return "";
    }
    static int count(const std::string& what) {
        return static_cast<int>(std::count(trail().begin(), trail().end(), what));
    }
};

// A sequence started in Update of frame 2 never resumes within that same Update: a zero wait and a
// condition that is already true both come back in frame 3. Only the end-of-frame wait resumes
// still in frame 2. The 0.04 s wait needs three frames and ends in frame 5; at half speed each
// frame adds 1/120 s, so it needs five and ends in frame 7. The realtime wait ignores a time scale
// of 0.
TEST_F(SequenceTest, EachWaitResumesAtItsPointOfTheFrame) {
    struct Case {
        const char* name;
        float timeScale;
        // A factory and not a finished sequence, so that the wait is created inside the frame it
        // is measured from.
        std::function<Sequence()> make;  // started from Update in frame 2
        const char* resumed;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"NextFrame", 1, [] { return markAfter(NextFrame(), "resumed"); }, "resumed@3", "Update@3",
         "LateUpdate@3"},
        {"WaitSeconds(0)", 1, [] { return markAfter(WaitSeconds(0), "resumed"); }, "resumed@3", "Update@3",
         "LateUpdate@3"},
        {"WaitSeconds(0.04)", 1, [] { return markAfter(WaitSeconds(0.04f), "resumed"); }, "resumed@5",
         "Update@5", "LateUpdate@5"},
        {"WaitSeconds(0.04) at half speed", 0.5f, [] { return markAfter(WaitSeconds(0.04f), "resumed"); },
         "resumed@7", "Update@7", "LateUpdate@7"},
        {"EndOfFrame", 1, [] { return markAfter(EndOfFrame(), "resumed"); }, "resumed@2", "LateUpdate@2",
         "FixedUpdate@3"},
        {"NextFixedStep", 1, [] { return markAfter(NextFixedStep(), "resumed"); }, "resumed@3",
         "FixedUpdate@3", "Update@3"},
        {"Until true at once", 1, [] { return markAfter(Until([] { return true; }), "resumed"); },
         "resumed@3", "Update@3", "LateUpdate@3"},
        {"Until frame 4", 1,
         [] { return markAfter(Until([] { return Time::frameCount() >= 4; }), "resumed"); }, "resumed@4",
         "Update@4", "LateUpdate@4"},
        {"WaitRealtime while paused", 0, [] { return markAfter(WaitRealtime(0.04f), "resumed"); },
         "resumed@5", "Update@5", "LateUpdate@5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh engine, which puts the frame count back to 0. The extra pair of
        // calls fits between the SetUp and TearDown that the test framework makes itself.
        TearDown();
        SetUp();
        Time::setTimeScale(c.timeScale);
        auto& s = stage();
        s.atUpdate = [&c](SequenceStage& self) {
            if (Time::frameCount() == 2) self.StartSequence(c.make());
        };
        // One frame beyond the latest resume, in frame 7, so the entry after it exists as well.
        frames(8);
        EXPECT_EQ(count(c.resumed), 1) << ::testing::PrintToString(trail());
        EXPECT_EQ(neighbour(c.resumed, -1), c.before);
        EXPECT_EQ(neighbour(c.resumed, +1), c.after);
    }
}

// At 60 frames per second and full speed, 1 s is due in frame 60; at half speed it takes 120
// frames and at double speed 30. Zero seconds still takes one frame.
TEST_F(SequenceTest, WaitSecondsCountsScaledTime) {
    struct Case {
        float timeScale;
        float seconds;
        int frame;  // first frame whose scaled time reaches the deadline (started between frames at 0)
    };
    const Case cases[] = {
        {1.0f, 1.0f, 60}, {1.0f, 0.25f, 15}, {0.5f, 1.0f, 120}, {2.0f, 1.0f, 30}, {1.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timeScale " << c.timeScale << ", " << c.seconds << " s");
        TearDown();
        SetUp();
        Time::setTimeScale(c.timeScale);
        auto& s = stage();
        s.quiet = true;
        auto handle = s.StartSequence(waitSeconds(c.seconds, "done"));
        // Stops one frame short to show that the wait is still on; the single frame after that
        // must end it. Together the two checks fix the exact frame.
        frames(c.frame - 1);
        EXPECT_TRUE(handle.running());
        frames(1);
        EXPECT_FALSE(handle.running());
        EXPECT_THAT(trail(),
                    ElementsAre("done@" + std::to_string(c.frame), "done.local~@" + std::to_string(c.frame)));
    }
}

// 10,000 s of real time in 0.1 s frames: 100,000 frames keep the loop to a few seconds under the
// sanitizers, and each frame still adds only 1e-5 s of scaled time to the clock the wait compares with.
class SequenceLongRunTest : public SequenceTest {
protected:
    double frameTime() override { return 0.1; }
};

TEST_F(SequenceLongRunTest, AOneSecondWaitAtAVerySmallTimeScaleTakesTenThousandRealSeconds) {
    Time::setTimeScale(0.0001f);
    auto& s = stage();
    s.quiet = true;
    auto handle = s.StartSequence(waitSeconds(1.0f, "done"));
    // 9990 s of real time make 0.999 s of scaled time and 20 s more make 1.001 s. The clock may
    // therefore drift by no more than about 0.1 percent over 100,000 small additions.
    advance(9990.0);
    EXPECT_TRUE(handle.running()) << "scaled time " << Time::timeAsDouble();
    advance(20.0);
    EXPECT_FALSE(handle.running()) << "scaled time " << Time::timeAsDouble();
    EXPECT_EQ(trail().size(), 2u);
}

TEST_F(SequenceTest, SequencesReadyInTheSameFrameResumeInStartOrder) {
    auto& x = stage("X");
    auto& y = stage("Y");
    // Started in an order unrelated to the components' order, with different kinds of wait, all due in
    // frame 3.
    y.StartSequence(markAfter(WaitSeconds(0.04f), "first"));
    x.StartSequence(markAfter(Until([] { return Time::frameCount() >= 3; }), "second"));
    y.StartSequence(markAfter(WaitRealtime(0.04f), "third"));
    x.StartSequence(markAfter(WaitSeconds(0.04f), "fourth"));
    frames(3);
    std::vector<std::string> frame3;
    // Keeps the marks of frame 3 without the fixed steps. Both stages write the same "Update@3",
    // so what counts is that the four sequences stand between the two hooks in the order they were
    // started, whatever their component or kind of wait.
    for (auto& e : trail())
        if (e.ends_with("@3") && !e.starts_with("Fixed")) frame3.push_back(e);
    EXPECT_THAT(frame3, ElementsAre("Update@3", "Update@3", "first@3", "second@3", "third@3", "fourth@3",
                                    "LateUpdate@3", "LateUpdate@3"));
}

TEST_F(SequenceTest, ANestedSequenceRunsInsideItsParent) {
    auto& s = stage();
    auto handle = s.StartSequence(parent());
    EXPECT_THAT(trail(), ElementsAre("parent begins@0", "child begins@0"))
        << "runs at once up to the first wait";
    // The child is not counted by itself: it belongs to the sequence that awaits it.
    EXPECT_EQ(s.runningSequences(), 1u);
    trail().clear();
    frames(3);
    EXPECT_TRUE(handle.running());
    frames(1);
    std::vector<std::string> seq;
    for (auto& e : trail())
        if (e.find("child") != std::string::npos || e.find("parent") != std::string::npos) seq.push_back(e);
    // The child's frame is destroyed before the parent goes on, and the parent goes on in the same
    // frame, without losing one in between.
    EXPECT_THAT(seq, ElementsAre("child ends@3", "child.local~@3", "parent continues@3", "parent ends@4",
                                 "parent.local~@4"));
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(s.runningSequences(), 0u);
}

TEST_F(SequenceTest, AwaitingAHandleResumesWhenThatSequenceEnds) {
    auto& s = stage();
    // The handle and name are parameters and not captures: parameters live in the coroutine's
    // frame, while captures would stay in the lambda object and be lost with it.
    auto waiter = [](SequenceHandle h, std::string name) -> Sequence {
        co_await h;
        mark(name);
    };
    SequenceHandle early = s.StartSequence(waiter(SequenceHandle(), "waits on nothing"));
    EXPECT_FALSE(early.running()) << "an empty handle is already done";
    // Its condition is never true, so only the stop further down can end it.
    SequenceHandle before = s.StartSequence(markAfter(Until([] { return false; }), "never"));
    SequenceHandle target = s.StartSequence(waitSeconds(0.04f, "target"));
    // Started after its target, it comes later in the resume order and so sees the target's end in
    // that same frame 3.
    SequenceHandle sameFrame = s.StartSequence(waiter(target, "started after the target"));
    frames(3);
    EXPECT_THAT(trail(),
                ::testing::IsSupersetOf({"waits on nothing@0", "target@3", "started after the target@3"}));
    EXPECT_FALSE(sameFrame.running());

    // Stopping counts as ending.
    trail().clear();
    // Stopping a sequence ends it at once, but the one waiting on it is not resumed from inside
    // that call. It still runs until its usual point in the next frame, after Update and before
    // LateUpdate.
    SequenceHandle late = s.StartSequence(waiter(before, "after a stop"));
    s.StopSequence(before);
    EXPECT_FALSE(before.running());
    EXPECT_TRUE(late.running());
    frames(1);
    EXPECT_THAT(trail(), ElementsAre("FixedUpdate@4", "Update@4", "after a stop@4", "LateUpdate@4"));
}

// Sequences end with any object above theirs: only the root is switched off, yet the leaf's
// sequence and the child nested in it go too.
TEST_F(SequenceTest, DeactivatingTheObjectEndsItsSequencesAndDestroysTheirFrames) {
    auto& root = stage("Root");
    auto& leaf = stage("Leaf");
    leaf.transform().SetParent(&root.transform());
    int ticks = 0;
    auto nested = leaf.StartSequence(parent());
    auto tick = root.StartSequence(ticker("ticker", &ticks));
    frames(1);
    trail().clear();

    root.gameObject().SetActive(false);
    // Checked without running a frame, so the destruction must happen inside the SetActive call.
    // The order among the three is left open.
    EXPECT_THAT(trail(),
                ::testing::UnorderedElementsAre("ticker.local~@1", "child.local~@1", "parent.local~@1"));
    EXPECT_FALSE(nested.running());
    EXPECT_FALSE(tick.running());
    EXPECT_EQ(leaf.runningSequences(), 0u);
    EXPECT_EQ(engine().sequences().activeCount(), 0u);

    const int ticksWhenStopped = ticks;
    root.gameObject().SetActive(true);
    frames(5);
    EXPECT_EQ(ticks, ticksWhenStopped) << "reactivation does not resume a sequence";
    // Frame 3 is when the nested child would have finished had it gone on.
    EXPECT_EQ(count("child ends@3"), 0);
}

TEST_F(SequenceTest, DestroyingTheObjectEndsItsSequencesAtTheEndOfTheFrame) {
    auto& s = stage();
    int ticks = 0;
    auto h = s.StartSequence(ticker("ticker", &ticks));
    frames(1);
    Destroy(s.gameObject());
    EXPECT_TRUE(h.running()) << "destruction is deferred";
    frames(1);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(count("ticker.local~@2"), 1);
    // Taken after the frame that carried out the destruction, since the ticker may still have run
    // in it.
    const int ticksAtDestroy = ticks;
    frames(3);
    EXPECT_EQ(ticks, ticksAtDestroy);
}

TEST_F(SequenceTest, DisablingOnlyTheComponentKeepsItsSequencesRunning) {
    auto& s = stage();
    s.quiet = true;
    auto h = s.StartSequence(waitSeconds(0.09f, "done"));
    s.setEnabled(false);
    advance(0.2);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(count("done@6"), 1);
}

// Ending the object from inside its own sequence must not destroy the coroutine while it runs, as
// only a suspended one may be destroyed. The body therefore goes on to its next wait, so "after
// Destroy" is marked and "never" is not.
Sequence destroysItsObject(Behaviour* self) {
    Local local("self-destroyer.local");
    co_await NextFrame();
    Destroy(self->gameObject());
    mark("after Destroy");
    co_await NextFrame();
    mark("never");
}

// Unlike destruction, SetActive(false) ends sequences at once, so the running one has to be spared
// until it reaches its next wait.
Sequence deactivatesItsObject(Behaviour* self) {
    Local local("self-deactivator.local");
    co_await NextFrame();
    self->gameObject().SetActive(false);
    mark("after SetActive");
    co_await NextFrame();
    mark("never");
}

// Stops before its first wait, while StartSequence is still running, so the marks carry frame 0
// and the handle returned is already done.
Sequence stopsItself(Behaviour* self) {
    Local local("self-stopper.local");
    self->StopAllSequences();
    mark("after StopAllSequences");
    co_await NextFrame();
    mark("never");
}

// The exact list is compared, so a "never" mark or a second destruction would fail. The three
// frames leave time for a wrongly kept sequence to resume.
TEST_F(SequenceTest, ASequenceMayEndItsOwnObjectOrItself) {
    struct Case {
        const char* name;
        Sequence (*make)(Behaviour*);
        std::vector<std::string> trail;
    };
    const Case cases[] = {
        {"destroy", destroysItsObject, {"after Destroy@1", "self-destroyer.local~@1"}},
        {"deactivate", deactivatesItsObject, {"after SetActive@1", "self-deactivator.local~@1"}},
        {"stop", stopsItself, {"after StopAllSequences@0", "self-stopper.local~@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto& s = stage();
        s.quiet = true;
        auto h = s.StartSequence(c.make(&s));
        frames(3);
        EXPECT_EQ(trail(), c.trail);
        EXPECT_FALSE(h.running());
    }
}

// Tickers count once at the start and once per frame. b is stopped after 2 frames and stays at 3,
// a and c after 4 frames and stay at 5, and d runs all 6 and reaches 7.
TEST_F(SequenceTest, StopSequenceAndStopAllSequences) {
    auto& s = stage();
    auto& other = stage("Other");
    int a = 0, b = 0, c = 0, d = 0;
    auto ha = s.StartSequence(ticker("a", &a));
    auto hb = s.StartSequence(ticker("b", &b));
    auto hc = s.StartSequence(ticker("c", &c));
    auto hd = other.StartSequence(ticker("d", &d));
    frames(2);
    EXPECT_EQ(s.runningSequences(), 3u);

    s.StopSequence(hb);
    EXPECT_THAT(trail(), ::testing::Contains("b.local~@2"));
    other.StopSequence(ha);  // not its sequence: no effect
    EXPECT_TRUE(ha.running());
    frames(2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(s.runningSequences(), 2u);

    s.StopAllSequences();
    EXPECT_FALSE(ha.running());
    EXPECT_FALSE(hc.running());
    EXPECT_TRUE(hd.running());
    s.StopSequence(hb);  // already ended: no effect
    frames(2);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(s.runningSequences(), 0u);
}

// The throw comes after a wait, so it happens while the engine resumes sequences and not inside
// StartSequence.
Sequence throwsAfterAWait(std::string name) {
    Local local(name + ".local");
    co_await NextFrame();
    throw std::runtime_error(name + " failed");
}

// The child's exception comes out of the co_await here. Nothing catches it, so this sequence ends
// as well and never reaches its mark.
Sequence awaitsAThrowingChild() {
    Local local("outer.local");
    co_await throwsAfterAWait("inner");
    mark("outer continues");
}

Sequence waitsOnAThrowingCondition() {
    Local local("condition.local");
    // The lambda needs its written return type: a body that only throws would be deduced as
    // returning void, and a condition must give a bool.
    co_await Until([]() -> bool { throw std::runtime_error("condition failed"); });
    mark("condition passed");
}

TEST_F(SequenceTest, AnExceptionIsLoggedAndEndsTheSequence) {
    auto& s = stage();
    s.quiet = true;
    int ticks = 0;
    auto failing = s.StartSequence(throwsAfterAWait("plain"));
    auto outer = s.StartSequence(awaitsAThrowingChild());
    auto condition = s.StartSequence(waitsOnAThrowingCondition());
    // Started last, so it is resumed after the three that fail in the same frame; it must still
    // get its turn.
    auto healthy = s.StartSequence(ticker("healthy", &ticks));
    frames(1);
    EXPECT_TRUE(logged("plain failed"));
    EXPECT_TRUE(logged("inner failed"));
    EXPECT_TRUE(logged("condition failed"));
    EXPECT_FALSE(failing.running());
    EXPECT_FALSE(outer.running());
    EXPECT_FALSE(condition.running());
    EXPECT_THAT(trail(), ::testing::IsSupersetOf(
                             {"plain.local~@1", "inner.local~@1", "outer.local~@1", "condition.local~@1"}));
    EXPECT_EQ(count("outer continues@1"), 0);
    EXPECT_EQ(count("condition passed@1"), 0);
    frames(2);
    EXPECT_TRUE(healthy.running());
    // One tick at the start and three frames make 4, so the failures cost the healthy sequence no
    // frame.
    EXPECT_EQ(ticks, 4);
}

// The refused sequence gives a handle that is already done and a log line. It is not kept for
// later: had it been, its zero wait would leave "never@1" in the first frame after reactivation.
TEST_F(SequenceTest, NothingStartsOnAnInactiveObject) {
    auto& s = stage();
    s.gameObject().SetActive(false);
    auto h = s.StartSequence(waitSeconds(0.0f, "never"));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(logged("sequence not started"));
    EXPECT_EQ(s.runningSequences(), 0u);
    s.gameObject().SetActive(true);
    frames(2);
    EXPECT_THAT(trail(), ::testing::Not(::testing::Contains("never@1")));
}

}  // namespace
}  // namespace hp
