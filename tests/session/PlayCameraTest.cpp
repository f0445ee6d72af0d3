// The play camera rig: it follows the player from behind and above, cuts behind the player when the
// player is placed somewhere else, turns only while the mouse drags, zooms through camerazoom and
// keeps walls from hiding the player; and in the shipped gameplay scene it is the camera of play mode
// while the cutscene camera takes over during cutscenes.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visual.h"
#include "platform/script/ScriptRunner.h"
#include "session/Controls.h"
#include "session/PlayCamera.h"

namespace {

using namespace hp;

class PlayCameraRig : public ::testing::Test {
protected:
    Engine engine{EngineOptions{.seed = 1}};
    GameObject* player = nullptr;
    PlayCamera* rig = nullptr;
    GameObject* view = nullptr;

    void SetUp() override {
        player = &GameObject::Create("Player");
        auto& r = GameObject::Create("PlayCamera");
        view = &GameObject::Create("View");
        view->transform().SetParent(&r.transform(), false);
        view->AddComponent<Camera>();
        view->AddComponent<camerazoom>();
        rig = &r.AddComponent<PlayCamera>();
        rig->target = player->transform();
    }
    Vector3 eye() const { return view->transform().position(); }
    float localZ() const { return view->transform().localPosition().z; }
};

TEST_F(PlayCameraRig, FollowsFromBehindAndCutsBehindThePlayerWhenPlacedElsewhere) {
    player->transform().setEulerAngles({0, 90, 0});  // facing east
    engine.frames(2);
    EXPECT_NEAR(rig->yaw(), 90.0f, 1e-3f);
    EXPECT_LT(eye().x, -4.0f) << "west of a player facing east";
    EXPECT_NEAR(eye().z, 0.0f, 1e-3f);
    EXPECT_GT(eye().y, 4.0f);
    EXPECT_NEAR(view->transform().forward().x, std::cos(Mathf::Deg2Rad * 40.0f), 1e-3f)
        << "looks at the pivot";

    // Walking turns the player, not the camera; the camera keeps its distance as it follows.
    player->transform().setEulerAngles({0, 0, 0});
    player->transform().setPosition({1, 0, 0.5f});
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 90.0f, 1e-3f);
    EXPECT_NEAR(Distance(eye(), player->transform().position() + Vector3(0, 1.5f, 0)), 7.0f, 1e-3f);

    // Placed 20 m away (an activity's start), facing south: the view cuts behind the player.
    player->transform().setEulerAngles({0, 180, 0});
    player->transform().setPosition({20, 0, 0});
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 180.0f, 1e-3f);
    EXPECT_GT(eye().z, 4.0f);

    // A hidden player (a cutscene) leaves the rig where it is.
    Vector3 held = eye();
    player->SetActive(false);
    player->transform().setPosition({-30, 0, 0});
    engine.frames(2);
    EXPECT_EQ(eye(), held);
}

TEST_F(PlayCameraRig, TheMouseTurnsItOnlyWhileDraggingAndTheWheelZooms) {
    engine.frames(1);
    InputState& in = engine.input();
    in.pointerMoved({100, 100});
    engine.frames(1);
    in.pointerMoved({160, 100});  // moving to a button: no turn
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 0.0f, 1e-4f);
    in.pointerButton(0, true);
    engine.frames(1);
    in.pointerMoved({200, 80});  // 40 px right, 20 px down while held
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 10.0f, 1e-3f);
    EXPECT_NEAR(rig->pitch, 45.0f, 1e-3f) << "dragging down looks further down";
    in.pointerButton(0, false);
    engine.frames(1);
    in.pointerMoved({260, 80});
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 10.0f, 1e-3f);

    // One wheel notch: camerazoom moves the view 0.25 m in; the rig keeps that as its distance.
    in.scrolled(1.0f);
    engine.frames(1);
    EXPECT_NEAR(rig->distance, 6.75f, 1e-4f);
    engine.frames(3);
    EXPECT_NEAR(localZ(), -6.75f, 1e-4f);
    for (int i = 0; i < 40; ++i) {
        in.scrolled(1.0f);
        engine.frames(1);
    }
    EXPECT_NEAR(rig->distance, rig->minDistance, 1e-4f);
    for (int i = 0; i < 80; ++i) {
        in.scrolled(-1.0f);
        engine.frames(1);
    }
    EXPECT_NEAR(rig->distance, rig->maxDistance, 1e-4f);
}

