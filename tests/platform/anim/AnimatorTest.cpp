// Animator state machines (transitions, exit times, cross-fades, overrides, hashes, behaviours,
// parameters), root motion with and without OnAnimatorMove, update modes, the legacy clip player and
// the controller file errors.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/JobPool.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Takes over root motion: records what it was handed and applies half of it.
class AnimTestMover : public Behaviour {
public:
    // Sums the full motion handed over, while the object itself moves by only half of it. A test
    // can so tell what was offered from what was applied.
    Vector3 total{0.0f};
    void OnAnimatorMove() override {
        // The delta belongs to the evaluation that is calling this hook, so it has to be read anew
        // in each call.
        Vector3 d = GetComponent<Animator>()->deltaPosition();
        total += d;
        transform().setPosition(transform().position() + d * 0.5f);
    }
};
HP_REFLECT(AnimTestMover);

// Another handler; bigger, so that it does not take a removed AnimTestMover's place in memory.
class AnimTestOtherMover : public Behaviour {
public:
    Vector3 total{0.0f};
    double padding[16] = {};
    void OnAnimatorMove() override { total += GetComponent<Animator>()->deltaPosition(); }
};
HP_REFLECT(AnimTestOtherMover);

// A component without the root-motion hook, met before the handler on every evaluation.
class AnimTestBystander : public Behaviour {};
HP_REFLECT(AnimTestBystander);

std::vector<std::string>& stateCalls() {
    // Shared by both behaviour classes below and alive for the whole process, so the fixture
    // clears it before each test.
    static std::vector<std::string> calls;
    return calls;
}

// Like the crowd's interaction reset: clears the interaction flags when its state is left.
class AnimTestResetFlags : public StateMachineBehaviour {
public:
    // Static because the tests hold no pointer to the behaviour objects behind a controller.
    static int updates;
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override {
        // Entry is matched by the short state name and exit by the full path, so the two hooks
        // cover both forms of IsName.
        stateCalls().push_back(std::string("enter ") + (s.IsName("Fight") ? "Fight" : "?") + "@" +
                               std::to_string(layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s, int layer) override {
        stateCalls().push_back(std::string("exit ") + (s.IsName("Base Layer.Fight") ? "Fight" : "?") + "@" +
                               std::to_string(layer));
        // These writes happen inside the Animator's own evaluation, so the state machine has to
        // cope with parameters that change under it.
        a.SetBool("ataca", false);
        a.SetBool("interact", false);
    }
};
int AnimTestResetFlags::updates = 0;
HP_STATE_MACHINE_BEHAVIOUR(AnimTestResetFlags);

// Notes state entries and exits of the crowd controller; a wave ends by starting the walk.
class AnimTestRecorder : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator& a, const AnimatorStateInfo& s, int layer) override {
        // The state info carries hashes, not names, so the hash goes into the record.
        stateCalls().push_back(a.name() + " enter " + std::to_string(s.shortNameHash) + "@" +
                               std::to_string(layer));
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s, int layer) override {
        stateCalls().push_back(a.name() + " exit " + std::to_string(s.shortNameHash) + "@" +
                               std::to_string(layer));
        if (s.IsName("Wave")) a.SetBool("walk", true);
    }
};
HP_STATE_MACHINE_BEHAVIOUR(AnimTestRecorder);

// Drives one member of a crowd from Update: walks, stops, waves and changes pace on its own schedule.
class AnimTestCrowdDriver : public Behaviour {
public:
    int index = 0;
    void Update() override {
        Animator* a = GetComponent<Animator>();
        // Shifts each member's schedule by seven frames per index: member 1 reaches f = 53 at
        // frame 46, member 0 only at frame 53.
        const int f = Time::frameCount() + index * 7;
        // Walks for two periods and rests for one: f = 53 and f = 106 switch the walk on, f = 159
        // gives 3 % 3 = 0 and switches it off.
        if (f % 53 == 0) a->SetBool("walk", (f / 53) % 3 != 0);
        if (f % 71 == 0) a->SetTrigger("wave");
        // f % 5 runs from 0 to 4, so the pace lies between 0.5 and 1.5.
        if (f % 29 == 0) a->SetFloat("pace", 0.5f + static_cast<float>(f % 5) * 0.25f);
    }
};
HP_REFLECT(AnimTestCrowdDriver);

