// Character, camera and prop controls.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "session/Controls.h"

namespace {

using namespace hp;

// Checks that held keys, elapsed frames and direct calls turn into velocity, position and time
// scale, with a new engine in every test. Keys stay down until they are released, and a few frames
// must run before a body's velocity reflects them. Where a result depends on the step size, the
// test fixes the frame time so the expected value can be worked out by hand.
TEST(Controls, CharacterWalksForwardAndStrafesOnlyWhenNotWalking) {
    Engine engine{EngineOptions{.seed = 1}};
    auto& floor = GameObject::Create("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    auto& body = GameObject::Create("Kid");
    auto& rb = body.AddComponent<Rigidbody>();
    // Without gravity, the velocity read below comes from the controls.
    rb.useGravity = false;
    body.AddComponent<charactermove>();
    engine.frames(2);
    engine.input().keyEvent(KeyCode::W, true);
    engine.input().keyEvent(KeyCode::E, true);
    engine.frames(2);
    EXPECT_NEAR(rb.velocity().z, 0.625f, 1e-3f)
        << "W and E together: forward only (no animator: walk reads the axis)";
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-3f);
    // E is still held, so releasing W is what lets the strafe through.
    engine.input().keyEvent(KeyCode::W, false);
    engine.frames(2);
    EXPECT_NEAR(rb.velocity().x, 0.625f, 1e-3f) << "E alone strafes right";
}

TEST(Controls, CameraGlidesFourPercentPerFrameAtSpeedTwoAndFiftyFps) {
    // At 50 frames per second a frame lasts 0.02 s, and a speed of 2 covers 2 * 0.02 = 4% of the
    // remaining distance.
    Engine engine{EngineOptions{.seed = 1, .frameTime = 1.0 / 50.0}};
    auto& view = GameObject::Create("View");
    view.transform().setPosition({100, 0, 0});
    auto& cam = GameObject::Create("Cam").AddComponent<camera_movment_object>();
    cam.views = {view.transform()};
    cam.transitionSpeed = 2.0f;
    cam.ViewChanger(0);
    engine.step();
    EXPECT_NEAR(cam.transform().position().x, 4.0f, 1e-3f);
    engine.step();
    // The second step takes 4% of what is left, 96 * 0.04 = 3.84, giving 7.84. The glide slows as
    // it nears the view.
    EXPECT_NEAR(cam.transform().position().x, 4.0f + 96.0f * 0.04f, 1e-3f);
    // One view is set, so index 3 is out of range and is reported in the log.
    cam.ViewChanger(3);
    EXPECT_TRUE(engine.capturedLog().contains("no view 3"));
}

TEST(Controls, LevitatingPropBobsInPhase) {
    Engine engine{EngineOptions{.seed = 1, .frameTime = 0.05}};
    auto& prop = GameObject::Create("Prop");
    prop.transform().setPosition({1, 2, 3});
    auto& lev = prop.AddComponent<LevitateObject>();
    // The height follows a sine of time * speed. With pi, 0.5 s gives sin(pi / 2) = 1, so 2 + 0.5
    // = 2.5, and 1 s gives sin(pi) = 0, back at 2.
    lev.MovementSpeed = Mathf::PI;
    lev.MaxYAxisMovement = 0.5f;
    while (Time::time() < 0.5f - 1e-4f) engine.step();
    EXPECT_NEAR(prop.transform().position().y, 2.5f, 1e-3f);
    while (Time::time() < 1.0f - 1e-4f) engine.step();
    EXPECT_NEAR(prop.transform().position().y, 2.0f, 1e-3f);
    EXPECT_NEAR(prop.transform().position().x, 1.0f, 1e-6f);
}

TEST(Controls, StopTimeIsAFullStop) {
    Engine engine{EngineOptions{.seed = 1}};
    GameObject::Create("P").AddComponent<PanelControls>().StopTime();
    // Exactly zero rather than a very small scale, so scaled delays make no progress at all.
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

}  // namespace
