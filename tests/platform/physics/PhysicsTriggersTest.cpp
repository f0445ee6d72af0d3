// Trigger enter/exit reports: once per begin and end, to both objects, in fixed steps, including
// colliders that leave by being disabled, hidden or destroyed inside the volume.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Reflect.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace hp {
namespace {

using test::makeBox;
using test::makeCharacter;
using test::makeSphere;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Records trigger reports as "enter Name:Tag" / "exit Name:Tag".
class PhysicsTriggerProbe : public Behaviour {
public:
    std::vector<std::string> events;
    // Stays true once set, so one check at the end of a test covers the earlier reports too.
    bool outsideFixedStep = false;
    Ref<Collider> lastOther;

    void OnTriggerEnter(Collider& other) override { note("enter", other); }
    void OnTriggerExit(Collider& other) override { note("exit", other); }

private:
    void note(const char* what, Collider& other) {
        events.push_back(std::string(what) + " " + other.name() + ":" + other.tag());
        outsideFixedStep |= !Engine::current().time().inFixedStep;
        lastOther = Ref<Collider>(other);
    }
};
HP_REFLECT(PhysicsTriggerProbe);

class PhysicsTriggers : public test::EngineFixture {
protected:
    struct Scene {
        GameObject* room;
        GameObject* player;
        PhysicsTriggerProbe* roomProbe;
        PhysicsTriggerProbe* playerProbe;
    };
    /// A static room volume and a kinematic player tagged "Player" standing in it (reports delivered).
    Scene roomWithPlayerInside(float x) {
        // The room has no Rigidbody, so it is the player's body that lets this pair report at all.
        GameObject& room = makeBox("Room", {x, 1, 0}, {4, 2, 4}, /*trigger=*/true);
        // Starts 20 m along x from a room that reaches only 2 m to either side. The probes can
        // then be seen empty before the move below causes the enter.
        GameObject& player = makeCharacter("Player", {x + 20, 0, 0});
        player.setTag("Player");
        Scene s{&room, &player, &room.AddComponent<PhysicsTriggerProbe>(),
                &player.AddComponent<PhysicsTriggerProbe>()};
        advance(0.1);
        EXPECT_THAT(s.roomProbe->events, IsEmpty());
        player.transform().setPosition({x, 0, 0});
        advance(0.1);
        // Each side is handed the other's collider: the room notes the player, the player notes
        // the untagged room.
        EXPECT_THAT(s.roomProbe->events, ElementsAre("enter Player:Player"));
        EXPECT_THAT(s.playerProbe->events, ElementsAre("enter Room:Untagged"));
        return s;
    }
};

TEST_F(PhysicsTriggers, EnterAndExitAreReportedOnceToBothObjects) {
    Scene s = roomWithPlayerInside(0);
    advance(1.0);  // staying inside reports nothing more
    EXPECT_EQ(s.roomProbe->events.size(), 1u);
    EXPECT_EQ(s.playerProbe->events.size(), 1u);

    // The room ends at z 2 and the capsule has radius 0.5, so z 10 is well outside.
    s.player->transform().setPosition({0, 0, 10});
    EXPECT_EQ(s.roomProbe->events.size(), 1u) << "reported at the next fixed step, not at once";
    advance(0.1);
    EXPECT_THAT(s.roomProbe->events, ElementsAre("enter Player:Player", "exit Player:Player"));
    EXPECT_THAT(s.playerProbe->events, ElementsAre("enter Room:Untagged", "exit Room:Untagged"));
    advance(0.5);
    EXPECT_EQ(s.roomProbe->events.size(), 2u);
    EXPECT_FALSE(s.roomProbe->outsideFixedStep);
    EXPECT_FALSE(s.playerProbe->outsideFixedStep);
}

// The player stays where it is in each case; only a component or an object is switched off or
// removed. The room must still get its exit, and the player's probe gets one too if its object is
// alive and active.
TEST_F(PhysicsTriggers, LeavingTheVolumeWithoutMovingReportsOneExit) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> act;
        bool playerSideHears;  // the player's own components are still running
    } cases[] = {
        {"player collider disabled",
         [](Scene& s) { s.player->GetComponent<CapsuleCollider>()->setEnabled(false); }, true},
        {"room collider disabled", [](Scene& s) { s.room->GetComponent<BoxCollider>()->setEnabled(false); },
         true},
        {"player hidden", [](Scene& s) { s.player->SetActive(false); }, false},
        {"player destroyed", [](Scene& s) { Destroy(*s.player); }, false},
        {"player body removed", [](Scene& s) { Destroy(*s.player->GetComponent<Rigidbody>()); }, true},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rooms of earlier cases stay in the scene, so each case gets its own 100 m further on, at
        // x 100, 200 and so on up to 500.
        Scene s = roomWithPlayerInside(x += 100);
        // Taken before the act, because s.player is a raw pointer that says nothing about whether
        // its object still lives. The reference decides below whether the player's probe may be
        // read.
        Ref<GameObject> player(s.player);
        c.act(s);
        EXPECT_EQ(s.roomProbe->events.size(), 1u) << "nothing before the fixed step";
        advance(0.1);
        EXPECT_THAT(s.roomProbe->events, ElementsAre("enter Player:Player", "exit Player:Player"));
        if (c.playerSideHears) {
            EXPECT_THAT(s.playerProbe->events, ElementsAre("enter Room:Untagged", "exit Room:Untagged"));
        } else if (player) {
            EXPECT_EQ(s.playerProbe->events.size(), 1u);
        }
        advance(0.5);
        EXPECT_EQ(s.roomProbe->events.size(), 2u) << "exactly once";
        EXPECT_FALSE(s.roomProbe->outsideFixedStep);
    }
}