// Takes the root motion of its object and meddles with the next member's Animator before that one's
// turn: reads its state, sets its trigger, changes its speed, restarts it or switches it off and on.
class AnimTestNeighbour : public Behaviour {
public:
    int index = 0;
    Animator* next = nullptr;  // non-owning: the crowd lives as long as the test
    std::vector<std::string>* seen = nullptr;
    void OnAnimatorMove() override {
        Animator* a = GetComponent<Animator>();
        // Having the hook means the Animator leaves the object where it is, so the full root pose
        // is applied here by hand.
        transform().SetPositionAndRotation(a->rootPosition(), a->rootRotation());
        if (!next) return;
        const int f = Time::frameCount() + index;
        // Notes what this member sees of its neighbour in the middle of the pass. The entry would
        // differ if the neighbour had been evaluated earlier or later than in a run on one thread.
        seen->push_back(next->GetCurrentStateName(0) + " " +
                        std::to_string(next->GetCurrentAnimatorStateInfo(0).normalizedTime));
        if (f % 37 == 0) next->SetTrigger("wave");
        // Flips between normal speed and one and a half times that.
        if (f % 41 == 0) next->speed = next->speed == 1.0f ? 1.5f : 1.0f;
        if (f % 97 == 0) next->Play("Turn", 0, 0.25f);
        if (f % 61 == 0) next->setEnabled(!next->enabled());
        // Evaluates the neighbour from inside this member's own callback, on top of its regular
        // turn in the frame.
        if (f % 89 == 0) next->Update(0.01f);
    }
};
HP_REFLECT(AnimTestNeighbour);

class AnimatorTest : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA "/anim"; }
    void SetUp() override {
        // Static records survive from test to test. They are cleared before the engine starts, and
        // the crowd test calls SetUp again for each of its runs to get the same clean start.
        stateCalls().clear();
        AnimTestResetFlags::updates = 0;
        EngineFixture::SetUp();
    }
    // Makes an object with an Animator that can be used at once: assigning the controller
    // initialises it without a frame. The check is an EXPECT because the ASSERT macros return
    // nothing and cannot stand in a function that returns a reference.
    Animator& animated(const std::string& controller, const std::string& objectName = "Actor") {
        GameObject& o = GameObject::Create(objectName);
        Animator& a = o.AddComponent<Animator>();
        a.setRuntimeAnimatorController(Resources::Load<RuntimeAnimatorController>("AnimTest/" + controller));
        EXPECT_TRUE(a.isInitialized()) << controller;
        return a;
    }
};

TEST_F(AnimatorTest, TriggerCrossFadesToTheNextState) {
    Animator& a = animated("Door");
    AnimatorStateInfo idle = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(idle.IsName("Idle"));
    EXPECT_TRUE(idle.IsName("Base Layer.Idle"));
    EXPECT_FALSE(idle.IsName("Opened"));
    EXPECT_TRUE(idle.IsTag("Resting"));
    EXPECT_FALSE(a.IsInTransition(0));

    a.SetTrigger("Open");
    // One frame starts the fade. Until it ends the old state stays the current one and the target
    // is reported as the next.
    frames(1);
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Opened"));
    EXPECT_FALSE(a.GetBool("Open")) << "the transition consumes its trigger";

    advance(0.3);  // the fade lasts 0.25 s
    EXPECT_FALSE(a.IsInTransition(0));
    // Without a transition there is no next state, and its info reads as hash 0.
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).fullPathHash, 0);
    AnimatorStateInfo opened = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(opened.IsName("Opened"));
    EXPECT_FLOAT_EQ(opened.length, 2.0f);
    EXPECT_FALSE(opened.loop);

    advance(3.0);  // a clip that does not loop still counts on past 1
    float later = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_GT(later, 1.5f);
    // Normalised time counts clip lengths, so three seconds of a two-second clip add 1.5.
    EXPECT_NEAR(later - opened.normalizedTime, 3.0f / 2.0f, 0.02f);
}

