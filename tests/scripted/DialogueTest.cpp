// The dialogue and objective panels: letter-by-letter typing, the open-wait-close sequences and their
// cancelling, toggles, the Dialogue opener and the "wants to go" reveal, on the fixture gameplay scene.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/EventList.h"
#include "platform/ui/Text.h"
#include "scripted/Dialogue.h"
#include "scripted/DialogueManager.h"
#include "scripted/ScriptedScene.h"
#include "scripted/TimelineManager.h"
#include "scripted/TypeWritter.h"

namespace {

using scripted_test::ScriptedScene;

// Runs the dialogue panels against the scaled clock and reads the results from the label's text
// and each panel's "Open" animator flag. Opening, typing and closing are timed sequences that can
// overlap, so the tests sample just before and just after each expected change. With frames of
// 0.01 s, the usual margin of 0.02 s is two frames. Each test starts with a freshly loaded scene
// and a clock at 0, which is why times are written as absolute seconds.
class DialoguePanels : public ScriptedScene {
protected:
    DialogueManager& manager() { return component<DialogueManager>("DialogueManager"); }
    std::string label() { return component<hp::Text>("Label").text; }
    bool panelOpen() { return open("DialoguePanel"); }
};

TEST_F(DialoguePanels, AnObjectiveIsTypedWhileThePanelIsOpenForFourSeconds) {
    const std::string text = "Find the key";  // 12 characters
    manager().ShowObjectives(text);
    EXPECT_TRUE(panelOpen()) << "the panel opens at once";
    for (size_t k = 1; k <= text.size(); ++k) {
        // Character k appears at 0.04 * (k - 1) s, the first one at once. Sampling 0.02 s later
        // lands midway between steps: the 12th appears at 0.44 s and is read at 0.46 s.
        until(0.04 * double(k - 1) + 0.02);  // between two steps
        EXPECT_EQ(label(), text.substr(0, k)) << "at " << hp::Time::timeAsDouble() << " s";
    }
    until(3.98);
    EXPECT_EQ(label(), text);
    EXPECT_TRUE(panelOpen());
    until(4.02);
    EXPECT_FALSE(panelOpen()) << "closed 4 s after the call";
    // Both the typing and the timed close have ended by now, so nothing is left running.
    EXPECT_EQ(manager().runningSequences(), 0u);
}

TEST_F(DialoguePanels, ALongObjectiveIsStillTypedAfterThePanelCloses) {
    // 120 characters need 119 steps after the first, so typing ends at 4.76 s, after the panel has
    // closed at 4 s.
    const std::string text(120, 'x');
    manager().ShowObjectives(text);
    until(4.02);
    EXPECT_FALSE(panelOpen());
    // Steps fall at 0, 0.04, ... 4.00 s, which makes 101. The next one is due at 4.04 s, after
    // this sample.
    EXPECT_EQ(label().size(), 101u) << "one character per 0.04 s: 101 by 4 s";
    until(4.8);
    EXPECT_EQ(label(), text);
}

TEST_F(DialoguePanels, TypingNeverShowsHalfALetter) {
    // The é takes two bytes in UTF-8. Typing by bytes would show a broken character for one step
    // and need six steps instead of five.
    manager().ShowObjectives("Café!");
    until(0.10);
    EXPECT_EQ(label(), "Caf");
    // Steps fall at 0, 0.04, 0.08, 0.12 and 0.16 s. The é is the fourth, so it appears whole at
    // 0.12 s.
    until(0.14);
    EXPECT_EQ(label(), "Café");
    until(0.18);
    EXPECT_EQ(label(), "Café!");
}

TEST_F(DialoguePanels, EachOpenWaitCloseClosesWhenItsOwnTimeRunsOut) {
    manager().ShowInfoPanel(3.0f);
    until(1.0);
    // A second call does not cancel or extend the first: the closes stay due at 3 s and at 1 + 3 =
    // 4 s.
    manager().ShowInfoPanel(3.0f);
    until(2.98);
    EXPECT_TRUE(panelOpen());
    until(3.02);
    EXPECT_FALSE(panelOpen()) << "the first sequence closes the panel at 3 s";
    until(3.5);
    // Reopens the panel by hand between the two closes. Otherwise the second close would write
    // false over false and could not be seen.
    manager().ShowInfoPanel(true);
    until(3.98);
    EXPECT_TRUE(panelOpen());
    until(4.02);
    EXPECT_FALSE(panelOpen()) << "the second sequence writes false once more at 4 s";
}

TEST_F(DialoguePanels, StopDialogCancelsTheRunningCloses) {
    // Leaves two closes pending, one at 5 s from this call and one at 4 s from the objective
    // below.
    manager().ShowInfoPanel(5.0f);
    manager().ShowObjectives("Run");
    until(1.0);
    manager().StopDialog();
    EXPECT_FALSE(panelOpen());
    until(2.0);
    // The panel has to be open again for a leftover close to show itself at 4 or 5 s.
    manager().ShowInfoPanel(true);
    until(6.0);
    EXPECT_TRUE(panelOpen()) << "neither cancelled sequence closes the panel at 4 or 5 s";
    // All three letters were typed by 0.08 s, before the stop at 1 s, and stopping does not clear
    // the label.
    EXPECT_EQ(label(), "Run");

    // A new sequence still opens and closes the panel after StopDialog. Its time counts from the
    // clock's 6.0 s.
    manager().ShowDialoguePanel();
    until(6.0 + DialogueManager::kDialoguePanelSeconds - 0.02);
    EXPECT_TRUE(panelOpen());
    until(6.0 + DialogueManager::kDialoguePanelSeconds + 0.02);
    EXPECT_FALSE(panelOpen());
}

TEST_F(DialoguePanels, TogglesWriteOnlyTheirOwnPanel) {
    // Without an argument the call flips the current state, while the bool overload at the end of
    // this test writes the given one.
    manager().ShowInfoPanel();
    EXPECT_TRUE(panelOpen());
    manager().ShowInfoPanel();
    EXPECT_FALSE(panelOpen());
    manager().Showchpnl();
    EXPECT_TRUE(open("CheckPanel"));
    EXPECT_FALSE(panelOpen());
    manager().Showchpnl();
    EXPECT_FALSE(open("CheckPanel"));
    manager().ShowInfoPanel(true);
    manager().ShowInfoPanel(false);
    EXPECT_FALSE(panelOpen());
}

TEST_F(DialoguePanels, ShowingADialogueObjectOpensThePanel) {
    EXPECT_EQ(DialogueManager::instance.get(), &manager());
    EXPECT_EQ(manager().DialogueAnimator.get(), &component<hp::Animator>("DialoguePanel"));
    object("Hint").SetActive(true);
    EXPECT_TRUE(panelOpen());
    // Closed by hand so that the next two steps can tell hiding, which leaves it closed, from
    // showing, which opens it.
    manager().ShowInfoPanel(false);
    object("Hint").SetActive(false);
    EXPECT_FALSE(panelOpen()) << "hiding it does nothing";
    object("Hint").SetActive(true);
    EXPECT_TRUE(panelOpen()) << "every showing opens it again";
}

TEST_F(DialoguePanels, TheLastManagerCreatedWins) {
    DialogueManager* first = &manager();
    // Unlike the cutscene player, where the first live instance stays registered, the newest
    // dialogue manager replaces the older one.
    load();
    EXPECT_NE(&manager(), first);
    EXPECT_EQ(DialogueManager::instance.get(), &manager());
    manager().ShowInfoPanel(false);
    object("Hint").SetActive(true);
    EXPECT_TRUE(panelOpen()) << "the newer manager's panel opens";
}

TEST_F(DialoguePanels, SceneEventListsPickTheOverloadByArgument) {
    // The cutscene object's events: start closes the panel (false), end opens it for 2 s (2).
    manager().ShowInfoPanel(true);
    // Passing false selects the bool overload, which writes the state at once. The 2 in the end
    // event selects the timed one.
    object("CutsceneRoot").SetActive(true);
    EXPECT_FALSE(panelOpen());
    until(1.0);
    // Hidden at 1.0 s, so the 2 s panel closes at 3.0 s.
    object("CutsceneRoot").SetActive(false);
    EXPECT_TRUE(panelOpen());
    until(2.98);
    EXPECT_TRUE(panelOpen());
    until(3.02);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(errorCount(), 0u) << logText();
}

TEST_F(DialoguePanels, TheRevealTypesWantsToGoBetweenTheNames) {
    auto& writer = component<TypeWritter>("Writer");
    writer.StartSequence(writer.texttobe("Ann", "Library"));
    const std::string middle = "wants to go";
    // The middle text has 11 characters, so i runs from 0 to 11. Step 0 shows the names with
    // nothing between them, "AnnLibrary".
    for (size_t i = 0; i <= middle.size(); ++i) {
        until(0.1 * double(i) + 0.05);
        EXPECT_EQ(component<hp::Text>("Writer").text, "Ann" + middle.substr(0, i) + "Library")
            << "step " << i;
        EXPECT_EQ(writer.currentText, middle.substr(0, i));
    }
    EXPECT_EQ(writer.FullText, middle);
    // The last sample is at 1.15 s. Step 11 was shown at 1.1 s and its 0.1 s delay runs until 1.2
    // s, so the sequence is still alive.
    EXPECT_EQ(writer.runningSequences(), 1u) << "the 12th step still waits its delay";
    until(1.25);
    EXPECT_EQ(writer.runningSequences(), 0u) << "12 steps in all";
}

}  // namespace
