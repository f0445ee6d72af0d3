// Trigger volumes, the shared action button, delays and armed buttons driving event lists.

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scripted/TriggerComponents.h"
#include "session/GameManager.h"

namespace {

using namespace hp;

// Builds each scene by hand and drives it by moving a tagged body in and out of trigger volumes,
// clicking buttons and running the clock. Volumes, delays and buttons report through event lists,
// and the tests count the calls. Physics delivers enters and exits while frames run, so a position
// change has to be followed by frames before anything is checked. Components that share a button
// or label get it assigned before they are triggered.
class TriggerComponents : public ::testing::Test {
protected:
    Engine engine{EngineOptions{.seed = 1}};

    GameObject& walker(const char* tag, Vector3 at) {
        auto& o = GameObject::Create(std::string(tag) + "Walker");
        o.setTag(tag);
        o.transform().setPosition(at);
        // Kinematic, so the body stays where a test puts it instead of falling or being pushed.
        o.AddComponent<Rigidbody>().isKinematic = true;
        o.AddComponent<SphereCollider>().radius = 0.3f;
        return o;
    }
    template <class T>
    T& volume(const char* name, Vector3 at, float size = 2.0f) {
        // The box is centred on the object, so the default size of 2 reaches 1 unit each way. With
        // the walker's radius of 0.3, contact begins within 1.3 units of the centre on an axis.
        auto& o = GameObject::Create(name);
        o.transform().setPosition(at);
        auto& box = o.AddComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(size);
        return o.AddComponent<T>();
    }
    void moveTo(GameObject& o, Vector3 p) {
        o.transform().setPosition(p);
        // Lets physics notice the new position and deliver the enter or exit before the caller
        // checks its counters.
        engine.frames(3);
    }
    static void count(EventList& list, int& n) {
        // The listener keeps a reference to n, so the counter must outlive any further invocation
        // of the list.
        list.AddListener([&n] { ++n; });
    }
};

TEST_F(TriggerComponents, OnlyTheFirstTagIsCompared) {
    auto& both = volume<TriggerEvents>("Both", {0, 0, 0});
    // "Player" is deliberately second: a component that searched the whole list would fire for the
    // walker below.
    both.TriggerTags = {"Enemy", "Player"};
    auto& player = volume<TriggerEvents>("PlayerOnly", {10, 0, 0});
    // Has no collider of its own. Its list runs because it is attached to the volume below.
    auto& conditional = GameObject::Create("Cond").AddComponent<ConditionalTriggerEvents>();
    int bothEnter = 0, playerEnter = 0, playerExit = 0, extra = 0;
    count(both.OnTriggerEnterEvent, bothEnter);
    count(player.OnTriggerEnterEvent, playerEnter);
    count(player.OnTriggerExitEvent, playerExit);
    count(conditional.OnTriggerEvent, extra);
    player.AddOnEnterConditionalEvent(conditional);

    // Starts 5 units away, outside the volumes, so that the first move produces a real enter.
    auto& p = walker("Player", {0, 0, -5});
    moveTo(p, {0, 0, 0});
    EXPECT_EQ(bothEnter, 0) << "only \"Enemy\" is compared";
    moveTo(p, {10, 0, 0});
    EXPECT_EQ(playerEnter, 1);
    EXPECT_EQ(extra, 1) << "the attached conditional list runs too";
    moveTo(p, {10, 0, -5});
    EXPECT_EQ(playerExit, 1);
    player.RemoveOnEnterConditionalEvent();
    // Entering again after detaching raises the volume's own count to 2 while the conditional
    // count stays at 1.
    moveTo(p, {10, 0, 0});
    EXPECT_EQ(playerEnter, 2);
    EXPECT_EQ(extra, 1) << "detached";

    auto& empty = volume<TriggerEvents>("NoTags", {20, 0, 0});
    // With no first tag to compare, the volume must ignore the walker rather than read past an
    // empty list.
    empty.TriggerTags.clear();
    int emptyEnter = 0;
    count(empty.OnTriggerEnterEvent, emptyEnter);
    moveTo(p, {20, 0, 0});
    EXPECT_EQ(emptyEnter, 0);
}

TEST_F(TriggerComponents, TheLastVolumeEnteredOwnsTheActionButton) {
    auto& gmObj = GameObject::Create("GM");
    auto& gm = gmObj.AddComponent<GameManager>();
    auto& btnObj = GameObject::Create("ActionBtn");
    auto& btn = btnObj.AddComponent<Button>();
    btnObj.SetActive(false);
    gm.ActionBtn = btn;
    // Size 4 makes A span x from -2 to 2 and B from -1 to 3, so they overlap between -1 and 2.
    auto& a = volume<TaskTriggers>("A", {0, 0, 0}, 4.0f);
    auto& b = volume<TaskTriggers>("B", {1, 0, 0}, 4.0f);
    int aClicks = 0, bClicks = 0;
    count(a.OnClickEvent, aClicks);
    count(b.OnClickEvent, bClicks);
    // Must run after gm.ActionBtn is set and before the walker enters, since the volumes pick the
    // button up in Start.
    engine.frames(1);  // Start takes the action button

    auto& p = walker("Player", {-10, 0, 0});
    // The walker's right edge is at -1.5 + 0.3 = -1.2, just short of B's left side at -1.
    moveTo(p, {-1.5f, 0, 0});  // inside A only
    EXPECT_TRUE(btnObj.activeSelf());
    moveTo(p, {0.5f, 0, 0});  // inside both; B entered last
    std::string why;
    ASSERT_TRUE(btn.Click(why)) << why;
    EXPECT_EQ(bClicks, 1);
    EXPECT_EQ(aClicks, 0);
    EXPECT_FALSE(btnObj.activeSelf()) << "a click hides the button";

    // The click hid the button. Stepping out of B and back in makes B's enter show it again.
    moveTo(p, {-1.5f, 0, 0});
    moveTo(p, {0.5f, 0, 0});
    EXPECT_TRUE(btnObj.activeSelf());
    // The walker's left edge is at 2.5 - 0.3 = 2.2, past A's side at 2, while B reaches to 3.
    moveTo(p, {2.5f, 0, 0});  // leaves A, still inside B
    EXPECT_FALSE(btnObj.activeSelf()) << "leaving any volume hides the shared button";
}

TEST_F(TriggerComponents, DelayCountsDownOnItsLabelThenFiresAndHidesIt) {
    auto& d = GameObject::Create("Delay").AddComponent<DelayTriggerEvent>();
    auto& labelObj = GameObject::Create("Label");
    auto& label = labelObj.AddComponent<Text>();
    // Hidden first, so the check after the call proves that starting the delay shows the label.
    labelObj.SetActive(false);
    d.TimerText = label;
    int fired = 0;
    count(d.Events, fired);
    d.TriggerEvent(3.0f);
    EXPECT_TRUE(labelObj.activeSelf());
    EXPECT_EQ(label.text, "3");
    engine.advance(1.6);
    EXPECT_EQ(label.text, "1") << "1.4 s left rounds to 1";
    // 1.6 + 1.5 = 3.1 s in all, just past the 3 s delay.
    engine.advance(1.5);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(labelObj.activeSelf());

    d.TriggerEvent(0.0f);
    EXPECT_EQ(fired, 2) << "no time fires in the call itself";

    // The delay follows scaled time: 10 s at a scale of 0.0001 count as 0.001 s, so the label
    // still rounds to 3 and nothing fires.
    Time::setTimeScale(0.0001f);
    d.TriggerEvent(3.0f);
    engine.advance(10.0);
    EXPECT_EQ(label.text, "3");
    EXPECT_EQ(fired, 2);
    Time::setTimeScale(1.0f);
    // Nearly the full 3 s are still pending here, so the 5 s that follow would fire the event if
    // hiding did not cancel it.
    d.gameObject().SetActive(false);
    engine.advance(5.0);
    EXPECT_EQ(fired, 2) << "hiding the delay's object cancels it";
}

TEST_F(TriggerComponents, ArmedButtonFiresOnceThenHides) {
    auto& assign = GameObject::Create("Assign").AddComponent<ButtonEventsAssign>();
    // Arming without a button is reported in the log and otherwise does nothing. The same
    // component is armed properly further down.
    assign.AssignEvents();
    EXPECT_TRUE(engine.capturedLog().contains("Button Not Assigned"));

    auto& btnObj = GameObject::Create("Btn");
    auto& btn = btnObj.AddComponent<Button>();
    btnObj.SetActive(false);
    int clicks = 0, other = 0, extra = 0;
    // Added before arming, to show that AssignEvents clears existing listeners.
    btn.onClick.AddListener([&] { ++other; });
    count(assign.OnButtonClick, clicks);
    auto& cond = GameObject::Create("Cond").AddComponent<ConditionalTriggerEvents>();
    count(cond.OnTriggerEvent, extra);
    assign.AddConditionalEvent(cond);
    assign.Button = btn;
    // Takes effect on the button assigned at this moment and also shows it, as it was hidden
    // above.
    assign.AssignEvents();
    EXPECT_TRUE(btnObj.activeSelf());
    std::string why;
    ASSERT_TRUE(btn.Click(why)) << why;
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(other, 0) << "arming removes the button's other listeners";
    EXPECT_FALSE(btnObj.activeSelf());
}

TEST_F(TriggerComponents, DestinationFiresForAnythingAndDisarmsOnLeaving) {
    auto& dest = volume<DestinationEvent>("Dest", {0, 0, 0});
    auto& btnObj = GameObject::Create("Btn");
    auto& btn = btnObj.AddComponent<Button>();
    int departures = 0, clicks = 0;
    count(dest.Departure_event, departures);
    btn.onClick.AddListener([&] { ++clicks; });
    dest.button = btn;
    // The tag matches nothing configured on the volume. Any body that enters triggers the
    // departure.
    auto& crate = walker("Untagged", {0, 0, -5});
    moveTo(crate, {0, 0, 0});
    EXPECT_EQ(departures, 1) << "no tag check";
    // Leaving hides the button and removes its listeners, including the one this test added
    // itself.
    moveTo(crate, {0, 0, -5});
    EXPECT_FALSE(btnObj.activeSelf());
    EXPECT_EQ(btn.onClick.listenerCount(), 0u);
}

TEST_F(TriggerComponents, ArrowAimsAtItsTargetOrKeepsItsLastOrientation) {
    auto& arrow = GameObject::Create("Arrow").AddComponent<ArrowController>();
    auto& target = GameObject::Create("Target");
    // The arrow stands at the origin, so a target on +x means a yaw of 90 degrees from forward +z.
    target.transform().setPosition({5, 0, 0});
    arrow.Target = target;
    engine.frames(2);
    EXPECT_NEAR(arrow.transform().eulerAngles().y, 90.0f, 0.01f);
    arrow.Target.reset();
    // Behind the arrow, where tracking would give a yaw of 180. Staying at 90 proves that the
    // cleared target is no longer followed.
    target.transform().setPosition({0, 0, -5});
    engine.frames(2);
    EXPECT_NEAR(arrow.transform().eulerAngles().y, 90.0f, 0.01f);
}

}  // namespace
