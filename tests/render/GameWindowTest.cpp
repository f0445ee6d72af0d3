// The game in the window: the gameplay scene drawn from the play camera (the cutscene camera during a
// cutscene), the win panel over it, and the player's clicks, keys and touches reaching the engine
// through real window events.

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/scene/Visual.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "render/RenderFixture.h"
#include "session/GameManager.h"

namespace hp {
namespace {

class GameWindowTest : public test::GameRenderFixture {
protected:
    // Where a world point is in the latest drawn frame.
    Vector2 onScreen(const Vector3& world) {
        auto p = window().lastView().toScreen(world, window().width(), window().height());
        EXPECT_TRUE(p.has_value());
        return p.value_or(Vector2(-1.0f));
    }
    // A mouse press and release at an engine screen position, as the window system sends them.
    void clickWindowAt(const Vector2& p) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(p.x);
            e.button.y = window().height() - static_cast<int>(p.y);
            SDL_PushEvent(&e);
            window().pumpEvents();
            frames(1);
        }
    }
    void pushKey(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        window().pumpEvents();
    }
    void pushFinger(Uint32 type, float x, float y, SDL_FingerID id) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
        window().pumpEvents();
    }
};

TEST_F(GameWindowTest, GameplayFrameShowsTheTeacherAndThePlayer) {
    // Activity 0 from the level list, the cutscene skipped, the student placed with the teacher ahead.
    std::ostringstream out;
    ScriptRunner runner(engine(), out);
    ASSERT_TRUE(runner.runFile(std::string(HP_SOURCE_ROOT) + "/tests/render/data/teacher.hps"));
    ASSERT_EQ(runner.failed(), 0) << out.str();
    advance(0.5);
    ImageData shot = window().capture();
    keep(shot, "gameplay.png");
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);

    // Both are figures: look at their chests, where their clothes show their colours.
    Vector2 teacher = onScreen(gm->Teacher->transform().position() + Vector3(0, 1.3f, 0));
    Vector2 player = onScreen(gm->Player->transform().position() + Vector3(0, 1.05f, 0));
    Color t = pixel(shot, teacher.x, teacher.y), p = pixel(shot, player.x, player.y);
    // The teacher stands in the lit staff room: its red is seen through the ceiling light's glow.
    EXPECT_GT(t.r, t.g + 0.15f) << "the teacher's body is red";
    EXPECT_GT(t.r, t.b + 0.15f) << "the teacher's body is red";
    EXPECT_GT(p.b, p.r + 0.25f) << "the student's body is blue";
    // Where a character stands there is more than its own colour: clothes, skin, shading, floor.
    EXPECT_GE(coloursAround(shot, teacher.x, teacher.y, 25), 3u);
    EXPECT_GE(coloursAround(shot, player.x, player.y, 40), 3u);
    // The countdown label is drawn at the top centre, white on the scene.
    bool white = false;
    for (float x = 540; x < 740 && !white; x += 1)
        for (float y = 660; y < 710 && !white; y += 1) {
            Color c = pixel(shot, x, y);
            white = c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
        }
    EXPECT_TRUE(white) << "countdown text";
    EXPECT_GT(window().sceneItemsDrawn(), 5);
}

// Activity 0 picked from the school's level list and its opening cutscene skipped: play mode, the
// play camera shows the student.
constexpr const char* kIntoActivity0 =
    "load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\nframes 5\n"
    "expect loaded LevelSelection false\nadvance 1\nclick @GamePlay:/Canvas/CutsceneSkip\nframes 10\n"
    "expect active @GamePlay:/Player true\n";

// The first part of the bot's route through activity 0: the student reaches the papers and the action
// button comes up.
constexpr const char* kToThePapers =
    "walkto @GamePlay:/Activities/Activity0/Papers 30\nframes 3\n"
    "expect active @GamePlay:/Canvas/ActionBtn true";

TEST_F(GameWindowTest, WinPanelDarkensTheSceneBehindIt) {
    std::ostringstream out;
    ScriptRunner runner(engine(), out);
    ASSERT_TRUE(runner.runFile(std::string(HP_SOURCE_ROOT) + "/content/demo/activity0.hps"));
    ASSERT_EQ(runner.failed(), 0) << out.str();
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->winPanel && gm->winPanel->activeInHierarchy());
    ImageData withPanel = window().capture();
    keep(withPanel, "win.png");
    gm->winPanel->SetActive(false);
    ImageData behind = window().capture();
    // The panel covers the screen with 60 % black: the same pixels come out at about 40 %. Measured
    // below the panel's buttons, where only the scene (and the 60 % black) is drawn.
    Rect below(0, 0, static_cast<float>(window().width()), static_cast<float>(window().height()) * 0.35f);
    float lit = brightness(behind, below), dimmed = brightness(withPanel, below);
    EXPECT_GT(lit, 0.2f);
    EXPECT_NEAR(dimmed / lit, 0.4f, 0.06f);
}

