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
    Vector3 total{0.0f};
    void OnAnimatorMove() override {
        Vector3 d = GetComponent<Animator>()->deltaPosition();
        total += d;
        transform().setPosition(transform().position() + d * 0.5f);
    }
};
HP_REFLECT(AnimTestMover);

// A component without the root-motion hook, met before the handler on every evaluation.
class AnimTestBystander : public Behaviour {};
HP_REFLECT(AnimTestBystander);

std::vector<std::string>& stateCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// Like the crowd's interaction reset: clears the interaction flags when its state is left.
class AnimTestResetFlags : public StateMachineBehaviour {
public:
    static int updates;
    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override {
        stateCalls().push_back(std::string("enter ") + (s.IsName("Fight") ? "Fight" : "?") + "@" +
                               std::to_string(layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s, int layer) override {
        stateCalls().push_back(std::string("exit ") + (s.IsName("Base Layer.Fight") ? "Fight" : "?") + "@" +
                               std::to_string(layer));
        a.SetBool("ataca", false);
        a.SetBool("interact", false);
    }
};
int AnimTestResetFlags::updates = 0;
HP_STATE_MACHINE_BEHAVIOUR(AnimTestResetFlags);

class AnimatorTest : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA "/anim"; }
    void SetUp() override {
        stateCalls().clear();
        AnimTestResetFlags::updates = 0;
        EngineFixture::SetUp();
    }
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
    frames(1);
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Opened"));
    EXPECT_FALSE(a.GetBool("Open")) << "the transition consumes its trigger";

    advance(0.3);  // the fade lasts 0.25 s
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_EQ(a.GetNextAnimatorStateInfo(0).fullPathHash, 0);
    AnimatorStateInfo opened = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(opened.IsName("Opened"));
    EXPECT_FLOAT_EQ(opened.length, 2.0f);
    EXPECT_FALSE(opened.loop);

    advance(3.0);  // a clip that does not loop still counts on past 1
    float later = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_GT(later, 1.5f);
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
        Animator& a = animated("Conditions", c.label);
        c.set(a);
        a.Update(0.0f);  // re-checks transitions without moving time
        EXPECT_EQ(a.GetCurrentStateName(0), std::string("Base Layer.") + c.expected) << c.label;
        EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << c.label;
        EXPECT_FALSE(a.GetBool("go")) << c.label;
    }
}

TEST_F(AnimatorTest, ExitTimesAreReachedOncePerLoopOrOnceAtTheirTime) {
    Animator& a = animated("ExitTimes");
    a.Update(0.85f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Intro"));
    a.Update(0.1f);  // passes 0.9
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Main"));

    a.Update(0.7f);  // passes 0.5 with the condition off
    a.SetBool("wave", true);
    a.Update(0.0f);
    a.Update(0.7f);  // 1.4: the next 0.5 mark (1.5) is not reached yet
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Main"));
    a.Update(0.2f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Wave"));

    a.Play("Late");
    a.Update(1.5f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Late")) << "an exit time of 2 waits two loops";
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
    worker.SetInteger("Num_Mercadeiro", 7);

    auto ov = std::make_shared<AnimatorOverrideController>(base);
    ov->set("state1", AnimationClip{"hammer", 4.0f, true, Vector3(0, 0, 1), 0.0f});
    worker.setRuntimeAnimatorController(ov);
    worker.Update(0.0f);
    EXPECT_EQ(worker.GetInteger("Num_Mercadeiro"), 0) << "a new controller starts from the defaults";
    EXPECT_FLOAT_EQ(worker.GetCurrentAnimatorStateInfo(0).length, 4.0f);
    EXPECT_FLOAT_EQ(plain.GetCurrentAnimatorStateInfo(0).length, 1.0f) << "the base is shared, not changed";
    EXPECT_EQ(ov->get("state1").name, "hammer");
    EXPECT_EQ(ov->get("state9").name, "state9");

    worker.Update(1.0f);  // the replacement clip's root motion
    EXPECT_NEAR(worker.deltaPosition().z, 1.0f, 1e-4f);
    EXPECT_NEAR(worker.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);

    ov->set("state9", AnimationClip{"trade", 2.0f, true});  // changes after assignment apply
    worker.Play("Transaction");
    EXPECT_FLOAT_EQ(worker.GetCurrentAnimatorStateInfo(0).length, 2.0f);

    auto fromFile = Resources::Load<RuntimeAnimatorController>("AnimTest/WorkerOverride");
    ASSERT_TRUE(fromFile);
    plain.setRuntimeAnimatorController(fromFile);
    EXPECT_FLOAT_EQ(plain.GetCurrentAnimatorStateInfo(0).length, 4.0f);
    bool hammerLoaded = false;
    for (const AnimationClip& c : AnimationClip::LoadedClips()) hammerLoaded |= c.name == "hammer";
    EXPECT_TRUE(hammerLoaded);
}

TEST_F(AnimatorTest, StatesLayersAndParametersAreFoundByNameAndHash) {
    EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int>(0xCBF43926u)) << "CRC-32 check value";
    EXPECT_EQ(Animator::StringToHash(""), 0);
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
    a.Play("Nope");
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(logged("state 'Nope' could not be found"));
    EXPECT_TRUE(a.HasState(0, Animator::StringToHash("Opened")));
    EXPECT_FALSE(a.HasState(0, Animator::StringToHash("Nope")));

    EXPECT_EQ(a.layerCount(), 1);
    EXPECT_EQ(a.GetLayerIndex("Base Layer"), 0);
    EXPECT_EQ(a.GetLayerIndex("Upper"), -1);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(3).fullPathHash, 0);
    EXPECT_TRUE(logged("invalid layer index 3"));

    ASSERT_EQ(a.parameterCount(), 1);
    EXPECT_EQ(a.parameters()[0].name, "Open");
    EXPECT_EQ(a.parameters()[0].type, AnimatorControllerParameterType::Trigger);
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
        tr.setRotation(Euler(0, 90, 0));  // facing +x
        a.applyRootMotion = c.applyRootMotion;
        if (c.bystander) a.gameObject().AddComponent<AnimTestBystander>();
        AnimTestMover* mover = c.handler ? &a.gameObject().AddComponent<AnimTestMover>() : nullptr;
        a.SetBool("walk", true);
        double start = Time::timeAsDouble();
        advance(2.0);
        // The first evaluation switches to the walk; it moves from the next one on at 1.5 m/s.
        float walked = 1.5f * static_cast<float>(Time::timeAsDouble() - start - 1.0 / 60.0);
        EXPECT_NEAR(tr.position().x, walked * c.moved, 0.01f) << c.label;
        EXPECT_NEAR(tr.position().z, 0.0f, 1e-4f) << c.label;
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
    EXPECT_NEAR(turner.transform().eulerAngles().y, 45.0f, 0.01f);
    EXPECT_NEAR(turner.angularVelocity().y, 90.0f, 0.01f);
    turner.transform().setLocalScale(Vector3(2.0f));
    turner.Play("Walk");
    turner.Update(1.0f);
    EXPECT_NEAR(Distance(turner.rootPosition(), turner.transform().position()), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(turner.deltaPosition()), 3.0f, 1e-4f) << "root motion scales with the object";
}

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
    EXPECT_EQ(AnimTestResetFlags::updates, 3);
    a.Update(0.0f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FALSE(a.IsInTransition(0)) << "the cleared flag keeps Idle from fading back";
}

TEST_F(AnimatorTest, ParametersGoBackToTheirDefaults) {
    Animator& a = animated("Interaction");
    GameObject& o = a.gameObject();
    auto scramble = [&] {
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
    EXPECT_FLOAT_EQ(a.GetFloat("mood"), 1.0f);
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
        Time::setTimeScale(c.timeScale);
        advance(1.0);
        EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, c.expected, 0.03f)
            << static_cast<int>(c.mode) << " at time scale " << c.timeScale
            << (c.enabled ? "" : ", disabled");
        Destroy(a.gameObject());
    }
}

