// Rigid bodies: gravity, resting contact, frozen axes, the four force modes, drag, kinematic bodies and
// bodies authored in scene files.

#include <gtest/gtest.h>

#include "platform/core/Reflect.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"

namespace hp {
namespace {

using test::makeBox;
using test::makeCharacter;

class PhysicsDynamics : public test::EngineFixture {
protected:
    /// A dynamic 1 m box body at `position`.
    Rigidbody& crate(const Vector3& position, float mass = 1.0f) {
        GameObject& o = makeBox("Crate", position, {1, 1, 1});
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = mass;
        return rb;
    }
};

TEST_F(PhysicsDynamics, FallingBodyStopsOnABoxFloor) {
    makeBox("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody& rb = crate({0, 3, 0});
    advance(0.5);  // 25 fixed steps of free fall (semi-implicit Euler)
    const float g = 9.81f, dt = 0.02f;
    EXPECT_NEAR(rb.position().y, 3.0f - g * dt * dt * 25 * 26 / 2, 0.01f);
    EXPECT_NEAR(rb.velocity().y, -g * dt * 25, 0.01f);
    advance(3.0);
    EXPECT_NEAR(rb.position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.01f);
    EXPECT_NEAR(rb.transform().up().y, 1.0f, 1e-3f) << "lands flat";
    EXPECT_TRUE(rb.IsSleeping()) << "at rest for more than two seconds";
    // A push wakes it.
    rb.AddForce({0, 0, 5}, ForceMode::VelocityChange);
    advance(0.1);
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_GT(rb.position().z, 0.1f);
}

TEST_F(PhysicsDynamics, ForceModesChangeVelocityByTheirUnits) {
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one step for (10, 0, 0) on 2 kg
    } cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    float z = 0;
    for (const Case& c : cases) {
        Rigidbody& rb = crate({0, 10, z += 5}, 2.0f);
        rb.useGravity = false;
        advance(0.04);
        uint64_t steps = engine().time().fixedStepCount;
        rb.AddForce({10, 0, 0}, c.mode);
        while (engine().time().fixedStepCount == steps) engine().step();
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        advance(0.2);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << "applied once";
        EXPECT_NEAR(rb.position().y, 10.0f, 1e-4f) << "no gravity";
    }
}

TEST_F(PhysicsDynamics, FrozenAxesHoldPositionAndRotation) {
    Rigidbody& rb = crate({0, 5, 0});
    rb.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY |
                     RigidbodyConstraints::FreezeRotationY;
    rb.setVelocity({3, 0, 2});
    rb.setAngularVelocity({0, 90, 0});
    EXPECT_EQ(rb.velocity(), Vector3(3, 0, 2)) << "reads back what was set";
    advance(1.0);
    EXPECT_NEAR(rb.position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(rb.position().y, 5.0f, 1e-5f) << "gravity does not move a frozen axis";
    EXPECT_NEAR(rb.position().z, 2.0f, 0.05f);
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(rb.transform().forward().z, 1.0f, 1e-4f) << "no turn about y";

    // Unfrozen, the same spin turns it by about 90 degrees in a second (angular drag 0).
    Rigidbody& free = crate({10, 5, 0});
    free.useGravity = false;
    free.angularDrag = 0.0f;
    free.setAngularVelocity({0, 90, 0});
    advance(1.0);
    EXPECT_NEAR(free.transform().eulerAngles().y, 90.0f, 2.0f);
    EXPECT_NEAR(free.angularVelocity().y, 90.0f, 0.5f);
}

TEST_F(PhysicsDynamics, DragSlowsABody) {
    Rigidbody& rb = crate({0, 0, 0});
    rb.useGravity = false;
    rb.drag = 1.0f;
    rb.setVelocity({10, 0, 0});
    advance(1.0);
    // v / (1 + drag * dt) per step, 50 steps.
    EXPECT_NEAR(rb.velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.05f);
}

TEST_F(PhysicsDynamics, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    makeBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
    // One mover walks by its transform (a jump each frame), the other by MovePosition (a swept move).
    GameObject& walker = makeCharacter("Walker", {-3, 0, 0});
    GameObject& driven = makeCharacter("Driven", {-3, 0, 20});
    Rigidbody& nudged = crate({0, 0.5f, 0});
    Rigidbody& shoved = crate({0, 0.5f, 20});
    advance(0.5);
    EXPECT_NEAR(walker.transform().position().y, 0.0f, 1e-6f) << "kinematic: no gravity";
    float walkedSpeed = 0, drivenSpeed = 0;
    for (int i = 0; i < 60; ++i) {
        walker.transform().setPosition(walker.transform().position() + Vector3(0.05f, 0, 0));
        driven.GetComponent<Rigidbody>()->MovePosition(driven.transform().position() + Vector3(0.06f, 0, 0));
        engine().step();
        walkedSpeed = std::max(walkedSpeed, nudged.velocity().x);
        drivenSpeed = std::max(drivenSpeed, shoved.velocity().x);
    }
    EXPECT_NEAR(walker.transform().position().x, 0.0f, 1e-4f) << "moved by game code only";
    EXPECT_GT(nudged.position().x, 0.5f) << "pushed out of the way";
    EXPECT_GT(shoved.position().x, 0.5f);
    EXPECT_GT(drivenSpeed, 2.0f) << "a swept move carries its speed (3 m/s) into the push";
    EXPECT_LT(walkedSpeed, drivenSpeed);

    // MovePosition places a kinematic body at the next fixed step; a dynamic body placed by its
    // transform continues from there.
    walker.GetComponent<Rigidbody>()->MovePosition({-10, 0, 5});
    nudged.transform().SetPositionAndRotation({15, 0.5f, 15}, QuatIdentity);
    nudged.setVelocity(Vector3(0.0f));
    nudged.setAngularVelocity(Vector3(0.0f));
    advance(0.1);
    EXPECT_EQ(walker.transform().position(), Vector3(-10, 0, 5));
    EXPECT_NEAR(nudged.position().x, 15.0f, 0.05f);
    EXPECT_NEAR(nudged.position().z, 15.0f, 0.05f);
}

TEST_F(PhysicsDynamics, BodyBecomingKinematicStops) {
    // The player's death: the body turns kinematic and stays where it is.
    Rigidbody& rb = crate({0, 10, 0});
    advance(0.5);
    float y = rb.position().y;
    rb.isKinematic = true;
    advance(0.5);
    EXPECT_NEAR(rb.position().y, y, 1e-5f);
    rb.isKinematic = false;
    advance(0.2);
    EXPECT_LT(rb.position().y, y - 0.1f);
}

TEST_F(PhysicsDynamics, SceneFilesAuthorCollidersAndBodies) {
    Scene& scene = engine().scenes().createScene("PhysicsScene");
    LoadResult r = loadSceneFile(engine(), HP_TEST_DATA "/physics/drop.json", scene.handle());
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    GameObject* ball = GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    auto* rb = ball->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 2.0f);
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::ContinuousDynamic);
    EXPECT_EQ(ball->GetComponent<SphereCollider>()->radius, 0.25f);
    EXPECT_EQ(rb->drag, 0.1f);
    EXPECT_EQ(rb->angularDrag, 0.0f);
    EXPECT_TRUE(GameObject::Find("Zone")->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(GameObject::Find("Zone")->GetComponent<BoxCollider>()->center, Vector3(0, 0.5f, 0));
    // The capsule lies along x: 3 m long, reached 1.5 m either side of its centre.
    auto* pillar = GameObject::Find("Pillar")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(pillar->direction, 0);
    EXPECT_NEAR(Physics::Raycast({0, 0.5f, 0}, {1, 0, 0}, 10.0f)->distance, 1.5f, 1e-3f);
    // The terrain rises from 0 to 1 m along z.
    Terrain* ground = Terrain::activeTerrain();
    ASSERT_NE(ground, nullptr);
    EXPECT_NEAR(ground->SampleHeight({-4, 0, 12.5f}), 0.25f, 1e-5f);

    // The velocity property is reachable by name.
    void* inst = rb;
    const FieldInfo* f = TypeOf<Rigidbody>()->findField("velocity", inst);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->setter(inst, Value(Vector3(1, 0, 0))));
    EXPECT_EQ(rb->velocity(), Vector3(1, 0, 0));

    advance(2.0);
    EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.02f) << "rests on the authored floor";
    EXPECT_NEAR(f->getter(inst).get<Vector3>().y, 0.0f, 0.01f);
    EXPECT_EQ(engine().system<PhysicsWorld>()->bodyCount(), 1u);
}

}  // namespace
}  // namespace hp