TEST_F(AnimatorTest, FirstTransitionWhoseConditionsHoldIsTaken) {
    struct Case {
        const char* label;
        std::function<void(Animator&)> set;
        const char* expected;
    } cases[] = {
        {"nothing holds", [](Animator&) {}, "Start"},
        {"Equals before NotEqual", [](Animator& a) { a.SetInteger("choice", 2); }, "Equals2"},
        {"IfNot and Equals together",
         [](Animator& a) {
             // Both conditions of the NotFlag transition have to hold. With choice at 5 but flag
             // left at its default, the case after this one falls through to NotZero.
             a.SetInteger("choice", 5);
             a.SetBool("flag", false);
         },
         "NotFlag"},
        {"one condition of two fails", [](Animator& a) { a.SetInteger("choice", 5); }, "NotZero"},
        {"Greater is strict", [](Animator& a) { a.SetFloat("speed", 0.5f); }, "Start"},
        {"Greater", [](Animator& a) { a.SetFloat("speed", 0.6f); }, "Fast"},
        {"Less", [](Animator& a) { a.SetFloat("speed", -0.6f); }, "Slow"},
        {"NotEqual", [](Animator& a) { a.SetInteger("choice", 3); }, "NotZero"},
        {"trigger", [](Animator& a) { a.SetTrigger("go"); }, "Triggered"},
    };
    for (const Case& c : cases) {
        // Every case gets an Animator of its own, so parameters set for one cannot decide another.
        Animator& a = animated("Conditions", c.label);
        c.set(a);
        a.Update(0.0f);  // re-checks transitions without moving time
        EXPECT_EQ(a.GetCurrentStateName(0), std::string("Base Layer.") + c.expected) << c.label;
        // The new state has been entered but no time has been spent in it, since the step was
        // zero.
        EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << c.label;
        EXPECT_FALSE(a.GetBool("go")) << c.label;
    }
}

