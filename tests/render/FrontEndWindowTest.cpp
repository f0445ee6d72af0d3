// The front end in the window: the back key on the main menu, what lies over what, the click and
// splash sounds, the level list's titles and locks, the options slider and the buttons' pressed look.

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UI.h"
#include "render/RenderFixture.h"

namespace hp {
namespace {

// Drives the menu screens, the level list, the pause panel and the character screen in a window
// and checks them by the pixels of captured frames, by object state asked for in scripts, and by
// the clip names the audio system recorded. A test loads its scene by script and lets some frames
// pass before it measures, so that layout and drawing have caught up. Input comes either from
// script commands or from SDL events that are pushed, pumped by the window and followed by an
// engine frame. Positions are pixels with y counted upwards, so the mouse helper flips y for SDL.
class FrontEndWindowTest : public test::GameRenderFixture {
protected:
    // The object at a path from a root ("Canvas/PanelMenu/PlayBtn"); fails the test when missing.
    GameObject& at(const std::string& path) {
        GameObject* o = GameObject::Find(path);
        EXPECT_NE(o, nullptr) << path;
        // gtest's ASSERT macros return nothing, so they cannot be used in a function that returns
        // a reference; the throw is what ends the test here.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    Rect rectOf(const std::string& path) { return RectTransform::frameOf(at(path)).screenRect(); }
    void mouse(Uint32 type, const Vector2& p) {
        // The pointer first moves there and a frame is drawn, as a player's would: the window's own
        // panels learn that it is not over them.
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = static_cast<int>(p.x);
        // SDL counts y from the top and the rects from the bottom: in a 720 pixel high window, p.y
        // = 100 is sent as 620.
        m.motion.y = window().height() - static_cast<int>(p.y);
        SDL_PushEvent(&m);
        window().pumpEvents();
        window().drawFrame();
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(p.x);
        e.button.y = window().height() - static_cast<int>(p.y);
        SDL_PushEvent(&e);
        window().pumpEvents();
        // The engine runs a frame on this event before the next one is sent, so a press and its
        // release fall in different frames.
        frames(1);
    }
    void clickWindowAt(const Vector2& p) {
        mouse(SDL_MOUSEBUTTONDOWN, p);
        mouse(SDL_MOUSEBUTTONUP, p);
    }
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // Only the scancode is filled in; the keysym's sym stays zero, so these events suit code
        // that reads scancodes.
        e.key.keysym.scancode = sc;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        window().pumpEvents();
        frames(1);
    }
    // Copies the names in the order they were recorded. Reading does not empty the record, so a
    // test that cares about one click calls clearPlayed() first.
    std::vector<std::string> playedClips() {
        std::vector<std::string> out;
        for (const AudioPlayRecord& r : AudioSystem::current()->played()) out.push_back(r.clip);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

TEST_F(FrontEndWindowTest, EscapeQuitsFromTheMainMenuOnly) {
    // The screen that must not quit goes first: a quit request raised on the main menu could still
    // be set when a later check expects none.
    script("load ModSelection\nframes 2");
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_FALSE(engine().app().quitRequested()) << "the mode screen has no quit on the back key";

    script("load MainMenu\nframes 2");
    window().drawFrame();
    // Neither the earlier Escape nor loading the menu may have raised the request; otherwise the
    // last check would pass without the key doing anything.
    EXPECT_FALSE(engine().app().quitRequested());
    key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(engine().app().quitRequested()) << "Escape on the main menu quits";
}

TEST_F(FrontEndWindowTest, MainMenuItemsDoNotOverlapAt1280x720) {
    script("load MainMenu\nframes 3");
    const std::vector<std::string> items = {
        "Canvas/PanelMenu/Intro",
        "Canvas/PanelMenu/PlayBtn",
        "Canvas/PanelMenu/OptionsBtn",
        "Canvas/PanelMenu/FreeCashBtn",
        "Canvas/PanelMenu/CharactersBtn",
        "Canvas/PanelMenu/RateBtn",
        "Canvas/PanelMenu/PrivacyBtn",
        "Canvas/PanelMenu/MoreGamesBtn",
        "Canvas/PanelMenu/RateNowBtn",
        "Canvas/CashText",
        "Canvas/MoreAppsCard",
        "Inhouse_Ads/Ban/AndroidBanner",
        "Inhouse_Ads/Big/BigImage",
        "Inhouse_Ads/2/RateBadge",
        "Inhouse_Ads/2/Title",
    };
    Rect screen(0, 0, static_cast<float>(window().width()), static_cast<float>(window().height()));
    for (size_t i = 0; i < items.size(); ++i) {
        Rect a = rectOf(items[i]);
        // The intersection with the screen equals the rect itself only when no side sticks out.
        EXPECT_EQ(a.Intersect(screen), a) << items[i] << " leaves the screen";
        // Starting at i + 1 compares each pair once and never an item with itself: 15 items give
        // 105 pairs.
        for (size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(a.Overlaps(rectOf(items[j]))) << items[i] << " overlaps " << items[j];
    }
}

TEST_F(FrontEndWindowTest, PromotionLiesUnderTheOptionsDimAndTheLoadingPanel) {
    script("load MainMenu\nframes 3");
    Rect promo = rectOf("Inhouse_Ads/Big/BigImage");
    // A 40 by 20 pixel patch near the card's lower left corner. The same patch is measured in all
    // three states, so only what lies over it can change the reading.
    Rect probe(promo.x + 20, promo.y + 8, 40, 20);  // clear of the labels on it
    float open = brightness(window().capture(), probe);
    // The next check is relative to this value, so a card that was already dark would make it
    // meaningless; the test stops here instead.
    ASSERT_GT(open, 0.2f) << "the promotion is drawn over the school";

    script(
        "click @MainMenu:/Canvas/PanelMenu/OptionsBtn\nframes 2\nexpect active @MainMenu:/Canvas/Options "
        "true");
    ImageData dimmed = window().capture();
    keep(dimmed, "menu-options.png");
    // With an open brightness of 0.6, for example, the dimmed patch has to be below 0.27.
    EXPECT_LT(brightness(dimmed, probe), open * 0.45f) << "the options dim covers the promotion";

    // The options are closed first, so that their dim cannot be what darkens the patch under the
    // loading panel.
    script("click @MainMenu:/Canvas/Options/BackBtn\ncall MenuManager.play()\nframes 1");
    Color c = pixel(window().capture(), probe.center().x, probe.center().y);
    EXPECT_NEAR(c.r, 0.05f, 0.03f) << "the loading panel is drawn over the promotion";
    EXPECT_NEAR(c.b, 0.10f, 0.03f);
}

TEST_F(FrontEndWindowTest, FrontEndButtonsClickAndTheStartUpScreenPlaysItsSplash) {
    script("load Splash\nframes 1");
    EXPECT_TRUE(has(playedClips(), "Splash"));

    struct Case {
        const char* scene;
        const char* button;
    };
    const Case cases[] = {
        {"MainMenu", "Canvas/PanelMenu/OptionsBtn"},
        {"MainMenu", "Canvas/PanelMenu/FreeCashBtn"},
        {"ModSelection", "Canvas/StudentBtn"},
        {"School", "Canvas/BackBtn"},  // the level list, added by the school
    };
    for (const Case& c : cases) {
        script(std::string("load ") + c.scene + "\nframes 3");
        // Drops what was recorded while the scene loaded and the "Click" of the case before, so
        // the sound found below belongs to this button.
        AudioSystem::current()->clearPlayed();
        clickWindowAt(rectOf(c.button).center());
        EXPECT_TRUE(has(playedClips(), "Click")) << c.scene << " " << c.button;
    }
}

TEST_F(FrontEndWindowTest, LevelListNamesTheActivitiesAndLocksTheClosedOnes) {
    // The preference is written before the scene loads, so the list is built with levels 0 to 2
    // open and 3 to 9 locked.
    script("prefs set UnlockedLevel int 2\nload School\nframes 3");
    window().drawFrame();
    ImageData shot = window().capture();
    keep(shot, "levels.png");
    std::vector<UiDrawItem> items = UI::collectDrawItems();
    // Returns a pointer into items, or null when the object has no draw item. The pointers hold
    // only while that vector is left unchanged.
    auto drawn = [&](const GameObject& o) {
        for (const UiDrawItem& i : items)
            if (i.object == o.id()) return &i;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<const UiDrawItem*>(nullptr);
    };
    const std::vector<std::string> someTitles = {"The exam papers", "Swap the answers", "Locked in"};
    // Paired by position with someTitles. Level 9 is locked at this setting, so its title must be
    // drawn on a closed entry too.
    const int someIndices[] = {0, 2, 9};
    for (int k = 0; k < 3; ++k) {
        const UiDrawItem* label =
            drawn(at("Canvas/Scroll/Mode1/Level" + std::to_string(someIndices[k]) + "/Label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, someTitles[static_cast<size_t>(k)]);
    }
    for (int i = 0; i < 10; ++i) {
        std::string lock = "Canvas/Scroll/Mode1/Level" + std::to_string(i) + "/Lock";
        GameObject* badge = GameObject::Find(lock);
        bool locked = i > 2;
        // Checks both directions: a locked level without a badge fails, and so does an open level
        // with one.
        EXPECT_EQ(badge != nullptr, locked) << lock;
        if (!badge) continue;
        const UiDrawItem* icon = drawn(at(lock + "/Icon"));
        ASSERT_NE(icon, nullptr) << lock;
        EXPECT_EQ(icon->sprite, "Frontend/Lock");
        // The icon's yellow is on screen, not only in the draw list.
        int yellow = 0;
        // Steps of two pixels both ways visit about a quarter of the icon, so more than 10 hits
        // stand for roughly 40 yellow pixels.
        for (float y = icon->rect.yMin(); y < icon->rect.yMax(); y += 2)
            for (float x = icon->rect.xMin(); x < icon->rect.xMax(); x += 2) {
                Color p = pixel(shot, x, y);
                // The comparison adds 0 or 1. The upper limit on blue is what keeps white pixels
                // out of the count.
                yellow += p.r > 0.8f && p.g > 0.65f && p.b < 0.45f;
            }
        EXPECT_GT(yellow, 10) << lock;
    }

    // A locked activity answers a click: the note and its buzz, and nothing starts.
    AudioSystem::current()->clearPlayed();
    // Level 5 lies above the unlocked level 2, so it is one of the locked entries.
    clickWindowAt(rectOf("Canvas/Scroll/Mode1/Level5").center());
    frames(3);
    script(
        "expect active @LevelSelection:/Canvas/LockedNote true\nexpect loaded LevelSelection true\n"
        "expect loaded GamePlay false");
    EXPECT_TRUE(has(playedClips(), "Locked"));
    clickWindowAt(rectOf("Canvas/LockedNote/OkBtn").center());
    script("expect active @LevelSelection:/Canvas/LockedNote false");
}

TEST_F(FrontEndWindowTest, OptionsSliderDrawsItsFillAndHandle) {
    script(
        "load MainMenu\nframes 3\nclick @MainMenu:/Canvas/PanelMenu/OptionsBtn\nframes 2\n"
        "set @MainMenu:/Canvas/Options/SensitivitySlider.Slider.value 2.0\nframes 1");
    ImageData shot = window().capture();
    Rect track = rectOf("Canvas/Options/SensitivitySlider");
    // The value's place along the range 0.1 to 3.0: 1.9 / 2.9 is about 0.655, so the handle
    // belongs at some 65 % of the track's width.
    float t = (2.0f - 0.1f) / (3.0f - 0.1f);
    float y = track.center().y;
    Color fill = pixel(shot, track.x + track.width * t * 0.5f, y);
    // Halfway between the handle and the right end, at about 83 % of the width, then 20 pixels
    // further from the handle.
    Color empty = pixel(shot, track.x + track.width * (t + 1.0f) * 0.5f + 20.0f, y);
    Color handle = pixel(shot, track.x + track.width * t, y);
    EXPECT_GT(fill.g, fill.r + 0.25f) << "green fill up to the value";
    EXPECT_LT(empty.g, empty.r + 0.1f) << "the track beyond the value is not filled";
    // The three channels add up to 3.0 for pure white, so 2.6 asks for a nearly white pixel.
    EXPECT_GT(handle.r + handle.g + handle.b, 2.6f) << "the light handle at the value";
}

TEST_F(FrontEndWindowTest, ButtonsSinkWhileHeldDown) {
    script("load MainMenu\nframes 3");
    Rect play = rectOf("Canvas/PanelMenu/PlayBtn");
    // Inset by 20 pixels at the sides and 10 at top and bottom, so the average is taken from the
    // button's face and not its edges.
    Rect face(play.x + 20, play.y + 10, play.width - 40, play.height - 20);
    float up = brightness(window().capture(), face);
    // Only the press is sent, and the capture follows before the release; a full click would have
    // the button up again.
    mouse(SDL_MOUSEBUTTONDOWN, play.center());
    float held = brightness(window().capture(), face);
    EXPECT_LT(held, up * 0.9f) << "a held button is drawn pressed";
    mouse(SDL_MOUSEBUTTONUP, play.center());
    // The release completes the click, which shows that holding the button for a while does not
    // lose its action.
    script("expect active @MainMenu:/Canvas/LoadingPanel true");
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

TEST_F(FrontEndWindowTest, TheKeyMapLeavesThePausePanelsButtonsInSight) {
    // Shown while the pause panel is up, as the game shows it.
    window().setKeyMap(render::Window::defaultKeyMap(), [] {
        GameObject* panel = GameObject::Find("Canvas/PausePanel");
        return panel && panel->activeInHierarchy();
    });
    std::ostringstream out;
    ScriptRunner runner(engine(), out);
    ASSERT_TRUE(runner.runFile(std::string(HP_SOURCE_ROOT) + "/tests/render/data/pause.hps"));
    ASSERT_EQ(runner.failed(), 0) << out.str();
    ImageData shot = window().capture();
    keep(shot, "keys.png");
    for (const char* b : {"ResumeBtn", "RestartBtn", "MenuBtn"}) {
        GameObject* button = nullptr;
        // The name alone could match a button elsewhere, so the match must also be active and sit
        // directly under PausePanel. Empty entries in the object list are skipped.
        for (GameObject* o : engine().objects())
            if (o && o->name() == b && o->activeInHierarchy() && o->transform().parent() &&
                o->transform().parent()->gameObject().name() == "PausePanel")
                button = o;
        ASSERT_NE(button, nullptr) << b;
        Rect r = RectTransform::frameOf(*button).screenRect();
        // Beside the label: the light face of the button, not the key map's dark panel.
        EXPECT_GT(brightness(shot, Rect(r.x + 8, r.center().y - 4, 24, 8)), 0.8f) << b;
    }
}

TEST_F(FrontEndWindowTest, TheRatingDialogIsOpaque) {
    script("load MainMenu\nframes 3\ncall RatePrompt.RateUs()\nframes 1");
    ImageData shot = window().capture();
    keep(shot, "rating.png");
    // Inside the dialog's lower right, where the blue "Free cash" button lies behind it: the darkest
    // pixel is the dialog's own background (ImGui's dark window colour, 15/255), with nothing of the
    // button mixed in.
    int darkest = 255;
    // These are absolute window pixels, so moving the dialog or the button behind it means
    // choosing the area again.
    for (float y = 320; y < 332; ++y)
        for (float x = 730; x < 765; ++x) {
            Color c = pixel(shot, x, y);
            // The mean of the three channels on a 0 to 255 scale, rounded; the check below accepts
            // 13 to 17.
            darkest = std::min(darkest, static_cast<int>(std::lround((c.r + c.g + c.b) / 3.0f * 255.0f)));
        }
    EXPECT_NEAR(darkest, 15, 2);
}

TEST_F(FrontEndWindowTest, ThePromotionCardIsNotBlankAfterComingBackFromPlay) {
    // Goes from the menu through the level list into play and back, since the card is to be
    // checked on a menu loaded for the second time. The last line makes sure the InhousePanel is
    // not up in the capture.
    script(
        "load MainMenu\nframes 2\nload School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\n"
        "frames 10\nexpect loaded GamePlay true\nadvance 1\nload MainMenu\nframes 3\n"
        "expect active @MainMenu:/Inhouse_Ads/IH_Complete/InhousePanel false");
    ImageData shot = window().capture();
    keep(shot, "menu-again.png");
    Rect card = rectOf("Inhouse_Ads/Big/BigImage");
    int light = 0;
    for (float y = card.yMin(); y < card.yMax(); ++y)
        for (float x = card.xMin(); x < card.xMax(); ++x) {
            Color c = pixel(shot, x, y);
            light += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
        }
    EXPECT_GT(light, 100) << "the card carries its own words, not an empty box";
}

TEST_F(FrontEndWindowTest, TheCharacterSlotIsClearOfLockAndPrice) {
    script(
        "load Splash\nframes 1\nload Character_Selector\nframes 3\n"
        "click @Character_Selector:/Canvas/NextArrow\nframes 120\n"
        "expect @Character_Selector:/Canvas/Lock.Image.enabled true\n"
        "expect active @Character_Selector:/Canvas/PricePanel true");
    // lastView() belongs to the latest drawn frame, so a frame is drawn before the corners are
    // projected with it.
    window().drawFrame();
    GameObject& shown = at("Characters/Character1");
    Vector3 foot = shown.transform().position();
    // The figure's box on screen: 0.8 m wide, 1.6 m tall, seen from the screen's camera.
    Rect slot;
    bool first = true;
    // Projects all eight corners of the box, because in perspective any of them may form the
    // outline on screen.
    for (float dx : {-0.4f, 0.4f})
        for (float dy : {0.0f, 1.6f})
            for (float dz : {-0.4f, 0.4f}) {
                auto p = window().lastView().toScreen(foot + Vector3(dx, dy, dz), window().width(),
                                                      window().height());
                ASSERT_TRUE(p.has_value());
                // The first point starts the rect. Growing a default one instead would pull its
                // own position into the bounds.
                if (first) slot = Rect(p->x, p->y, 0, 0);
                slot = Rect::MinMaxRect(std::min(slot.xMin(), p->x), std::min(slot.yMin(), p->y),
                                        std::max(slot.xMax(), p->x), std::max(slot.yMax(), p->y));
                first = false;
            }
    // A slot of almost no size would overlap nothing and let the checks below pass without proving
    // anything.
    ASSERT_GT(slot.width, 40.0f);
    for (const char* o : {"Canvas/Lock", "Canvas/PricePanel"})
        EXPECT_FALSE(rectOf(o).Overlaps(slot)) << o << " covers the character";
}

}  // namespace
}  // namespace hp
