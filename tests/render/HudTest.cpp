// The gameplay HUD in the window: the top-left buttons at their authored places at several window
// sizes, the objective and hint panels sliding out of the frame and back, and a loss panel that says
// why the activity was lost.

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "render/RenderFixture.h"
#include "session/FloorMap.h"
#include "session/GameManager.h"

namespace hp {
namespace {

constexpr const char* kIntoActivity0 =
    "load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\nframes 5\n"
    "expect loaded LevelSelection false\nadvance 1\nclick @GamePlay:/Canvas/CutsceneSkip\nframes 10\n"
    "expect active @GamePlay:/Player true\n";

class HudTest : public test::GameRenderFixture {
protected:
    // An element of the gameplay canvas by its path below the canvas, shown or hidden.
    static GameObject& hud(const std::string& path) {
        GameObject* canvas = GameObject::Find("Canvas");
        Transform* t = canvas ? canvas->transform().Find(path) : nullptr;
        if (!t) throw std::runtime_error("no HUD element " + path);
        return t->gameObject();
    }
    static Rect rectOf(const std::string& path) {
        return hud(path).GetComponent<RectTransform>()->screenRect();
    }
    // Resizes the window as a window manager would and lets the engine see the new size.
    void resize(int w, int h) {
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), w, h);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.window.data1 = w;
        e.window.data2 = h;
        SDL_PushEvent(&e);
        window().pumpEvents();
        frames(2);
    }
    // Whether any drawn text of the interface contains `part`.
    static bool drawnText(const std::string& part) {
        for (const UiDrawItem& i : UI::collectDrawItems())
            if (i.kind == UiDrawKind::Text && i.text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(HudTest, TopLeftButtonsSitAtTheirPlacesInsideTheScreenAtEveryWindowSize) {
    script(kIntoActivity0);
    const char* buttons[] = {"PauseBtn", "InfoBtn", "SkipBtn", "ObjectiveBtn", "HintBtn"};
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1280, 720}, Size{800, 600}, Size{1920, 1080}}) {
        resize(s.w, s.h);
        ASSERT_EQ(window().width(), s.w);
        ASSERT_EQ(window().height(), s.h);
        ImageData shot = window().capture();
        keep(shot, "hud-" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        // The canvas fits its 1280-unit width to the window: one unit is w / 1280 pixels.
        float unit = static_cast<float>(s.w) / 1280.0f;
        for (int i = 0; i < 5; ++i) {
            std::string path = std::string("Controls/") + buttons[i];
            SCOPED_TRACE(path + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
            Rect r = rectOf(path);
            EXPECT_GE(r.xMin(), 0.0f);
            EXPECT_LE(r.xMax(), static_cast<float>(s.w));
            EXPECT_GE(r.yMin(), 0.0f);
            EXPECT_LE(r.yMax(), static_cast<float>(s.h));
            // Authored: 80 units square, 20 units in from the top, 100 units apart from the left edge.
            EXPECT_NEAR(r.xMin(), (20.0f + 100.0f * static_cast<float>(i)) * unit, 1.0f);
            EXPECT_NEAR(static_cast<float>(s.h) - r.yMax(), 20.0f * unit, 1.0f);
            EXPECT_NEAR(r.width, 80.0f * unit, 1.0f);
            // And drawn there: the button's white face (sampled inside its rounded corner).
            Color c = pixel(shot, r.xMin() + 0.2f * r.width, r.yMax() - 0.2f * r.height);
            EXPECT_GT(c.r + c.g + c.b, 2.5f);
        }
        // The house's second countdown sits under the level timer, not on it; the whistle button at
        // its authored bottom-right place.
        Rect timer = rectOf("TimerLabel"), countdown = rectOf("Controls/HouseCountdown");
        EXPECT_FALSE(timer.Overlaps(countdown));
        EXPECT_LT(countdown.yMax(), timer.yMin() + 1.0f);
        Rect whistle = rectOf("Controls/WhistleBtn");
        EXPECT_NEAR(whistle.center().x, static_cast<float>(s.w) - 300.0f * unit, 1.0f);
        EXPECT_NEAR(whistle.center().y, 120.0f * unit, 1.0f);
    }
    resize(1280, 720);
}

TEST_F(HudTest, ObjectivePanelLeavesTheFrameAfterItsTimeAndTheButtonsToggleThePanels) {
    script(kIntoActivity0);
    GameObject& panel = hud("DialoguePanel");
    Rect open = rectOf("DialoguePanel");
    Rect screen(0, 0, 1280, 720);
    ASSERT_TRUE(open.Overlaps(screen)) << "the objective is up at the start";
    ImageData shown = window().capture();
    // Activity 0 keeps its objective up for 8 s after it starts; a moment later the slide is over.
    advance(8.5);
    ImageData cleared = window().capture();
    keep(cleared, "hud-objective-closed.png");
    EXPECT_FALSE(rectOf("DialoguePanel").Overlaps(screen));
    EXPECT_TRUE(panel.activeInHierarchy()) << "closed by sliding, not by hiding";
    // Where the panel stood the scene shows again: a spot inside it changes from the panel's dark blue.
    Vector2 spot(open.xMin() + 300.0f, open.yMin() + 20.0f);
    Color was = pixel(shown, spot.x, spot.y), now = pixel(cleared, spot.x, spot.y);
    EXPECT_GT(was.b, was.r + 0.05f);
    EXPECT_GT(std::abs(now.r - was.r) + std::abs(now.g - was.g) + std::abs(now.b - was.b), 0.15f);

    // "?" brings the objective back and takes it away; "!" does the same with the hint.
    struct Toggle {
        const char* button;
        const char* panel;
    };
    for (Toggle t :
         {Toggle{"Controls/ObjectiveBtn", "DialoguePanel"}, Toggle{"Controls/HintBtn", "HintPanel"}}) {
        SCOPED_TRACE(t.button);
        EXPECT_FALSE(rectOf(t.panel).Overlaps(screen));
        script(std::string("click @GamePlay:/Canvas/") + t.button + "\nadvance 0.5");
        EXPECT_TRUE(screen.Contains(rectOf(t.panel).min()) && screen.Contains(rectOf(t.panel).max()));
        script(std::string("click @GamePlay:/Canvas/") + t.button + "\nadvance 0.5");
        EXPECT_FALSE(rectOf(t.panel).Overlaps(screen));
    }
    // A hint left open gives way to the win panel.
    script(
        "click @GamePlay:/Canvas/Controls/HintBtn\nadvance 0.5\ncall GameManager.ActivityComplete()\nadvance "
        "1.5\n"
        "expect active @GamePlay:/Canvas/WinPanel true");
    window().capture();
    EXPECT_FALSE(rectOf("HintPanel").Overlaps(screen));
    // The hint is the activity's own.
    EXPECT_NE(hud("HintPanel/HintText").GetComponent<Text>()->text.find("staff room"), std::string::npos);
}

TEST_F(HudTest, TheLossPanelSaysWhetherTheTeacherCaughtYouOrTimeRanOut) {
    // A catch: the student steps right in front of the teacher, on its forward ray.
    script(kIntoActivity0);
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->Teacher && gm->Player);
    Transform& t = gm->Teacher->transform();
    gm->Player->transform().setPosition(t.position() + t.forward() * 0.9f);
    script("advance 3.5\nexpect active @GamePlay:/Canvas/LossPanel true");
    ImageData caught = window().capture();
    keep(caught, "loss-caught.png");
    EXPECT_TRUE(drawnText("Caught"));
    EXPECT_FALSE(drawnText("Time ran out"));

    // A time-out: the same activity again, the countdown cut to a second, the student out of sight.
    script(std::string(kIntoActivity0) +
           "call MyTimer.SetTaskTime(1)\nadvance 4.5\nexpect active @GamePlay:/Canvas/LossPanel true");
    ImageData timeUp = window().capture();
    keep(timeUp, "loss-time.png");
    EXPECT_TRUE(drawnText("Time ran out"));
    EXPECT_FALSE(drawnText("Caught"));
    // The titles differ in the picture too.
    Rect title = rectOf("LossPanel/Title");
    int differing = 0;
    for (float y = title.yMin(); y < title.yMax(); y += 2)
        for (float x = title.xMin(); x < title.xMax(); x += 2) {
            Color a = pixel(caught, x, y), b = pixel(timeUp, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.5f) ++differing;
        }
    EXPECT_GT(differing, 50);
}

TEST_F(HudTest, NoHudIsDrawnBeforeTheOpeningCutscene) {
    script("load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0");
    // Frame by frame over the gameplay scene's first second (the activity starts after half a
    // second, with its cutscene): the pause button's white face (top-left) never shows.
    int checked = 0;
    for (int f = 0; f < 200 && checked < 60; ++f) {
        frames(1);
        if (!GameManager::instance) continue;
        ImageData shot = window().capture();
        Color c = pixel(shot, 30.0f, 690.0f);
        EXPECT_LT(c.r + c.g + c.b, 2.5f) << "HUD drawn at frame " << checked;
        ++checked;
    }
    EXPECT_EQ(checked, 60);
    script("expect active @GamePlay:/Canvas/CutsceneSkip true");
}

TEST_F(HudTest, TheTopRightMapShowsTheRoomsTheStudentAndTheTeacher) {
    script(kIntoActivity0);
    auto* map = FindObjectOfType<FloorMap>();
    ASSERT_NE(map, nullptr);
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(gm && gm->Player && gm->Teacher);
    frames(2);
    ImageData shot = window().capture();
    keep(shot, "hud-map.png");
    EXPECT_EQ(map->roomCount(), 7) << "the school's seven rooms";
    Rect box = rectOf("MiniMap");
    // At 1280x720 one canvas unit is one pixel.
    auto onMap = [&](const Vector3& world) { return box.min() + map->toMap(world); };
    Vector2 student = onMap(gm->Player->transform().position());
    Vector2 teacher = onMap(gm->Teacher->transform().position());
    EXPECT_TRUE(box.Contains(student) && box.Contains(teacher));
    Color s = pixel(shot, student.x, student.y), t = pixel(shot, teacher.x, teacher.y);
    EXPECT_GT(s.b, s.r + 0.4f) << "blue student dot";
    EXPECT_GT(t.r, t.b + 0.5f) << "red teacher dot";
    // The student walks into another room: the dot follows.
    Vector3 elsewhere = gm->Player->transform().position() + Vector3(12.0f, 0.0f, 0.0f);
    gm->Player->transform().setPosition(elsewhere);
    frames(1);
    ImageData moved = window().capture();
    Vector2 now = onMap(elsewhere);
    EXPECT_GT(now.x - student.x, 20.0f);
    Color n = pixel(moved, now.x, now.y), old = pixel(moved, student.x, student.y);
    EXPECT_GT(n.b, n.r + 0.4f);
    EXPECT_LT(old.b, old.r + 0.4f);
}

TEST_F(HudTest, TheActionButtonNamesItsAction) {
    script(std::string(kIntoActivity0) +
           "walkto @GamePlay:/Activities/Activity0/Papers 30\nframes 3\nexpect active "
           "@GamePlay:/Canvas/ActionBtn true\n"
           "expect @GamePlay:/Canvas/ActionBtn/Label.Text.text \"Take\"");
    window().capture();
    EXPECT_TRUE(drawnText("Take"));
}

}  // namespace
}  // namespace hp