// An exit time below 1 comes round in every loop, while one above 1 is counted from the state's
// start and reached once. A mark counts only in the step that passes it, and only if the other
// conditions hold then.
TEST_F(AnimatorTest, ExitTimesAreReachedOncePerLoopOrOnceAtTheirTime) {
    Animator& a = animated("ExitTimes");
    // 0.85 stays short of the 0.9 mark; the next step takes the time to 0.95.
    a.Update(0.85f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Intro"));
    a.Update(0.1f);  // passes 0.9
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Main"));

    a.Update(0.7f);  // passes 0.5 with the condition off
    a.SetBool("wave", true);
    // The condition holds now, but the time is at 0.7 and the 0.5 mark was passed in an earlier
    // step, so nothing happens.
    a.Update(0.0f);
    a.Update(0.7f);  // 1.4: the next 0.5 mark (1.5) is not reached yet
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Main"));
    // 1.4 + 0.2 = 1.6 passes the mark at 1.5, this time with the condition on.
    a.Update(0.2f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Wave"));

    a.Play("Late");
    a.Update(1.5f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Late")) << "an exit time of 2 waits two loops";
    // 1.5 + 0.6 = 2.1, just past the second loop.
    a.Update(0.6f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("After"));

    a.Play("Instant");
    a.Update(0.0f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("After")) << "exit time 0 is reached at the start";
}

TEST_F(AnimatorTest, OverrideControllerReplacesClipsByName) {
    auto base = Resources::Load<AnimatorController>("AnimTest/Worker");
    ASSERT_TRUE(base);
    Animator& worker = animated("Worker", "Worker");
    Animator& plain = animated("Worker", "Plain");
    // A value other than the default, so the reset that comes with the new controller can be seen.
    worker.SetInteger("Num_Mercadeiro", 7);

    auto ov = std::make_shared<AnimatorOverrideController>(base);
    // After the name come the length in seconds, the loop flag, the movement per second and the
    // turn in degrees per second. The movement does not depend on the clip's length: one second of
    // this clip moves one unit.
    ov->set("state1", AnimationClip{"hammer", 4.0f, true, Vector3(0, 0, 1), 0.0f});
    worker.setRuntimeAnimatorController(ov);
    worker.Update(0.0f);
    EXPECT_EQ(worker.GetInteger("Num_Mercadeiro"), 0) << "a new controller starts from the defaults";
    EXPECT_FLOAT_EQ(worker.GetCurrentAnimatorStateInfo(0).length, 4.0f);
    EXPECT_FLOAT_EQ(plain.GetCurrentAnimatorStateInfo(0).length, 1.0f) << "the base is shared, not changed";
    EXPECT_EQ(ov->get("state1").name, "hammer");
    // A clip without a replacement reads as the base controller's own.
    EXPECT_EQ(ov->get("state9").name, "state9");

    worker.Update(1.0f);  // the replacement clip's root motion
    EXPECT_NEAR(worker.deltaPosition().z, 1.0f, 1e-4f);
    // One second of the four-second replacement; with the base clip it would have been a whole
    // loop.
    EXPECT_NEAR(worker.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);

    ov->set("state9", AnimationClip{"trade", 2.0f, true});  // changes after assignment apply
    worker.Play("Transaction");
    EXPECT_FLOAT_EQ(worker.GetCurrentAnimatorStateInfo(0).length, 2.0f);

    auto fromFile = Resources::Load<RuntimeAnimatorController>("AnimTest/WorkerOverride");
    ASSERT_TRUE(fromFile);
    // The override read from a file takes the same path as one built in code, so plain now has the
    // longer clip as well.
    plain.setRuntimeAnimatorController(fromFile);
    EXPECT_FLOAT_EQ(plain.GetCurrentAnimatorStateInfo(0).length, 4.0f);
    bool hammerLoaded = false;
    for (const AnimationClip& c : AnimationClip::LoadedClips()) hammerLoaded |= c.name == "hammer";
    EXPECT_TRUE(hammerLoaded);
}

TEST_F(AnimatorTest, StatesLayersAndParametersAreFoundByNameAndHash) {
    // The value does not fit a signed int, so the cast turns it negative, which is how hashes
    // appear in this interface.
    EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int>(0xCBF43926u)) << "CRC-32 check value";
    EXPECT_EQ(Animator::StringToHash(""), 0);
    // The short name and the full path have different hashes, and Play below takes either.
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("Base Layer.Idle"));

    Animator& a = animated("Door");
    AnimatorStateInfo idle = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(idle.shortNameHash, Animator::StringToHash("Idle"));
    EXPECT_EQ(idle.fullPathHash, Animator::StringToHash("Base Layer.Idle"));

    a.Play(Animator::StringToHash("Base Layer.Opened"), 0, 0.5f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Opened"));
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a.Play(Animator::StringToHash("Idle"));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // An unknown state is reported and the current one goes on.
    a.Play("Nope");
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(logged("state 'Nope' could not be found"));
    EXPECT_TRUE(a.HasState(0, Animator::StringToHash("Opened")));
    EXPECT_FALSE(a.HasState(0, Animator::StringToHash("Nope")));

    EXPECT_EQ(a.layerCount(), 1);
    EXPECT_EQ(a.GetLayerIndex("Base Layer"), 0);
    EXPECT_EQ(a.GetLayerIndex("Upper"), -1);
    // A bad layer index gives an info with hash 0 and a log line, so callers need not check the
    // index to avoid a crash.
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(3).fullPathHash, 0);
    EXPECT_TRUE(logged("invalid layer index 3"));

    ASSERT_EQ(a.parameterCount(), 1);
    EXPECT_EQ(a.parameters()[0].name, "Open");
    EXPECT_EQ(a.parameters()[0].type, AnimatorControllerParameterType::Trigger);
    // Nothing is evaluated between here and the reset, so no transition can use the trigger up
    // first.
    a.SetTrigger(Animator::StringToHash("Open"));
    EXPECT_TRUE(a.GetBool("Open"));
    a.ResetTrigger("Open");
    EXPECT_FALSE(a.GetBool("Open"));
    a.SetFloat("Open", 1.0f);
    EXPECT_TRUE(logged("parameter 'Open' is not a Float"));
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectUnlessAComponentTakesItOver) {
    struct Case {
        const char* label;
        bool applyRootMotion;
        bool handler;
        float moved;  // fraction of the walked distance the object ends up moved
        bool bystander = false;
    } cases[] = {
        {"applied", true, false, 1.0f},
        {"not applied", false, false, 0.0f},
        {"handed to OnAnimatorMove", true, true, 0.5f},
        {"applied past a component without the hook", true, false, 1.0f, true},
        {"handed over past a component without the hook", true, true, 0.5f, true},
    };
    for (const Case& c : cases) {
        Animator& a = animated("Walker", c.label);
        Transform& tr = a.transform();
        // The walk goes along the object's own forward axis. With the object turned, all movement
        // must show in x, and z must stay at 0.
        tr.setRotation(Euler(0, 90, 0));  // facing +x
        a.applyRootMotion = c.applyRootMotion;
        // Added before the handler, so a search through the components meets it first and has to
        // go on.
        if (c.bystander) a.gameObject().AddComponent<AnimTestBystander>();
        AnimTestMover* mover = c.handler ? &a.gameObject().AddComponent<AnimTestMover>() : nullptr;
        a.SetBool("walk", true);
        // Time is measured, not taken as 2.0, because advance() goes by whole frames.
        double start = Time::timeAsDouble();
        advance(2.0);
        // The first evaluation switches to the walk; it moves from the next one on at 1.5 m/s.
        float walked = 1.5f * static_cast<float>(Time::timeAsDouble() - start - 1.0 / 60.0);
        EXPECT_NEAR(tr.position().x, walked * c.moved, 0.01f) << c.label;
        EXPECT_NEAR(tr.position().z, 0.0f, 1e-4f) << c.label;
        // The delta is worked out in every case, even where nothing applies it to the object.
        EXPECT_NEAR(a.deltaPosition().x, 1.5f / 60.0f, 1e-4f) << c.label;
        if (mover) {
            EXPECT_NEAR(mover->total.x, walked, 0.01f) << c.label;
        }
        Destroy(a.gameObject());
    }

    Animator& turner = animated("Walker", "Turner");
    turner.applyRootMotion = true;
    turner.Play("Turn");
    turner.Update(0.5f);
    // Turn runs at 90 degrees per second, so half a second gives 45.
    EXPECT_NEAR(turner.transform().eulerAngles().y, 45.0f, 0.01f);
    EXPECT_NEAR(turner.angularVelocity().y, 90.0f, 0.01f);
    turner.transform().setLocalScale(Vector3(2.0f));
    turner.Play("Walk");
    turner.Update(1.0f);
    EXPECT_NEAR(Distance(turner.rootPosition(), turner.transform().position()), 0.0f, 1e-5f);
    // 1.5 m/s for one second, doubled by the scale of 2, gives 3.
    EXPECT_NEAR(Magnitude(turner.deltaPosition()), 3.0f, 1e-4f) << "root motion scales with the object";

    // One handler replaced by another while the object's component count ends up as it was.
    Animator& swapped = animated("Walker", "Swapped");
    swapped.SetBool("walk", true);
    AnimTestMover& first = swapped.gameObject().AddComponent<AnimTestMover>();
    advance(0.5);
    ASSERT_GT(first.total.z, 0.0f);
    Destroy(first);
    // Lets the destruction take effect before the second handler is added. The number of
    // components is then the same as before, so it cannot be used to notice the exchange.
    frames(1);
    AnimTestOtherMover& second = swapped.gameObject().AddComponent<AnimTestOtherMover>();
    advance(0.5);
    // Half a second at 1.5 m/s would give 0.75; the lower bound leaves room for frames lost at the
    // start.
    EXPECT_GT(second.total.z, 0.6f) << "the new handler takes the root motion";
}

// The exit hook runs when the fade away from a state completes, not when it starts. Up to then the
// state's flags stay set, which the checks in the middle of the fade rely on.
TEST_F(AnimatorTest, StateBehaviourExitClearsParametersWhenTheStateIsLeft) {
    Animator& a = animated("Interaction");
    a.SetBool("interact", true);
    a.SetBool("ataca", true);
    a.Update(0.0f);  // Idle -> Fight starts (0.2 s)
    EXPECT_EQ(stateCalls(), std::vector<std::string>{"enter Fight@0"});
    a.Update(0.25f);  // the fade completes; Fight plays
    a.Update(0.8f);   // Fight passes its exit time: the fade back starts, Fight still plays
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetBool("ataca"));
    EXPECT_EQ(stateCalls().size(), 1u);
    a.Update(0.25f);  // the fade back completes: Fight is exited
    EXPECT_EQ(stateCalls(), (std::vector<std::string>{"enter Fight@0", "exit Fight@0"}));
    EXPECT_FALSE(a.GetBool("ataca"));
    EXPECT_FALSE(a.GetBool("interact"));
    // Three of the four Update calls above reach the state's update hook.
    EXPECT_EQ(AnimTestResetFlags::updates, 3);
    a.Update(0.0f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FALSE(a.IsInTransition(0)) << "the cleared flag keeps Idle from fading back";
}

// Tells three resets apart: WriteDefaultValues restores the parameters and keeps the states,
// Rebind restores both, and hiding the object restores the parameters unless
// keepAnimatorStateOnDisable is set.
TEST_F(AnimatorTest, ParametersGoBackToTheirDefaults) {
    Animator& a = animated("Interaction");
    GameObject& o = a.gameObject();
    auto scramble = [&] {
        // Each value differs from its default, and ataca also opens the way out of Idle, so the
        // next evaluation starts a fade.
        a.SetInteger("action", 8);
        a.SetFloat("mood", 0.9f);
        a.SetBool("ataca", true);
    };
    scramble();
    a.Update(0.0f);
    ASSERT_TRUE(a.IsInTransition(0));
    a.WriteDefaultValues();
    EXPECT_EQ(a.GetInteger("action"), 3);
    EXPECT_FLOAT_EQ(a.GetFloat("mood"), 0.5f);
    EXPECT_FALSE(a.GetBool("ataca"));
    EXPECT_TRUE(a.IsInTransition(0)) << "states are kept";

    scramble();
    a.Rebind();
    EXPECT_EQ(a.GetInteger("action"), 3);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    scramble();
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_EQ(a.GetInteger("action"), 3) << "hiding resets the animator";
    a.keepAnimatorStateOnDisable = true;
    scramble();
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_EQ(a.GetInteger("action"), 8);

    a.SetFloat("mood", 0.5f);
    a.SetFloat("mood", 1.5f, 1.0f, 1.0f);  // halfway with equal damping and frame time
    // From 0.5 towards 1.5 the distance is 1; half of it is covered, which gives 1.0.
    EXPECT_FLOAT_EQ(a.GetFloat("mood"), 1.0f);
}

// A crowd whose members drive themselves, take root motion in every way and meddle with each other
// from OnAnimatorMove plays out the same whether the pass runs on one thread or several.
TEST_F(AnimatorTest, CrowdPlaysTheSameOnOneThreadAndOnSeveral) {
    constexpr int kCrowd = 320;  // enough for the pool to split it into several ranges
    auto run = [&](size_t threads) {
        // Each run needs a fresh engine, since the members' schedules come from the frame count.
        // Every Animator pointer of the run before is invalid from here on.
        TearDown();
        SetUp();
        JobPool::shared().setThreadCount(threads);
        std::vector<std::string> record;
        std::vector<Animator*> crowd;
        for (int i = 0; i < kCrowd; ++i) {
            Animator& a = animated("Crowd", "C" + std::to_string(i));
            a.transform().setPosition(Vector3(static_cast<float>(i), 0.0f, 0.0f));
            // Two of three members apply root motion and one of four runs on unscaled time. As 3
            // and 4 share no factor, all combinations occur.
            a.applyRootMotion = i % 3 != 2;
            if (i % 4 == 1) a.updateMode = AnimatorUpdateMode::UnscaledTime;
            a.gameObject().AddComponent<AnimTestCrowdDriver>().index = i;
            crowd.push_back(&a);
        }
        // Even members meddle with the odd one after them. kCrowd has to be even, so that the last
        // one, 318, still finds member 319.
        for (int i = 0; i < kCrowd; i += 2) {
            auto& n = crowd[i]->gameObject().AddComponent<AnimTestNeighbour>();
            n.index = i;
            n.next = crowd[i + 1];
            // All neighbours append to one list without a lock, so the root-motion hooks must run
            // one at a time even when the pool has several threads.
            n.seen = &record;
        }
        for (int frame = 0; frame < 300; ++frame) {
            frames(1);
            for (Animator* a : crowd) {
                const Vector3 p = a->transform().position();
                // The hexadecimal format writes the floats exactly, so a difference in the last
                // bit shows up in the text.
                record.push_back(fmt::format("{} {} {} {:a} {:a} {:a} {}", a->name(),
                                             a->GetCurrentStateName(0), a->GetCurrentStateName(1),
                                             a->GetCurrentAnimatorStateInfo(0).normalizedTime, p.x, p.z,
                                             a->transform().eulerAngles().y));
            }
        }
        // The order in which states were entered and left has to match as well, not just the
        // poses.
        record.insert(record.end(), stateCalls().begin(), stateCalls().end());
        // The pool is shared by the whole process, so this run's thread count is not left behind.
        JobPool::shared().setThreadCount(0);
        return record;
    };
    const std::vector<std::string> one = run(1);
    const std::vector<std::string> four = run(4);
    // The loop below indexes both lists by the first one's size, so the sizes must agree first.
    ASSERT_EQ(one.size(), four.size());
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << "entry " << i;
    // Two runs in which nothing happened would match as well, so the record must show that waves
    // and turns took place.
    bool waved = false, turned = false;
    for (const std::string& line : one) {
        waved |= line.find("Base Layer.Wave") != std::string::npos;
        turned |= line.find("Base Layer.Turn") != std::string::npos;
    }
    EXPECT_TRUE(waved && turned) << "the crowd goes through its states";
}

// A prepared evaluation is used only while nothing it started from has changed.
TEST_F(AnimatorTest, PreparedFrameMatchesAWholeEvaluationOrIsRefused) {
    struct Case {
        const char* label;
        std::function<void(Animator&)> meddle;
        float step;  // handed to finishPreparedFrame (prepared with 0.1)
        bool used;
    } cases[] = {
        {"untouched", [](Animator&) {}, 0.1f, true},
        {"a trigger set", [](Animator& a) { a.SetTrigger("wave"); }, 0.1f, false},
        {"a float set", [](Animator& a) { a.SetFloat("pace", 2.0f); }, 0.1f, false},
        {"speed changed", [](Animator& a) { a.speed = 2.0f; }, 0.1f, false},
        {"played", [](Animator& a) { a.Play("Turn"); }, 0.1f, false},
        {"cross-faded", [](Animator& a) { a.CrossFade("Turn", 0.2f); }, 0.1f, false},
        {"layer weight", [](Animator& a) { a.SetLayerWeight(1, 1.0f); }, 0.1f, false},
        {"evaluated meanwhile", [](Animator& a) { a.Update(0.02f); }, 0.1f, false},
        {"rebound", [](Animator& a) { a.Rebind(); }, 0.1f, false},
        {"another step", [](Animator&) {}, 0.2f, false},
    };
    for (const Case& c : cases) {
        Animator& a = animated("Crowd", std::string("prepared ") + c.label);
        // The twin goes through the same steps but is never prepared, so it shows what a plain
        // evaluation gives.
        Animator& twin = animated("Crowd", std::string("whole ") + c.label);
        for (Animator* x : {&a, &twin}) {
            x->applyRootMotion = true;
            x->SetBool("walk", true);
            x->Update(0.3f);
        }
        const AnimatorStateInfo before = a.GetCurrentAnimatorStateInfo(0);
        // Computes the step ahead without making it visible; finishPreparedFrame either puts the
        // result in place or refuses it.
        ASSERT_TRUE(a.prepareFrame(0.1f)) << c.label;
        EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, before.normalizedTime)
            << c.label << ": preparing shows nothing yet";
        EXPECT_EQ(a.IsInTransition(0), twin.IsInTransition(0)) << c.label;
        // Comes after the preparation, so the prepared result rests on values that no longer hold.
        c.meddle(a);
        c.meddle(twin);
        ASSERT_EQ(a.finishPreparedFrame(c.step), c.used) << c.label;
        // After a refusal the caller has to evaluate the frame itself. After a success it must
        // not, or the step would count twice.
        if (!c.used) a.Update(c.step);
        twin.Update(c.step);
        EXPECT_EQ(a.GetCurrentStateName(0), twin.GetCurrentStateName(0)) << c.label;
        // Compared for equality without a tolerance, since the prepared path has to give the same
        // floats as the plain one.
        EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime,
                  twin.GetCurrentAnimatorStateInfo(0).normalizedTime)
            << c.label;
        EXPECT_EQ(a.IsInTransition(0), twin.IsInTransition(0)) << c.label;
        EXPECT_EQ(a.deltaPosition(), twin.deltaPosition()) << c.label;
        EXPECT_EQ(a.transform().position(), twin.transform().position()) << c.label;
        EXPECT_FALSE(a.finishPreparedFrame(c.step)) << c.label << ": a prepared frame is used once";
    }
    auto ov =
        std::make_shared<AnimatorOverrideController>(Resources::Load<AnimatorController>("AnimTest/Crowd"));
    Animator& overridden = animated("Crowd", "overridden");
    overridden.setRuntimeAnimatorController(ov);
    EXPECT_FALSE(overridden.prepareFrame(0.1f)) << "an override's clips may change at any time";
}

