// The session controller's win, fail, pause, next and skip paths, and the level timer.

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "session/GameManager.h"
#include "session/MyTimer.h"

namespace {

using hp::PlayerPrefs;

// Plays the test GamePlay scene from chosen progress values and calls the GameManager methods that
// end, pause or leave an activity. Results are read from the panels, the time scale, the loaded
// scenes and the stored keys. Many of these effects come after a delay, so the tests advance the
// engine to just before and just after the expected moment. MyTimer joins in at the end: when its
// countdown runs out, it starts the same fail sequence that ActivityFail starts.
class SessionController : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.root = HP_TEST_DATA "/session", .seed = 1}};

    // Boots the loader, then plays "GamePlay" with the given progress.
    GameManager& play(int mode, int activity, int unlocked = 0, int unlocked2 = 0) {
        // The progress is stored before the scene loads, so the gameplay objects find it when they
        // start. Loading Boot as Single also drops the scenes of an earlier call, so a GameManager
        // reference from that call must not be used any more.
        PlayerPrefs::SetInt("ModePref", mode);
        PlayerPrefs::SetInt("Activity", activity);
        PlayerPrefs::SetInt("UnlockedLevel", unlocked);
        PlayerPrefs::SetInt("UnlockedLevel2", unlocked2);
        engine.scenes().load("Boot", hp::LoadSceneMode::Single);
        engine.frames(1);
        engine.scenes().load("GamePlay", hp::LoadSceneMode::Additive);
        engine.frames(1);
        return *GameManager::instance;
    }
    bool active(const char* name) {
        hp::GameObject* o = hp::GameObject::Find(name);
        return o != nullptr;
    }
};

TEST_F(SessionController, WinShowsThePanelAfterASecondAndUnlocksOnlyTheNewest) {
    // A counter rises only when the finished activity matches it. In teacher mode the index less
    // 10 is compared: 13 - 10 = 3 equals a counter of 3 and makes it 4, but a counter of 2 stays
    // 2. The other mode's counter keeps its value.
    struct Case {
        int mode, activity, unlocked, unlocked2, wantUnlocked, wantUnlocked2;
    } cases[] = {
        {0, 4, 4, 0, 5, 0},   // the newest activity unlocks the next
        {0, 4, 6, 0, 6, 0},   // replaying an older one unlocks nothing
        {0, 9, 9, 0, 9, 0},   // the cap
        {1, 13, 0, 3, 0, 4},  // teacher mode counts from 10
        {1, 13, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " activity " << c.activity);
        GameManager& gm = play(c.mode, c.activity, c.unlocked, c.unlocked2);
        gm.ActivityComplete();
        EXPECT_FALSE(gm.TimerControl->activeSelf());
        EXPECT_TRUE(engine.capturedLog().contains("LIne1"));
        engine.advance(0.9);
        EXPECT_FALSE(gm.winPanel->activeSelf());
        // Brings the total to 1.1 s, so the panel has to open between 0.9 s and 1.1 s after the
        // win.
        engine.advance(0.2);
        EXPECT_TRUE(gm.winPanel->activeSelf());
        EXPECT_FALSE(gm.PlayerControlCanves->activeSelf());
        EXPECT_FLOAT_EQ(hp::Time::timeScale(), 0.00001f);
        EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevel", -1), c.wantUnlocked);
        EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevel2", -1), c.wantUnlocked2);
    }
}

TEST_F(SessionController, FailWaitsThreeScaledSecondsSoAPauseHoldsIt) {
    GameManager& gm = play(0, 0);
    gm.PausePanelShow_pauseButton();
    EXPECT_FLOAT_EQ(hp::Time::timeScale(), 0.0001f);
    gm.ActivityFail();
    // At a scale of 0.0001, ten seconds add only 0.001 s to the scaled wait. After Resume, 3.1 s
    // are enough to finish it.
    engine.advance(10.0);
    EXPECT_FALSE(gm.LossPanel->activeSelf()) << "the 3 s wait runs in scaled time";
    gm.Resume();
    engine.advance(3.1);
    EXPECT_TRUE(gm.LossPanel->activeSelf());
    EXPECT_FALSE(gm.pausePanel->activeSelf());
    // The loss panel sets its own scale, a tenth of the 0.0001 used by the pause.
    EXPECT_FLOAT_EQ(hp::Time::timeScale(), 0.00001f);
}

