// The character mover turns toward the desired velocity and walks, by root motion when the animation
// has it and at walkSpeed when it has none.

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/nav/ThirdPersonCharacter.h"

namespace {

using namespace hp;

class MoverProbe : public Behaviour {
public:
    Vector3 move{0.0f};
    Ref<ThirdPersonCharacter> mover;
    void Update() override {
        if (mover) mover->Move(move, false, false);
    }
};

class ThirdPersonMover : public ::testing::Test {
protected:
    Engine engine{EngineOptions{.root = HP_TEST_DATA "/nav", .seed = 1}};
    GameObject& body = GameObject::Create("Walker");
    ThirdPersonCharacter& mover = body.AddComponent<ThirdPersonCharacter>();
    MoverProbe& probe = body.AddComponent<MoverProbe>();
    void SetUp() override { probe.mover = mover; }
};

TEST_F(ThirdPersonMover, WalksAtWalkSpeedWithoutAnimation) {
    probe.move = Vec3::forward;
    engine.advance(2.0);
    EXPECT_NEAR(body.transform().position().z, 2.0f * 2.0f, 0.1f);
    EXPECT_NEAR(mover.forwardAmount(), 1.0f, 1e-4f);
    Vector3 stop = body.transform().position();
    probe.move = Vector3(0.0f);
    engine.advance(1.0);
    EXPECT_LT(Distance(body.transform().position(), stop), 1e-4f) << "a zero move stands still";
}

TEST_F(ThirdPersonMover, TurnsTowardTheMoveAtItsTurnSpeed) {
    mover.walkSpeed = 0.0f;
    probe.move = Vec3::right;  // 90 degrees to the right of forward
    engine.step();
    // One frame: at least the on-the-spot rate (180 deg/s), at most the moving rate (360 deg/s).
    float first = body.transform().eulerAngles().y;
    EXPECT_GE(first, 180.0f / 60.0f - 0.01f);
    EXPECT_LE(first, 360.0f / 60.0f + 0.01f);
    engine.advance(1.0);
    EXPECT_NEAR(body.transform().eulerAngles().y, 90.0f, 1.0f) << "the turn stops at the move's direction";
}

TEST_F(ThirdPersonMover, SteeringTwiceInAFrameMovesAndTurnsOnce) {
    // A second steerer on the same body (the pursuer runs two step loops): the latest wish of the frame
    // is applied once, so neither the speed nor the turn rate doubles.
    auto& second = body.AddComponent<MoverProbe>();
    second.mover = mover;
    mover.walkSpeed = 1.0f;
    probe.move = Vec3::forward * 0.69f;
    second.move = Vec3::forward * 0.69f;
    engine.advance(2.0);
    EXPECT_NEAR(body.transform().position().z, 2.0f * 0.69f, 0.02f);

    // Turning on the spot: one frame turns by the on-the-spot rate, not twice it.
    body.transform().SetPositionAndRotation(Vector3(0.0f), Euler(0.0f, 0.0f, 0.0f));
    mover.walkSpeed = 0.0f;
    probe.move = Vec3::right;
    second.move = Vec3::right;
    engine.step();
    EXPECT_NEAR(body.transform().eulerAngles().y, 180.0f / 60.0f, 0.05f);

    // The latest wish wins: the second steerer's stop holds the body where it stands.
    mover.walkSpeed = 1.0f;
    second.move = Vector3(0.0f);
    Vector3 before = body.transform().position();
    engine.advance(0.5);
    EXPECT_LT(Distance(body.transform().position(), before), 1e-4f);
}

TEST_F(ThirdPersonMover, UsesRootMotionWhenTheAnimationHasIt) {
    auto& anim = body.AddComponent<Animator>();
    anim.controller = "NavTest/Mover";
    mover.walkSpeed = 10.0f;  // would be obvious if the mover walked by itself as well
    probe.move = Vec3::forward;
    engine.advance(2.0);
    float z = body.transform().position().z;
    EXPECT_GT(z, 1.5f * 1.6f) << "the walk clip carries the character";
    EXPECT_LT(z, 1.5f * 2.0f + 0.5f) << "root motion replaces the mover's own walking";
    EXPECT_NEAR(anim.GetFloat("Forward"), 1.0f, 0.05f);
}

TEST_F(ThirdPersonMover, DisabledMoverIgnoresMoves) {
    mover.setEnabled(false);
    probe.move = Vec3::forward;
    engine.advance(1.0);
    EXPECT_LT(Magnitude(body.transform().position()), 1e-4f);
}

}  // namespace
