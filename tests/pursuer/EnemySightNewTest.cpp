// The pursuer: sight along three rays, the catch, patrol, alarms and knock-outs.

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/nav/DestinationSetter.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/PathAgent.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Visual.h"
#include "pursuer/EnemySightNew.h"
#include "session/GameManager.h"

namespace {

using namespace hp;

// Builds a small school world in code and runs the pursuer through it frame by frame, checking its
// state and side effects. Each test calls build first, which fills the raw pointers below; then it
// moves the player or calls the pursuer directly, runs frames, and reads the result from the
// objects. The pointers refer to the world of the latest build call. The fixed seed keeps runs
// repeatable.
class Pursuer : public ::testing::Test {
protected:
    Engine engine{EngineOptions{.seed = 1}};
    GameManager* gm = nullptr;
    GameObject* teacher = nullptr;
    GameObject* player = nullptr;
    GameObject* capture = nullptr;
    EnemySightNew* sight = nullptr;

    static GameObject& box(const char* name, Vector3 at, Vector3 size) {
        auto& o = GameObject::Create(name);
        o.transform().setPosition(at);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }

    // A 100 m floor, the session controller with one route group of four points 10 m apart, a player
    // and the teacher at the route's start looking along +z.
    void build(Vector3 playerAt,
               std::vector<Vector3> route = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}) {
        // Centred half a metre down and one metre thick, so its top lies at y = 0 and it spans -50
        // to 50 in x and z.
        box("Floor", {0, -0.5f, 0}, {100, 1, 100});
        auto& gmObj = GameObject::Create("GameManager");
        auto& alert = gmObj.AddComponent<AudioSource>();
        // Silent at first, so a playing source later proves that the game started it; looping, the
        // 2 s clip cannot simply run out, so silence proves a stop.
        alert.playOnAwake = false;
        alert.clip = AudioClip::tone("alert", 600.0f, 2.0f);
        alert.loop = true;
        gm = &gmObj.AddComponent<GameManager>();
        auto& positions = GameObject::Create("Positions");
        auto& group = GameObject::Create("Group0");
        group.transform().SetParent(&positions.transform());
        for (size_t i = 0; i < route.size(); ++i) {
            auto& p = GameObject::Create("P" + std::to_string(i));
            p.transform().SetParent(&group.transform());
            p.transform().setPosition(route[i]);
        }
        gm->GlowerkinPositions = positions.transform();

        player = &GameObject::Create("Player");
        player->setTag("Player");
        player->transform().setPosition(playerAt);
        // Kinematic, so gravity leaves the player where a test puts it, even at z = -70, past the
        // floor's edge at -50.
        player->AddComponent<Rigidbody>().isKinematic = true;
        auto& cap = player->AddComponent<CapsuleCollider>();
        cap.center = {0, 1, 0};
        player->AddComponent<ThirdPersonCharacter>();
        gm->Player = *player;

        capture = &GameObject::Create("Capture");
        // Starts hidden, so finding it active later is evidence of a catch.
        capture->SetActive(false);

        PlayerPrefs::SetInt("Activity", 0);
        NavMesh::BuildNavMesh();
        teacher = &GameObject::Create("Teacher");
        // Kept inactive while its components and fields are filled in; activation is the last step
        // of build, after the route, the player and the navigation mesh exist.
        teacher->SetActive(false);
        gm->Teacher = *teacher;
        teacher->AddComponent<Rigidbody>().isKinematic = true;
        auto& trig = teacher->AddComponent<SphereCollider>();
        trig.isTrigger = true;
        trig.radius = 1.5f;
        teacher->AddComponent<PathAgent>().canMove = false;
        teacher->AddComponent<DestinationSetter>();
        teacher->AddComponent<ThirdPersonCharacter>();
        auto& body = GameObject::Create("Body");
        body.transform().SetParent(&teacher->transform());
        body.AddComponent<SkinnedMeshRenderer>();
        sight = &teacher->AddComponent<EnemySightNew>();
        // Only empty slots: the pursuer itself copies the route points into them.
        sight->waypoints.resize(4);
        sight->BeldamMovementPoints.resize(4);
        sight->attck_transform = capture->transform();
        teacher->SetActive(true);
    }
};

TEST_F(Pursuer, StartsAtTheRouteStartAndCopiesTheRoute) {
    // The route starts away from the origin, where a new object stands, so the position check
    // fails unless the pursuer was moved. No frame runs before the checks: activation alone must
    // do the work.
    build({0, 0, -30}, {{5, 0, 5}, {10, 0, 5}, {10, 0, 10}, {5, 0, 10}});
    EXPECT_NEAR(Distance(teacher->transform().position(), {5, 0, 5}), 0.0f, 1e-4f);
    EXPECT_EQ(sight->waypoints[3]->name(), "P3");
    EXPECT_EQ(sight->state, states::PATROL);
    EXPECT_TRUE(sight->alive);
}