TEST_F(PlayCameraRig, AWallBehindThePlayerIsLookedOverOrClosedInOn) {
    struct Case {
        const char* what;
        float wallHeight;
        bool body;      // the wall is a rigid body (a character, a moving prop)
        bool closesIn;  // the camera ends nearer than its distance
        bool steeper;   // the camera ends steeper than its pitch
    } cases[] = {
        {"a 3 m wall 1.5 m behind: looked over", 3.0f, false, false, true},
        {"a 40 m wall 1.5 m behind: closed in on", 40.0f, false, true, false},
        {"a body 1.5 m behind: ignored", 40.0f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& wall = GameObject::Create("Wall");
        wall.transform().setPosition({0, c.wallHeight / 2, -1.5f});
        wall.AddComponent<BoxCollider>().size = {10, c.wallHeight, 0.3f};
        if (c.body) wall.AddComponent<Rigidbody>().isKinematic = true;
        player->transform().setPosition({0, 0, 50});  // far away first: the return is a cut
        engine.frames(1);
        player->transform().setPosition({0, 0, 0});
        engine.frames(60);
        EXPECT_EQ(-localZ() < rig->distance - 0.5f, c.closesIn) << -localZ();
        float shownPitch = 90.0f - Mathf::Rad2Deg * std::acos(-view->transform().forward().y);
        EXPECT_EQ(shownPitch > rig->pitch + 5.0f, c.steeper) << shownPitch;
        if (c.closesIn) {
            EXPECT_GT(eye().z, -1.35f) << "in front of the wall";
        }
        Destroy(wall);
        engine.frames(1);
    }
}

// The gameplay scene as shipped: play mode shows the play camera, a cutscene the cutscene camera, and
// the walking direction follows the camera that is shown.
TEST(PlayCameraContent, PlayModeUsesThePlayCameraAndCutscenesTheCutsceneCamera) {
    Engine engine{EngineOptions{.root = HP_SOURCE_ROOT, .headless = true, .seed = 1}};
    std::ostringstream out;
    ScriptRunner runner(engine, out);
    runner.runText(
        "load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\nframes 5\nadvance 1\n"
        "expect active @GamePlay:/Canvas/CutsceneSkip true\n",
        "test");
    ASSERT_EQ(runner.failed(), 0) << out.str();
    GameObject* cut = GameObject::Find("CutsceneCamera");
    GameObject* play = GameObject::Find("PlayCamera/View");
    ASSERT_TRUE(cut && play);
    EXPECT_EQ(Camera::main(), cut->GetComponent<Camera>());

    runner.runText("click @GamePlay:/Canvas/CutsceneSkip\nframes 10\nexpect active @GamePlay:/Player true\n",
                   "test");
    ASSERT_EQ(runner.failed(), 0) << out.str();
    EXPECT_FALSE(cut->activeInHierarchy());
    ASSERT_EQ(Camera::main(), play->GetComponent<Camera>());

    // Turn the view a quarter right by hand: "Vertical" now walks the student east, away from it.
    auto* rig = GameObject::Find("PlayCamera")->GetComponent<PlayCamera>();
    GameObject* student = GameObject::FindWithTag("Player");
    ASSERT_TRUE(rig && student);
    engine.input().pointerMoved({600, 300});
    engine.frames(1);
    engine.input().pointerButton(1, true);
    engine.frames(1);
    engine.input().pointerMoved({600.0f + 90.0f / rig->orbitSpeed, 300});
    engine.frames(1);
    engine.input().pointerButton(1, false);
    engine.frames(1);
    EXPECT_NEAR(rig->yaw(), 90.0f, 1e-3f);
    Vector3 from = student->transform().position();
    engine.input().setAxisOverride("Vertical", 1.0f);
    engine.advance(1.5);
    engine.input().clearAxisOverride("Vertical");
    Vector3 moved = student->transform().position() - from;
    EXPECT_GT(moved.x, 2.0f);
    EXPECT_GT(moved.x, 4.0f * std::abs(moved.z))
        << "east, with the few centimetres the student takes to turn";
}

}  // namespace