TEST_F(PhysicsTriggers, DestroyedColliderIsReportedThroughAStandInThatGoesAway) {
    Scene s = roomWithPlayerInside(0);
    Destroy(*s.player);
    // Counted after Destroy but before the step, and compared with the count after it. The drop
    // expected below means that objects of the destroyed player are still alive at this point.
    size_t objectsBefore = Object::liveCount();
    advance(0.1);
    // The report comes after the destruction, yet it must still carry the player's name and tag.
    ASSERT_THAT(s.roomProbe->events, ElementsAre("enter Player:Player", "exit Player:Player"));
    EXPECT_FALSE(s.roomProbe->lastOther) << "the stand-in is removed right after the report";
    EXPECT_LT(Object::liveCount(), objectsBefore);
    EXPECT_EQ(GameObject::Find("Player"), nullptr);
}

TEST_F(PhysicsTriggers, ReenablingInsideTheVolumeEntersAgain) {
    Scene s = roomWithPlayerInside(0);
    auto* capsule = s.player->GetComponent<CapsuleCollider>();
    capsule->setEnabled(false);
    capsule->setEnabled(true);  // within one frame: no change at the fixed step
    advance(0.1);
    EXPECT_EQ(s.roomProbe->events.size(), 1u);
    // This time a fixed step runs between switching off and on, so both states are noticed: an
    // exit, then a second enter without any movement.
    capsule->setEnabled(false);
    advance(0.1);
    capsule->setEnabled(true);
    advance(0.1);
    EXPECT_THAT(s.roomProbe->events,
                ElementsAre("enter Player:Player", "exit Player:Player", "enter Player:Player"));
}

