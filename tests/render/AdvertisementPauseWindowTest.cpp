// A full-screen advertisement in the window: the placeholder covers the game and the game stands still
// behind it (the countdown keeps its value and its drawn text); once it closes the countdown runs again.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/Engine.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/Text.h"
#include "render/RenderFixture.h"
#include "session/MyTimer.h"

namespace hp {
namespace {

class AdvertisementPauseWindowTest : public test::GameRenderFixture {
protected:
    // Pixels that differ between two pictures inside a rectangle (bottom-left origin).
    static int differing(const ImageData& a, const ImageData& b, const Rect& r) {
        int n = 0;
        for (float y = r.yMin(); y < r.yMax(); y += 1)
            for (float x = r.xMin(); x < r.xMax(); x += 1) {
                Color p = pixel(a, x, y), q = pixel(b, x, y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
            }
        return n;
    }
};

TEST_F(AdvertisementPauseWindowTest, TheCountdownHoldsWhileAFullScreenAdvertisementIsUp) {
    // Activity 0 under way, then an interstitial (a 3 s Unity Ads video placeholder) is requested.
    script(
        "setting ads.unity.game_id 1234567\n"
        "ads fake\n"
        "ads unity show 3\n"
        "load Splash\n"
        "set splash1.Speed 0\n"
        "advance 0.2\n"
        "load School\n"
        "load GamePlay additive\n"
        "frames 2\n"
        "advance 1\n"
        "click @GamePlay:/Canvas/CutsceneSkip\n"
        "frames 10\n"
        "advance 2\n");
    MyTimer* timer = FindObjectOfType<MyTimer>(false);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->timerText);
    // The countdown label: top centre, 200 x 60 at 40 px from the top of the 1280 x 720 window.
    const Rect label(540.0f, 720.0f - 40.0f - 30.0f, 200.0f, 60.0f);
    const Rect card(400.0f, 300.0f, 480.0f, 120.0f);  // the middle of the placeholder's card

    ImageData playing = window().capture();
    advance(1.0);
    ImageData stillPlaying = window().capture();
    ASSERT_GT(differing(playing, stillPlaying, label), 0) << "the countdown's text moves while playing";

    script("call AddsCalling::Show_Ads()\nexpect adshown unity video\nframes 1\n");
    ASSERT_TRUE(engine().applicationPaused());
    const float held = timer->remaining();
    const std::string heldText = timer->timerText->text;
    ImageData covered = window().capture();
    EXPECT_GT(brightness(covered, card), 0.85f) << "the placeholder's card is drawn over the game";
    EXPECT_LT(brightness(covered, Rect(10.0f, 10.0f, 200.0f, 100.0f)), 0.2f) << "and dims the rest";

    // Two seconds of window frames behind the advertisement: nothing of the game moves.
    advance(2.0);
    ImageData stillCovered = window().capture();
    EXPECT_EQ(timer->remaining(), held);
    EXPECT_EQ(timer->timerText->text, heldText);
    EXPECT_EQ(differing(covered, stillCovered, label), 0);

    // Closed: the game comes back with the countdown where it stood, and it runs again.
    advance(1.2);
    ASSERT_FALSE(engine().applicationPaused());
    EXPECT_NEAR(timer->remaining(), held, 0.25f);
    ImageData back = window().capture();
    EXPECT_LT(brightness(back, card), brightness(covered, card)) << "the placeholder is gone";
    advance(2.0);
    ImageData later = window().capture();
    EXPECT_LT(timer->remaining(), held - 1.5f);
    EXPECT_GT(differing(back, later, label), 0) << "the countdown's text moves again";
    keep(covered, "advertisement-pause.png");
}

}  // namespace
}  // namespace hp