TEST_F(SessionController, NextReloadsGameplayUntilTheLastActivityThenLeaves) {
    GameManager& gm = play(0, 8);
    // Only the id is kept, because the reload destroys this controller; gm must not be used once
    // the frames below have run.
    hp::ObjectId first = gm.id();
    gm.Next();
    EXPECT_EQ(PlayerPrefs::GetInt("Activity", -1), 9);
    engine.frames(6);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_FALSE(GameManager::instance.id() == first) << "a fresh copy of the gameplay scene";
    EXPECT_EQ(hp::Object::resolve(first), nullptr);
    // Activity 9 is the last of this mode, so the index stays at 9 and the mode selection replaces
    // the gameplay between 0.9 s and 1.2 s later.
    GameManager::instance->Next();
    EXPECT_EQ(PlayerPrefs::GetInt("Activity", -1), 9);
    engine.advance(0.9);
    EXPECT_EQ(engine.scenes().byName("ModSelection"), nullptr);
    engine.advance(0.3);
    EXPECT_NE(engine.scenes().byName("ModSelection"), nullptr);
    EXPECT_EQ(engine.scenes().byName("GamePlay"), nullptr);
}

TEST_F(SessionController, SkipInTeacherModeUnlocksAndMovesOn) {
    GameManager& gm = play(1, 13, 0, 3);
    gm.SkipPanelShow_SkipButton();
    gm.SkipLevel();
    EXPECT_FALSE(gm.skipPanel->activeSelf());
    // No frame has run since SkipLevel, so the panel and both keys change within the call itself.
    // The counter follows the same rule as a win: 13 - 10 = 3 matches, giving 4.
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevel2", -1), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("Activity", -1), 14);
}

TEST_F(SessionController, TeacherModeScalesThePlayerAndThePursuer) {
    GameManager& gm = play(1, 10);
    EXPECT_FLOAT_EQ(gm.Player->transform().localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(gm.Teacher->transform().localScale().y, 1.5f);
    // A second session in the same engine shows that the enlarged scale does not carry over into
    // student mode.
    GameManager& student = play(0, 0);
    EXPECT_FLOAT_EQ(student.Player->transform().localScale().x, 1.0f);
}

TEST_F(SessionController, TimerCountsDownChangesColourAndFailsOnce) {
    GameManager& gm = play(0, 0);
    auto* timer = hp::FindObjectOfType<MyTimer>();
    ASSERT_NE(timer, nullptr);
    hp::Text& label = *timer->timerText;
    engine.frames(1);
    EXPECT_EQ(label.text, "1:60") << "59.98 s of the second minute rounds up";
    engine.advance(1.0);
    EXPECT_EQ(label.text, "1:59");
    EXPECT_EQ(label.color, (hp::Color{1, 1, 1, 1})) << "authored colour above 50 s";
    // From about 119 s left, this and the next two advances leave about 48.5, 28.5 and 8.5 s, one
    // sample for each colour.
    engine.advance(70.5);
    EXPECT_EQ(label.color, hp::Color::yellow());
    engine.advance(20.0);
    EXPECT_EQ(label.color, hp::Color::green());
    engine.advance(20.0);
    EXPECT_EQ(label.color, hp::Color::red());
    engine.advance(10.0);
    EXPECT_EQ(label.text, "0:0");
    // The time ran out about 1.5 s ago, so the 3 s fail wait is still running, and many frames
    // have passed with the countdown at zero.
    EXPECT_EQ(gm.runningSequences(), 1u) << "one fail sequence, however many frames pass";
    engine.advance(3.5);
    EXPECT_TRUE(gm.LossPanel->activeSelf());
}

TEST_F(SessionController, SetTaskTimeRestartsTheCountdown) {
    play(0, 0);
    auto* timer = hp::FindObjectOfType<MyTimer>();
    timer->SetTaskTime(45.0f);
    engine.frames(1);
    // 45 s lies below the 50 s limit, while the level's own time would still show the authored
    // colour after so few frames.
    EXPECT_EQ(timer->timerText->color, hp::Color::yellow());
    EXPECT_NEAR(timer->remaining(), 45.0f - 1.0f / 60.0f, 1e-3f);
}

}  // namespace