TEST_F(PhysicsTriggers, PairsNeedATriggerAndABody) {
    enum Kind { StaticSolid, StaticTrigger, KinematicSolid, KinematicTrigger, DynamicSolid };
    // Builds a sphere of the given kind. The static kinds get no Rigidbody, which is what makes
    // them static here.
    auto build = [](const std::string& name, Kind k, const Vector3& at) -> GameObject& {
        bool trigger = k == StaticTrigger || k == KinematicTrigger;
        GameObject& o = makeSphere(name, at, 0.5f, trigger);
        if (k == KinematicSolid || k == KinematicTrigger || k == DynamicSolid) {
            auto& rb = o.AddComponent<Rigidbody>();
            rb.isKinematic = k != DynamicSolid;
            // Without gravity the dynamic sphere keeps the overlap it was given instead of falling
            // while time advances.
            rb.useGravity = false;
        }
        return o;
    };
    // A pair reports if at least one side is a trigger and at least one side has a body. Two
    // static triggers lack the body; a kinematic and a dynamic solid lack the trigger. One object
    // may supply both, as KinematicTrigger does against StaticSolid.
    struct Case {
        Kind a, b;
        bool reports;
    } cases[] = {
        {StaticTrigger, StaticSolid, false},   {StaticTrigger, StaticTrigger, false},
        {StaticTrigger, KinematicSolid, true}, {KinematicTrigger, StaticSolid, true},
        {StaticTrigger, DynamicSolid, true},   {KinematicTrigger, StaticTrigger, true},
        {KinematicSolid, StaticSolid, false},  {KinematicSolid, DynamicSolid, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        x += 10;
        GameObject& a = build("A", c.a, {x, 0, 0});
        // Two spheres of radius 0.5 with centres 0.6 apart overlap by 0.4. The pairs lie 10 apart,
        // so no case touches the next one.
        GameObject& b = build("B", c.b, {x + 0.6f, 0, 0});
        auto& probeA = a.AddComponent<PhysicsTriggerProbe>();
        auto& probeB = b.AddComponent<PhysicsTriggerProbe>();
        advance(0.1);
        // Both probes must agree: a pair that reports tells both objects, and one that does not
        // tells neither.
        EXPECT_EQ(probeA.events.size(), c.reports ? 1u : 0u) << "case " << c.a << "/" << c.b;
        EXPECT_EQ(probeB.events.size(), c.reports ? 1u : 0u) << "case " << c.a << "/" << c.b;
    }
}

TEST_F(PhysicsTriggers, CollidersOfOneBodyDoNotReportEachOtherButReachTheBodyObject) {
    // The pursuer: a capsule and a sphere trigger on one kinematic body.
    GameObject& teacher = makeCharacter("Teacher", {0, 0, 0});
    // This sphere overlaps the capsule on the same body. If colliders of one body were paired, the
    // teacher would hear of itself.
    auto& sight = teacher.AddComponent<SphereCollider>();
    sight.isTrigger = true;
    sight.radius = 3.0f;
    auto& teacherProbe = teacher.AddComponent<PhysicsTriggerProbe>();
    // A player whose collider sits on a child object of its body.
    GameObject& player = GameObject::Create("Player");
    player.setTag("Player");
    player.transform().setPosition({10, 0, 0});
    player.AddComponent<Rigidbody>().isKinematic = true;
    // The probe sits on the object with the body, which has no collider of its own, so what it
    // hears must come through the child's collider.
    auto& playerProbe = player.AddComponent<PhysicsTriggerProbe>();
    GameObject& hips = makeSphere("Hips", {10, 1, 0}, 0.3f);
    hips.setTag("Player");
    hips.transform().SetParent(&player.transform());
    advance(0.1);
    // The player is still 10 m away, outside the radius of 3, so this checks only the teacher's
    // own two colliders against each other.
    EXPECT_THAT(teacherProbe.events, IsEmpty());

    // Moving the body carries the child along to (2, 1, 0). That is about 2.24 from the sphere's
    // centre, inside its radius of 3, while the teacher's capsule of radius 0.5 stays clear of it.
    player.transform().setPosition({2, 0, 0});
    advance(0.1);
    // The name is that of the object holding the collider, Hips, not that of the body's object.
    EXPECT_THAT(teacherProbe.events, ElementsAre("enter Hips:Player"));
    EXPECT_THAT(playerProbe.events, ElementsAre("enter Teacher:Untagged"));
    // Chasing switches the trigger off with the player inside: the player leaves it once.
    sight.setEnabled(false);
    advance(0.1);
    EXPECT_THAT(teacherProbe.events, ElementsAre("enter Hips:Player", "exit Hips:Player"));
    EXPECT_THAT(playerProbe.events, ElementsAre("enter Teacher:Untagged", "exit Teacher:Untagged"));
}

}  // namespace
}  // namespace hp
