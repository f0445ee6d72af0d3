// The engine clock: scaled and unscaled frame time, the fixed-step accumulator and the frame counter.

#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Steps the engine in 1/60 s frames and compares the clock's readings with times worked out by
// hand. The tests read the clock from outside, through engine().time() or the static Time calls,
// and from inside, through the copies a TimeProbe takes in its hooks. Clock state carries over
// between frames, so an expected value depends on the frames run before it.
constexpr double kFrame = 1.0 / 60.0;

// Counts fixed steps and samples the clock from inside the hooks.
class TimeProbe : public Behaviour {
public:
    int fixedSteps = 0;
    std::vector<int> fixedPerFrame;  // FixedUpdate calls seen before each Update
    // Counts up in FixedUpdate and goes back to zero in Update, so it holds the steps of the frame
    // in progress.
    int sinceUpdate = 0;
    float fixedDelta = 0.0f, fixedTime = 0.0f, updateTime = 0.0f, updateDelta = 0.0f;
    int updateFrame = 0;

    void FixedUpdate() override {
        ++fixedSteps;
        ++sinceUpdate;
        // Inside a fixed step these calls give the step length and the fixed clock, not the
        // frame's values.
        fixedDelta = Time::deltaTime();
        fixedTime = Time::time();
        EXPECT_TRUE(Time::inFixedTimeStep());
    }
    void Update() override {
        // Stored before the reset, or each entry would be zero.
        fixedPerFrame.push_back(sinceUpdate);
        sinceUpdate = 0;
        updateTime = Time::time();
        updateDelta = Time::deltaTime();
        updateFrame = Time::frameCount();
        EXPECT_FALSE(Time::inFixedTimeStep());
    }
};

class TimeTest : public test::EngineFixture {
protected:
    TimeProbe& probe() { return GameObject::Create("Clock").AddComponent<TimeProbe>(); }
};

TEST_F(TimeTest, FixedStepsFollowTheScaledClock) {
    struct Case {
        float timeScale;
        int frames;
        int steps;  // 0.02 s steps fitting in frames × 1/60 s × timeScale
    };
    // 30000 frames at 0.0001 make 0.05 s of game time, hence two steps: tiny frame times must add
    // up and not get lost.
    const Case cases[] = {
        {1.0f, 1, 0}, {1.0f, 2, 1},    {1.0f, 6, 5},   {1.0f, 60, 50},    {1.0f, 600, 500},    {0.5f, 60, 25},
        {0.5f, 5, 2}, {2.0f, 60, 100}, {0.0f, 600, 0}, {0.0001f, 600, 0}, {0.0001f, 30000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timeScale " << c.timeScale << ", " << c.frames << " frames");
        TearDown();  // a fresh engine per case: the accumulator starts empty
        SetUp();
        Time::setTimeScale(c.timeScale);
        TimeProbe& p = probe();
        frames(1);  // the probe starts after this frame's fixed steps
        // At timeScale 2 the first frame covers 0.033 s and runs one step the probe does not see,
        // so it counts 99 of the 100.
        const int firstFrameSteps = static_cast<int>(engine().time().fixedStepCount);
        frames(c.frames - 1);
        EXPECT_EQ(engine().time().fixedStepCount, static_cast<uint64_t>(c.steps));
        EXPECT_EQ(p.fixedSteps, c.steps - firstFrameSteps);
        EXPECT_NEAR(engine().time().time, c.frames * kFrame * c.timeScale, 1e-9);
    }
}

TEST_F(TimeTest, FixedStepsSpreadOverFramesAndCatchUpAfterALongFrame) {
    TimeProbe& p = probe();
    frames(12);
    // Ten steps in 0.2 s: frame 6 ends at 0.1 s with five done, and frame 7 ends at 0.117 s, short
    // of the sixth at 0.12 s.
    EXPECT_EQ(p.fixedPerFrame, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_NEAR(p.fixedDelta, 0.02f, 1e-7);
    EXPECT_NEAR(p.fixedTime, 0.2f, 1e-6) << "Time::time inside FixedUpdate is the fixed clock";

    engine().step(0.1);  // one long frame: five steps before its Update
    EXPECT_EQ(p.fixedPerFrame.back(), 5);
    engine().step(1.0);  // capped at maximumDeltaTime (1/3 s) of game time
    EXPECT_NEAR(engine().time().deltaTime, 1.0 / 3.0, 1e-6);
    EXPECT_FLOAT_EQ(engine().time().unscaledDeltaTime, 1.0f);
    // Game time goes from 0.3 s to 0.633 s, so the total rises from 15 steps to 31.
    EXPECT_EQ(p.fixedPerFrame.back(), 16);
}

TEST_F(TimeTest, DeltaTimeIsTheRealFrameTimeScaled) {
    TimeProbe& p = probe();
    frames(3);
    EXPECT_EQ(p.updateFrame, 3) << "frameCount is 1 during the first frame";
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_FLOAT_EQ(p.updateDelta, static_cast<float>(kFrame));
    EXPECT_NEAR(p.updateTime, 3 * kFrame, 1e-6);

    Time::setTimeScale(0.25f);
    frames(4);
    EXPECT_FLOAT_EQ(p.updateDelta, static_cast<float>(kFrame * 0.25));
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(kFrame));
    EXPECT_NEAR(Time::time(), 3 * kFrame + 4 * kFrame * 0.25, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 7 * kFrame, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 7 * kFrame, 1e-6);

    // A zero scale stops game time but not frames: Update still runs, and the count reaches 3 + 4
    // + 2 = 9.
    Time::setTimeScale(0.0f);
    frames(2);
    EXPECT_EQ(p.updateDelta, 0.0f);
    EXPECT_EQ(p.updateFrame, 9);
    EXPECT_NEAR(Time::time(), 3 * kFrame + 4 * kFrame * 0.25, 1e-6) << "paused";
    EXPECT_NEAR(Time::realtimeSinceStartup(), 9 * kFrame, 1e-6);
}

TEST_F(TimeTest, InvalidSettingsAreRefusedWithALogLine) {
    Time::setTimeScale(-2.0f);
    // A negative scale ends up as zero, whereas the refused fixed step below leaves 0.02 in force.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(logged("timeScale must be >= 0"));
    frames(2);
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(Time::deltaTime(), 0.0f);

    Time::setFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(logged("fixedDeltaTime must be positive"));
    Time::setFixedDeltaTime(0.05f);
    Time::setTimeScale(1.0f);
    TimeProbe& p = probe();
    // 1.017 s holds 20 whole steps of 0.05 s; the two frames at scale zero added nothing.
    frames(61);  // 1.017 s
    EXPECT_EQ(p.fixedSteps, 20);
}

}  // namespace
}  // namespace hp
