// Buttons reached through hit testing and the pointer, their refusals, and the order of their calls.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFixture.h"

namespace hp {

/// Writes down what event lists call on it (test-only).
class UiTestJournal : public Behaviour {
public:
    std::vector<std::string> lines;
    void Note(const std::string& line) { lines.push_back(line); }
};
// The scene's event lists reach Note by name through the op, and a script reads the notes through
// the field, as in "UiTestJournal.lines.count".
HP_REFLECT(UiTestJournal).field("lines", &UiTestJournal::lines).op("Note", &UiTestJournal::Note);

namespace {

using test::UiFixture;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UiButtonTest : public UiFixture {};

TEST_F(UiButtonTest, ClickReachesTheTopMostButtonOnly) {
    Canvas& canvas = makeCanvas();
    Button& back = button("Back", canvas, Rect(100, 100, 200, 100));
    Button& front = button("Front", canvas, Rect(200, 150, 200, 100));  // later sibling: on top
    int backClicks = 0, frontClicks = 0;
    // The counters are locals that change when a click arrives, so they have to outlive the clicks
    // sent below.
    countClicks(back, backClicks);
    countClicks(front, frontClicks);

    // Back spans x 100 to 300 and y 100 to 200, Front x 200 to 400 and y 150 to 250, so (250, 175)
    // lies in both.
    UiClickResult overlap = UI::clickAt({250, 175});
    EXPECT_TRUE(overlap.clicked);
    // The click result names the Button component, while hitTest returns the game object.
    EXPECT_EQ(overlap.target, front.id());
    EXPECT_EQ(UI::hitTest({250, 175}), &front.gameObject());
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    UI::clickAt({120, 120});  // only the back button is there
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(frontClicks, 1);

    UiClickResult outside = UI::clickAt({1000, 600});
    EXPECT_FALSE(outside.clicked);
    EXPECT_EQ(outside.whyNot, "nothing hit");
    EXPECT_EQ(UI::hitTest({1000, 600}), nullptr);
}

TEST_F(UiButtonTest, HigherSortingOrderWinsOverHierarchyAndALabelClicksItsButton) {
    Canvas& top = makeCanvas("Top", 5);  // created first, drawn last
    Canvas& bottom = makeCanvas("Bottom", 0);
    Button& over = button("Over", top, Rect(0, 0, 400, 400));
    // Both buttons cover the same square, so only the canvas order can decide between them.
    Button& under = button("Under", bottom, Rect(0, 0, 400, 400));
    // The label is a raycast target of its own; its click goes to the nearest button above it.
    GameObject& label = element("Label", over, Rect(10, 10, 100, 30));
    label.AddComponent<Text>().text = "OK";
    int overClicks = 0, underClicks = 0;
    countClicks(over, overClicks);
    countClicks(under, underClicks);

    // The hit test stops at the label itself; passing the click up to Over is a separate step of
    // clickAt.
    EXPECT_EQ(UI::hitTest({20, 20}), &label);
    EXPECT_TRUE(UI::clickAt({20, 20}).clicked);
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);

    // Now below Bottom's 0. The new order counts from the very next click, with no frame run in
    // between.
    top.sortingOrder = -1;
    UI::clickAt({20, 20});
    EXPECT_EQ(underClicks, 1);
}

TEST_F(UiButtonTest, RefusedClicks) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; what they change
        // comes in as arguments.
        void (*apply)(Button& front, CanvasGroup& group);
        const char* why;         // Button::Click's reason
        bool behindGetsPointer;  // the pointer passes through to the button behind
    } cases[] = {
        {"hidden", [](Button& b, CanvasGroup&) { b.transform().parent()->gameObject().SetActive(false); },
         "hidden", true},
        {"disabled", [](Button& b, CanvasGroup&) { b.setEnabled(false); }, "disabled", false},
        {"not interactable", [](Button& b, CanvasGroup&) { b.interactable = false; }, "not interactable",
         false},
        {"group not interactable", [](Button&, CanvasGroup& g) { g.interactable = false; },
         "not interactable (CanvasGroup)", false},
        {"group lets the pointer through", [](Button&, CanvasGroup& g) { g.blocksRaycasts = false; },
         "blocked by a CanvasGroup", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas& canvas = makeCanvas(c.name);
        // Made before the panel, which puts it under Front and lets it receive whatever Front's
        // branch lets through.
        Button& behind = button("Behind", canvas, Rect(0, 0, 300, 300));
        GameObject& panel = element("Panel", canvas, Rect(0, 0, 300, 300));
        CanvasGroup& group = panel.AddComponent<CanvasGroup>();
        Button& front = button("Front", panel, Rect(0, 0, 300, 300));
        int behindClicks = 0, frontClicks = 0;
        countClicks(behind, behindClicks);
        countClicks(front, frontClicks);
        // The hidden case switches off the panel, not the button, so it also shows that an
        // inactive parent is enough for a refusal.
        c.apply(front, group);

        std::string why;
        // Calling Click directly skips the hit test and yields the button's own reason. The
        // clickAt below takes the pointer's way: a disabled or non-interactable button still
        // catches the pointer, so Behind gets no click.
        EXPECT_FALSE(front.Click(why));
        EXPECT_EQ(why, c.why);
        UI::clickAt({150, 150});
        EXPECT_EQ(frontClicks, 0);
        EXPECT_EQ(behindClicks, c.behindGetsPointer ? 1 : 0);
        Destroy(canvas.gameObject());
        // Carries out the destruction now, so this canvas cannot catch clicks meant for the next
        // case at the same spot.
        engine().flushPending();
    }
}