TEST_F(GameWindowTest, AClickOnTheWindowPressesTheActionButton) {
    script(std::string(kIntoActivity0) + kToThePapers);
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->ActionBtn);
    window().drawFrame();
    Rect r = gm->ActionBtn->GetComponent<RectTransform>()->screenRect();
    // A click beside the button does nothing; one on it wins the activity.
    clickWindowAt(Vector2(r.xMin() - 40.0f, r.center().y));
    advance(1.2);
    EXPECT_FALSE(gm->winPanel->activeInHierarchy());
    clickWindowAt(r.center());
    advance(1.2);
    EXPECT_TRUE(gm->winPanel->activeInHierarchy());
}

TEST_F(GameWindowTest, CutscenesShowTheCutsceneCameraAndPlayTheCameraBehindThePlayer) {
    script(
        "load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\nframes 5\nadvance 1\n"
        "expect active @GamePlay:/Canvas/CutsceneSkip true");
    auto drawnFrom = [&](const Camera& cam) {
        window().drawFrame();
        float aspect = static_cast<float>(window().width()) / static_cast<float>(window().height());
        return window().lastView().view == render::matricesFor(render::poseOf(cam), aspect).view;
    };
    GameObject* cut = GameObject::Find("CutsceneCamera");
    GameObject* play = GameObject::Find("PlayCamera/View");
    ASSERT_TRUE(cut && play);
    EXPECT_EQ(Camera::main(), cut->GetComponent<Camera>()) << "the cutscene camera outranks the play camera";
    EXPECT_TRUE(drawnFrom(*cut->GetComponent<Camera>()));

    script("click @GamePlay:/Canvas/CutsceneSkip\nframes 10\nexpect active @GamePlay:/Player true");
    EXPECT_FALSE(cut->activeInHierarchy());
    ASSERT_EQ(Camera::main(), play->GetComponent<Camera>());
    EXPECT_TRUE(drawnFrom(*play->GetComponent<Camera>()));
    // Behind (south of) and above the student, who faces north, and the student in the middle.
    GameManager* gm = GameManager::instance.get();
    Vector3 eye = play->transform().position(), at = gm->Player->transform().position();
    EXPECT_GT(eye.y, at.y + 3.0f);
    EXPECT_LT(eye.z, at.z - 3.0f);
    Vector2 p = onScreen(at + Vector3(0, 0.8f, 0));
    EXPECT_NEAR(p.x, window().width() * 0.5f, 20.0f);
    EXPECT_NEAR(p.y, window().height() * 0.5f, 80.0f);
}

TEST_F(GameWindowTest, KeysAndTouchesReachTheEngineInput) {
    InputState& in = engine().input();
    pushKey(SDL_SCANCODE_W, true);
    pushKey(SDL_SCANCODE_LEFT, true);
    frames(1);
    EXPECT_TRUE(in.key(KeyCode::W));
    EXPECT_EQ(in.axisRaw("Vertical"), 1.0f);
    EXPECT_EQ(in.axisRaw("Horizontal"), -1.0f);
    pushKey(SDL_SCANCODE_W, false);
    pushKey(SDL_SCANCODE_LEFT, false);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    frames(1);
    EXPECT_FALSE(in.key(KeyCode::W));
    EXPECT_TRUE(in.backPressed());

    // Mouse motion becomes "Mouse X"/"Mouse Y" in pixels with y up; the wheel, "Mouse ScrollWheel".
    auto motion = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        window().pumpEvents();
    };
    motion(100, 100);
    frames(1);
    motion(130, 120);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    window().pumpEvents();
    frames(1);
    EXPECT_EQ(in.axisRaw("Mouse X"), 30.0f);
    EXPECT_EQ(in.axisRaw("Mouse Y"), -20.0f);
    EXPECT_EQ(in.axisRaw("Mouse ScrollWheel"), 1.0f);
    EXPECT_EQ(in.mousePosition(), glm::vec2(130.0f, 600.0f));

    // A finger in the lower-left quarter holds the stick: pushing it up and right moves the axes; it
    // is not a touch of the interface.
    pushFinger(SDL_FINGERDOWN, 0.10f, 0.85f, 7);
    pushFinger(SDL_FINGERMOTION, 0.10f + 40.0f / 1280.0f, 0.85f - 80.0f / 720.0f, 7);
    frames(1);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_NEAR(in.axisRaw("Horizontal"), 0.447f, 0.01f);  // (40, 80) px over an 80 px stick, cut to length 1
    EXPECT_NEAR(in.axisRaw("Vertical"), 0.894f, 0.01f);
    ImageData shot = window().capture();
    EXPECT_GT(pixel(shot, 0.10f * 1280 + 40, 720 - (0.85f * 720 - 80)).r, pixel(shot, 600, 700).r)
        << "the stick's knob is drawn under the finger";
    pushFinger(SDL_FINGERUP, 0.12f, 0.75f, 7);
    frames(1);
    EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(in.axisRaw("Vertical"), 0.0f);

    // Elsewhere a finger is an engine touch, at its pixel position with the origin at the bottom-left.
    pushFinger(SDL_FINGERDOWN, 0.75f, 0.25f, 8);
    frames(1);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_NEAR(in.touch(0).position.x, 960.0f, 1.0f);
    EXPECT_NEAR(in.touch(0).position.y, 540.0f, 1.0f);
}

}  // namespace
}  // namespace hp
