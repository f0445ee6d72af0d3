// The cutscene player: play and cutscene modes, cutscenes by name, skipping, the per-object controller
// and the events of a cutscene object, on the fixture gameplay scene.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/scene/Visual.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "scripted/Cutscene.h"
#include "scripted/ScriptedScene.h"
#include "scripted/TimelineController.h"
#include "scripted/TimelineEvents.h"
#include "scripted/TimelineManager.h"

namespace {

using scripted_test::ScriptedScene;

// Plays cutscenes through the manager or a per-object controller, then checks the directors and
// the objects a cutscene shows or hides. The accessors look components up by object name on every
// call, so after another load() they reach the newest copy of the scene. Time moves just when a
// test runs frames. Until then, a started cutscene stays at 0 s and a delayed one stays pending.
// The manager and the controllers share one skip button, so the order in which they start
// cutscenes decides which director a press moves.
class CutscenePlayer : public ScriptedScene {
protected:
    TimelineManager& manager() { return component<TimelineManager>("TimelineManager"); }
    hp::PlayableDirector& director() { return component<hp::PlayableDirector>("Director"); }
    hp::Button& skip() { return component<hp::Button>("SkipButton"); }

    // Everything the mode switch writes, as one comparable line.
    std::string mode() {
        // Writes "+Name " for an object whose own active flag is set and "-Name " otherwise. The
        // trailing space belongs to the format that the two constants below repeat.
        auto shown = [&](const char* n) { return std::string(object(n).activeSelf() ? "+" : "-") + n + " "; };
        return shown("Player") + shown("CutsceneCamera") + shown("Controls") + shown("Arrow") +
               shown("Letterbox") + shown("Subtitles") +
               fmt::format("hud {} map {}", component<hp::CanvasGroup>("Hud").alpha(),
                           component<hp::CanvasGroup>("MiniMap").alpha());
    }
    // Must match mode() character for character, including the object order. A new object in
    // mode() needs an entry in both constants.
    const std::string playMode = "+Player -CutsceneCamera +Controls +Arrow -Letterbox -Subtitles hud 1 map 1";
    const std::string cutsceneMode =
        "-Player +CutsceneCamera -Controls -Arrow +Letterbox +Subtitles hud 0 map 0";
};

TEST_F(CutscenePlayer, TheModeSwitchIsAbsolute) {
    // Registration happens while the scene loads, before Init is called.
    EXPECT_EQ(TimelineManager::Instance.get(), &manager());
    manager().Init();
    EXPECT_EQ(mode(), playMode);
    manager().isTimeLine(true);
    // The repeated call tells an absolute switch from a nested one: if calls were counted, the
    // single switch back below would leave cutscene mode on.
    manager().isTimeLine(true);
    EXPECT_EQ(mode(), cutsceneMode);
    manager().isTimeLine(false);
    EXPECT_EQ(mode(), playMode) << "two switches into cutscene mode are undone by one switch back";
    EXPECT_EQ(director().state(), hp::PlayState::Paused) << "switching modes plays nothing";
}

TEST_F(CutscenePlayer, AnIndexPastTheEndPlaysTheLastCutscene) {
    // 30 cutscenes: the first 29 are the intro, the last one the ending.
    manager().Custscens.assign(29, "Cutscenes/Intro");
    manager().Custscens.push_back("Cutscenes/Ending");
    struct Case {
        int index;
        const char* plays;
    };
    for (Case c : {Case{0, "Cutscenes/Intro"}, Case{28, "Cutscenes/Intro"}, Case{29, "Cutscenes/Ending"},
                   Case{30, "Cutscenes/Ending"}, Case{47, "Cutscenes/Ending"}}) {
        // Stopping first makes the Playing check below depend on this call rather than on the
        // previous round.
        director().Stop();
        manager().PlayFromTimelines(c.index);
        EXPECT_EQ(director().playableAsset, c.plays) << "index " << c.index;
        EXPECT_EQ(director().state(), hp::PlayState::Playing) << "index " << c.index;
    }
    director().Stop();
    // The enum overload clamps too: this enumerator is number 47, far past the last of the 30
    // entries.
    manager().PlayFromTimelines(Cutscene::Level10EndingTimeLine);
    EXPECT_EQ(director().playableAsset, "Cutscenes/Ending");
}

TEST_F(CutscenePlayer, ANegativeIndexOrNoCutscenesPlaysNothing) {
    // Falling back to the last cutscene applies past the end, not below zero. A negative index is
    // logged and leaves the director paused.
    manager().PlayFromTimelines(-1);
    EXPECT_EQ(director().state(), hp::PlayState::Paused);
    EXPECT_TRUE(logged("TimelineManager: no cutscene for index -1 (2 cutscenes)")) << logText();
    // With an empty list there is no last entry to fall back to, so even index 0 is refused.
    manager().Custscens.clear();
    manager().PlayFromTimelines(Cutscene::Level1TimeLine);
    EXPECT_EQ(director().state(), hp::PlayState::Paused);
    EXPECT_TRUE(logged("TimelineManager: no cutscene for index 0 (0 cutscenes)")) << logText();
    EXPECT_EQ(skip().onClick.listenerCount(), 0u) << "nothing played, so the skip button is left alone";
}

TEST_F(CutscenePlayer, SkippingJumpsToTheLastTenthAndTheEndingStillPlays) {
    manager().Init();
    manager().PlayFromTimelines(Cutscene::Level1TimeLine);  // the 12 s intro
    frames(1);
    EXPECT_EQ(mode(), cutsceneMode) << "the cutscene object's start switched the mode";
    // Skipping is tried mid-cutscene, at 2 s of 12, so the jump to 11.9 s cannot be confused with
    // normal playback.
    until(2.0);
    skip().Press();
    // 12 s less the manager's margin of 0.1 s. The jump leaves the director playing, so the
    // cutscene's ending still runs.
    EXPECT_NEAR(director().time(), 11.9, 1e-9);
    frames(1);
    // One frame is 0.01 s, hence 11.9 + 0.01.
    EXPECT_NEAR(director().time(), 11.91, 1e-6) << "playback continues from 11.9 s";
    // The press came at 2.0 s with 0.1 s left to play, so the end falls near 2.1 s and 2.2 s is
    // safely past it.
    until(2.2);
    EXPECT_EQ(director().state(), hp::PlayState::Paused) << "the last tenth of a second played out";
    EXPECT_FALSE(object("CutsceneRoot").activeSelf());
    EXPECT_EQ(mode(), playMode) << "the cutscene object's end switched back to play mode";
}

TEST_F(CutscenePlayer, TheSkipButtonSkipsOnlyTheLatestCutscene) {
    auto& ctrl = component<TimelineController>("Controller");
    auto& own = component<hp::PlayableDirector>("OwnDirector");
    manager().PlayFromTimelines(0);
    manager().PlayFromTimelines(1);
    EXPECT_EQ(skip().onClick.listenerCount(), 1u) << "each play replaces the listener";
    // The controller plays on the director passed in and takes the skip button over from the
    // manager. Both directors then run side by side from 0 s.
    ctrl.PlayThisTimeline(own);
    EXPECT_EQ(ctrl.timelinePlayer.get(), &own);
    EXPECT_EQ(own.playableAsset, "Cutscenes/Intro");
    until(2.0);
    skip().Press();
    // The controller's margin is 0.2 s, twice the manager's: 12 - 0.2 = 11.8.
    EXPECT_NEAR(own.time(), 11.8, 1e-9) << "the controller skips to 0.2 s before the end";
    EXPECT_NEAR(director().time(), 2.0, 1e-6) << "the manager's cutscene is no longer skipped by the button";
    EXPECT_EQ(skip().onClick.listenerCount(), 1u);
}

TEST_F(CutscenePlayer, WithoutASkipButtonTheControllersCutscenePlaysUnskippable) {
    // Gives the skip button a listener of the manager's first, so the test can show that the
    // controller without a button leaves it in place.
    manager().PlayFromTimelines(0);
    auto& bare = component<TimelineController>("BareController");
    auto& own = component<hp::PlayableDirector>("OwnDirector");
    bare.PlayThisTimeline(own);
    // The text is matched as it is logged, triple t included.
    EXPECT_TRUE(logged("NoSkipButtton"));
    EXPECT_EQ(own.state(), hp::PlayState::Playing);
    EXPECT_EQ(own.playableAsset, "Cutscenes/Ending");
    // No frame has run since both cutscenes started, so a director that was not skipped still
    // reads exactly 0 s.
    skip().Press();
    EXPECT_NEAR(director().time(), 11.9, 1e-9) << "the skip button still belongs to the manager's cutscene";
    EXPECT_NEAR(own.time(), 0.0, 1e-9);
}

TEST_F(CutscenePlayer, TheControllerPlaysItsCutsceneByNameNowOrLater) {
    auto& ctrl = component<TimelineController>("Controller");
    // Without a delay the play happens inside the call, so no frame is needed before the check.
    ctrl.Play();
    EXPECT_EQ(director().playableAsset, "Cutscenes/Ending") << "Level2TimeLine is cutscene 1";
    director().Stop();

    ctrl.Cutscene = Cutscene::Level1TimeLine;
    // The clock still reads 0 here, so the play is due at 1.5 s. The checks at 1.45 and 1.55 s
    // bracket it.
    ctrl.Play(1.5f);
    until(1.45);
    EXPECT_EQ(director().state(), hp::PlayState::Paused);
    until(1.55);
    EXPECT_EQ(director().state(), hp::PlayState::Playing);
    EXPECT_EQ(director().playableAsset, "Cutscenes/Intro");
    director().Stop();

    // Called at 1.55 s, this would play at 2.55 s. Waiting until 3.0 s proves it was dropped.
    ctrl.Play(1.0f);
    ctrl.gameObject().SetActive(false);
    // Showing the object again must not revive the delayed play that hiding it cancelled.
    ctrl.gameObject().SetActive(true);
    until(3.0);
    EXPECT_EQ(director().state(), hp::PlayState::Paused) << "hiding the controller cancels its delayed play";
}

TEST_F(CutscenePlayer, TheFirstLivePlayerStaysRegistered) {
    // Kept as a pointer because manager() finds the second copy once load() has run.
    TimelineManager* first = &manager();
    load();
    EXPECT_EQ(TimelineManager::Instance.get(), first);
    hp::Destroy(first->gameObject());
    // The check for an empty Instance comes after a frame, which lets the destruction take effect.
    frames(1);
    EXPECT_FALSE(TimelineManager::Instance) << "a destroyed player reads as none";
    load();
    EXPECT_EQ(TimelineManager::Instance.get(), &manager()) << "with none live, the next one registers";
}

TEST_F(CutscenePlayer, EventListsReachTheOpsByName) {
    // Scene data and scripts call the overloads by name and argument: a Cutscene name or a number.
    hp::EventCall byName{manager().id(), "", "PlayFromTimelines", hp::Value("Level2TimeLine")};
    ASSERT_TRUE(hp::EventList::invokeCall(byName));
    EXPECT_EQ(director().playableAsset, "Cutscenes/Ending");
    // Index 0 is the intro. The call before left the ending on the director, so the change of
    // asset proves that this one arrived.
    hp::EventCall byIndex{manager().id(), "", "PlayFromTimelines", hp::Value(0)};
    ASSERT_TRUE(hp::EventList::invokeCall(byIndex));
    EXPECT_EQ(director().playableAsset, "Cutscenes/Intro");
    const hp::TypeInfo* e = hp::reflect::find("Cutscene");
    ASSERT_NE(e, nullptr);
    // 48 enumerators numbered 0 to 47. The two names checked below pin their positions, which
    // matter because the number is the index into the cutscene list.
    EXPECT_EQ(e->enumerators.size(), 48u);
    EXPECT_EQ(e->enumName(30), "CarTyreOpenTmeLine");
    EXPECT_EQ(e->enumName(47), "Level10EndingTimeLine");
}

}  // namespace