TEST_F(AnimatorTest, BadControllerFilesAreReportedAndTheRestLoads) {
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
    EXPECT_TRUE(partial->layers()[0].states[0].transitions.empty());
    EXPECT_EQ(partial->layers()[0].states[1].transitions.size(), 1u);

    GameObject& o = GameObject::Create("Unwired");
    Animator& a = o.AddComponent<Animator>();
    a.controller = "AnimTest/Missing";
    EXPECT_FALSE(a.isInitialized());
    EXPECT_TRUE(logged("controller 'AnimTest/Missing' is missing or invalid"));
    a.SetBool("walk", true);
    EXPECT_FALSE(a.GetBool("walk"));
    a.Play("Idle");
    frames(2);
    EXPECT_TRUE(logged("Animator on 'Unwired' has no controller"));
}

TEST_F(AnimatorTest, LegacyAnimationPlaysClipsByName) {
    GameObject& fan = GameObject::Create("Fan");
    Animation& anim = fan.AddComponent<Animation>();
    anim.clips = {AnimationClip{"CeilingFanRotate", 1.0f, true, Vector3(0.0f), 180.0f},
                  AnimationClip{"Bump", 0.5f, false, Vector3(0, 0, 2), 0.0f}};
    EXPECT_FALSE(anim.isPlaying());
    ASSERT_TRUE(anim.Play("CeilingFanRotate"));
    advance(1.0);
    EXPECT_TRUE(anim.IsPlaying("CeilingFanRotate"));
    EXPECT_NEAR(fan.transform().eulerAngles().y, 180.0f, 0.5f);

    fan.transform().setRotation(QuatIdentity);
    ASSERT_TRUE(anim.Play("Bump"));
    advance(1.0);
    EXPECT_FALSE(anim.isPlaying()) << "a clip that does not loop stops at its end";
    EXPECT_NEAR(fan.transform().position().z, 1.0f, 1e-3f);
    EXPECT_FALSE(anim.Play("Nope"));
    EXPECT_TRUE(logged("'Nope' could not be played"));

    anim.clip = anim.clips[0];
    fan.SetActive(false);
    EXPECT_FALSE(anim.isPlaying());
    fan.SetActive(true);
    EXPECT_TRUE(anim.IsPlaying("CeilingFanRotate")) << "plays its clip automatically when enabled";
}

}  // namespace
}  // namespace hp