TEST_F(AnimatorTest, EachUpdateModeFollowsItsClock) {
    struct Case {
        AnimatorUpdateMode mode;
        float timeScale;
        bool enabled;
        float expected;  // normalised time of a 1 s looping idle after one real second
    } cases[] = {
        {AnimatorUpdateMode::Normal, 1.0f, true, 1.0f},
        {AnimatorUpdateMode::Normal, 0.0f, true, 0.0f},
        {AnimatorUpdateMode::UnscaledTime, 0.0f, true, 1.0f},
        {AnimatorUpdateMode::AnimatePhysics, 1.0f, true, 1.0f},
        {AnimatorUpdateMode::AnimatePhysics, 0.0f, true, 0.0f},
        {AnimatorUpdateMode::Normal, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        Animator& a = animated("Door");
        a.updateMode = c.mode;
        a.setEnabled(c.enabled);
        // Written in every case, so a scale of 0 does not carry over to the next; the last case
        // leaves it at 1.
        Time::setTimeScale(c.timeScale);
        advance(1.0);
        // The tolerance covers nearly two frames of 1/60 s.
        EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, c.expected, 0.03f)
            << static_cast<int>(c.mode) << " at time scale " << c.timeScale
            << (c.enabled ? "" : ", disabled");
        Destroy(a.gameObject());
    }
}