TEST_F(UiButtonTest, PointerInputClicksOnReleaseOverTheSameButton) {
    Canvas& canvas = makeCanvas();
    Button& a = button("A", canvas, Rect(0, 0, 100, 100));
    Button& b = button("B", canvas, Rect(100, 0, 100, 100));
    int aClicks = 0, bClicks = 0;
    countClicks(a, aClicks);
    countClicks(b, bClicks);

    // A press and a release at slightly different points still click, as long as both are over A.
    mouseClick({50, 50}, {52, 50});
    EXPECT_EQ(aClicks, 1);

    mouseClick({50, 50}, {150, 50});  // pressed on A, released on B: neither
    EXPECT_EQ(aClicks, 1);
    EXPECT_EQ(bClicks, 0);

    // A touch works the same way.
    engine().input().touchEvent({7, {150, 50}, TouchPhase::Began});
    // A frame runs after each event, so the press is handled before the release arrives.
    frames(1);
    engine().input().touchEvent({7, {150, 50}, TouchPhase::Ended});
    frames(1);
    EXPECT_EQ(bClicks, 1);
}

TEST_F(UiButtonTest, AuthoredCallsRunBeforeListenersAndSurviveRemoveAllListeners) {
    Scene& scene = engine().scenes().createScene("Menu");
    LoadResult r = loadSceneFile(engine(), HP_TEST_DATA "/ui/menu.json", scene.handle());
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto* journal = FindObjectOfType<UiTestJournal>();
    auto* play = FindObjectOfType<Button>();
    // Both pointers are used from here on, so the test ends at once if the scene lacks either
    // object.
    ASSERT_TRUE(journal && play);

    // Added after the scene's own calls were loaded, and expected to run after them.
    play->onClick.AddListener([journal] { journal->Note("listener"); });
    UI::clickAt({150, 140});  // the label over the button
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"authored 1", "authored 2", "listener"}));

    journal->lines.clear();
    // Removes what code added; the calls written in the scene file stay and run again on the next
    // click.
    play->onClick.RemoveAllListeners();
    std::string why;
    EXPECT_TRUE(play->Click(why));
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"authored 1", "authored 2"}));
}

TEST_F(UiButtonTest, ScriptsReachWidgetsByTheirFieldNames) {
    Scene& scene = engine().scenes().createScene("Menu");
    ASSERT_TRUE(loadSceneFile(engine(), HP_TEST_DATA "/ui/menu.json", scene.handle()).ok);
    auto* slider = FindObjectOfType<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 10.0f);  // 42 authored, clamped silently when enabled
    // The clamp from 42 to 10 must not count as a change, or the slider's note would already be
    // here and the script's count of 1 would be off.
    EXPECT_TRUE(FindObjectOfType<UiTestJournal>()->lines.empty());

    // Declared before the runner that writes to it, so it is destroyed after it.
    std::ostringstream out;
    ScriptRunner runner(engine(), out);
    // Fill amounts are clamped to the range 0 to 1, and 3.6 becomes 4 on the slider. That change
    // writes the one note "slider"; the refused click adds none, so the count stays at 1. The
    // script goes on after the failed click, since the last two lines are still checked.
    runner.runText(
        "expect Text.text \"Play\"\n"
        "expect Text.alignment MiddleCenter\n"
        "expect Canvas.sortingOrder 2\n"
        "expect Button.targetGraphic.type Filled\n"
        "set Image.fillAmount 1.5\n"
        "expect Image.fillAmount 1\n"
        "set Image.fillAmount -2\n"
        "expect Image.fillAmount 0\n"
        "set Slider.value 3.6\n"
        "expect Slider.value 4\n"
        "set Button.interactable false\n"
        "click Button\n"
        "expect UiTestJournal.lines.count 1\n"
        "expect UiTestJournal.lines.0 slider\n",
        "ui");
    EXPECT_EQ(runner.failed(), 1) << out.str();  // the click on the non-interactable button
    EXPECT_NE(out.str().find("refused: not interactable"), std::string::npos) << out.str();
    // The nine expect lines; the set lines do not add to the count.
    EXPECT_EQ(runner.passed(), 9) << out.str();
}

}  // namespace
}  // namespace hp