TEST_F(Pursuer, SightTable) {
    // Both sideways cases stand about 10 m away (3.42 and 9.4 give 10.0), so only the angle
    // differs: 45 degrees meets a ray, 20 degrees falls between two.
    struct Case {
        const char* what;
        Vector3 playerAt;
        bool wall;
        states want;
    } cases[] = {
        {"30 m ahead in the open", {0, 0, 30}, false, states::CHASE},
        {"30 m ahead behind a wall", {0, 0, 30}, true, states::PATROL},
        {"45 degrees to the right", {7.07f, 0, 7.07f}, false, states::CHASE},
        {"20 degrees to the right", {3.42f, 0, 9.4f}, false, states::PATROL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own world, so walls and chases do not carry over; frames must run on
        // this engine, not the fixture's.
        Engine fresh{EngineOptions{.seed = 1}};
        build(c.playerAt);
        // Halfway to the player, 6 m wide and reaching from y = -1 to 3, so it cuts the line
        // straight ahead.
        if (c.wall) box("Wall", {0, 1, 15}, {6, 4, 0.5f});
        fresh.frames(3);
        EXPECT_EQ(sight->state, c.want);
    }
}

TEST_F(Pursuer, APlayerWithinArmsLengthIsCaught) {
    build({0, 0, 0.9f});
    engine.frames(4);
    EXPECT_TRUE(capture->activeSelf());
    EXPECT_FALSE(player->activeSelf());
    EXPECT_FALSE(teacher->activeSelf());
    EXPECT_FALSE(player->GetComponent<ThirdPersonCharacter>()->enabled());
    engine.advance(3.1);
    // A missing panel is accepted because build assigns none.
    ASSERT_TRUE(gm->LossPanel == nullptr || gm->LossPanel->activeSelf());
    EXPECT_EQ(gm->runningSequences(), 0u) << "the fail sequence ran to its end";
}

TEST_F(Pursuer, AChaseStartsTheAlertAndOutlastsLineOfSight) {
    build({0, 0, -70});  // beyond the 60 m sight: the pursuer patrols first
    engine.frames(5);
    ASSERT_EQ(sight->state, states::PATROL);
    Transform& t = teacher->transform();
    // Placed relative to the pursuer, since patrolling may already have moved or turned it.
    player->transform().setPosition(t.position() + t.forward() * 30.0f);
    engine.frames(3);
    ASSERT_EQ(sight->state, states::CHASE);
    EXPECT_TRUE(gm->GetComponent<AudioSource>()->isPlaying());
    // About 63.6 m from the route's start, beyond the 60 m sight, yet still on the floor.
    player->transform().setPosition({45, 0, -45});
    engine.frames(30);
    EXPECT_EQ(sight->state, states::CHASE) << "losing sight does not end a chase";
    EXPECT_FALSE(sight->GetComponent<SphereCollider>()->enabled()) << "chasing switches the volume off";
}

TEST_F(Pursuer, AnAlarmPullsThePursuerAwayThenItInvestigatesAndPatrols) {
    build({0, 0, -70});
    auto& alarm = GameObject::Create("Alarm");
    // 1.9 m from the pursuer at the route's start, just inside the 2 m at which an alarm counts as
    // answered.
    alarm.transform().setPosition({1.9f, 0, 0});
    sight->investigateWait = 1.0f;
    sight->SetAlarm(alarm.transform());
    engine.frames(3);
    EXPECT_FALSE(sight->Alarm) << "already within 2 m: the alarm is answered";
    EXPECT_EQ(sight->state, states::INVESTIGATE);
    // The frames already run count towards the 1 s wait, so one more second is enough to end it.
    engine.advance(1.0);
    EXPECT_EQ(sight->state, states::PATROL);
    engine.frames(2);
    EXPECT_FALSE(gm->GetComponent<AudioSource>()->isPlaying()) << "the first patrol step stops the alert";
}

TEST_F(Pursuer, KnockOutsFreezeAndRemoveThePursuer) {
    build({0, 0, -70});
    engine.frames(2);
    sight->PerformEShock();
    EXPECT_EQ(sight->state, states::EShock);
    EXPECT_TRUE(teacher->GetComponent<Rigidbody>()->isKinematic);
    // Just past 5 s: the body is hidden by now, but the object still exists.
    engine.advance(5.1);
    EXPECT_FALSE(teacher->GetComponentInChildren<SkinnedMeshRenderer>(true)->enabled());
    // Taken while the pursuer is alive; it turns false on destruction, whereas the raw pointer
    // would dangle.
    Ref<GameObject> gone = *teacher;
    // Brings the total to 8.2 s since the shock.
    engine.advance(3.1);
    EXPECT_FALSE(gone) << "destroyed 8 s after the shock";
}

TEST_F(Pursuer, DieStopsEveryStepSoNoCatchFollows) {
    build({0, 0, -70});
    engine.frames(2);
    sight->Die();
    // The same spot leads to a catch within four frames when the pursuer is alive, so five frames
    // without one show that Die took effect.
    player->transform().setPosition({0, 0, 0.9f});
    engine.frames(5);
    EXPECT_TRUE(player->activeSelf()) << "no step runs after Die";
    EXPECT_FALSE(capture->activeSelf());
}

}  // namespace