TEST_F(AnimatorTest, BadControllerFilesAreReportedAndTheRestLoads) {
    // Faults in the file as a whole or in its states reject the controller. A faulty transition is
    // dropped and the rest loads, so BadTransition appears twice, once for each of its messages.
    struct Case {
        const char* file;
        bool loads;
        const char* message;
    } cases[] = {
        {"Broken", false, "not a JSON object"},
        {"WrongKindType", false, "a value has the wrong type"},
        {"NoLayers", false, "at least one layer"},
        {"DuplicateState", false, "duplicate state 'A'"},
        {"BadTransition", true, "unknown parameter 'nope'"},
        {"BadTransition", true, "mode 'Greater' does not fit parameter 'x'"},
        {"Deep", false, "nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        auto ctrl = Resources::Load<AnimatorController>(std::string("AnimTest/") + c.file);
        EXPECT_EQ(static_cast<bool>(ctrl), c.loads) << c.file;
        EXPECT_TRUE(logged(std::string("controller 'AnimTest/") + c.file)) << c.file;
        EXPECT_TRUE(logged(c.message)) << c.message;
    }
    auto partial = Resources::Load<AnimatorController>("AnimTest/BadTransition");
    ASSERT_TRUE(partial);
    // The first state loses its transitions, while the second keeps the one that is valid.
    EXPECT_TRUE(partial->layers()[0].states[0].transitions.empty());
    EXPECT_EQ(partial->layers()[0].states[1].transitions.size(), 1u);

    GameObject& o = GameObject::Create("Unwired");
    Animator& a = o.AddComponent<Animator>();
    a.controller = "AnimTest/Missing";
    EXPECT_FALSE(a.isInitialized());
    EXPECT_TRUE(logged("controller 'AnimTest/Missing' is missing or invalid"));
    // Without a controller the setters and Play change nothing, and the frames below still run.
    a.SetBool("walk", true);
    EXPECT_FALSE(a.GetBool("walk"));
    a.Play("Idle");
    frames(2);
    EXPECT_TRUE(logged("Animator on 'Unwired' has no controller"));
}

TEST_F(AnimatorTest, LegacyAnimationPlaysClipsByName) {
    GameObject& fan = GameObject::Create("Fan");
    Animation& anim = fan.AddComponent<Animation>();
    // The fan turns 180 degrees per second in a one-second loop; the bump moves 2 units per second
    // for half a second and does not loop.
    anim.clips = {AnimationClip{"CeilingFanRotate", 1.0f, true, Vector3(0.0f), 180.0f},
                  AnimationClip{"Bump", 0.5f, false, Vector3(0, 0, 2), 0.0f}};
    EXPECT_FALSE(anim.isPlaying());
    ASSERT_TRUE(anim.Play("CeilingFanRotate"));
    advance(1.0);
    EXPECT_TRUE(anim.IsPlaying("CeilingFanRotate"));
    EXPECT_NEAR(fan.transform().eulerAngles().y, 180.0f, 0.5f);

    // Takes back the fan's turn, so the bump's movement along its own forward axis shows in z.
    fan.transform().setRotation(QuatIdentity);
    ASSERT_TRUE(anim.Play("Bump"));
    advance(1.0);
    EXPECT_FALSE(anim.isPlaying()) << "a clip that does not loop stops at its end";
    // One second has passed, but the clip moves the object only for its own 0.5 s: 0.5 * 2 = 1.
    EXPECT_NEAR(fan.transform().position().z, 1.0f, 1e-3f);
    EXPECT_FALSE(anim.Play("Nope"));
    EXPECT_TRUE(logged("'Nope' could not be played"));

    // clip is the one that starts when the object is enabled, whichever was played by name before.
    anim.clip = anim.clips[0];
    fan.SetActive(false);
    EXPECT_FALSE(anim.isPlaying());
    fan.SetActive(true);
    EXPECT_TRUE(anim.IsPlaying("CeilingFanRotate")) << "plays its clip automatically when enabled";
}

}  // namespace
}  // namespace hp
