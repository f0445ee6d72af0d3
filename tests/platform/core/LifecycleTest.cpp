// Hook order, start timing, destruction and activation of objects and components.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One journal shared by all probes and by the single-hook classes, so the order of entries is the
// order of calls across objects. It outlives each test, hence the clearing in the fixture.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Records every hook as "label.Hook" (per-frame hooks as "label.Hook@frame").
class LifecycleProbe : public Behaviour {
public:
    // While this is empty, entries use the object's name. Two probes on one object can be told
    // apart only once it is set.
    std::string label;
    std::function<void(LifecycleProbe&)> onUpdate;
    std::function<void(LifecycleProbe&)> onEnable;

    void Awake() override { note("Awake"); }
    void OnEnable() override {
        note("OnEnable");
        if (auto fn = onEnable) fn(*this);  // a copy: the callback may clear itself
    }
    void Start() override { noteFrame("Start"); }
    void FixedUpdate() override { noteFrame("FixedUpdate"); }
    void Update() override {
        // Noted before the callback runs, so whatever the callback causes appears after this
        // entry, and an Update that throws or destroys its own object is still recorded.
        noteFrame("Update");
        if (auto fn = onUpdate) fn(*this);
    }
    void LateUpdate() override { noteFrame("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }

private:
    const std::string& who() const { return label.empty() ? name() : label; }
    void note(const char* hook) { journal().push_back(who() + "." + hook); }
    // The frame number shows in which frame a hook ran, which is how the tests tell a start in the
    // current frame from one in the next.
    void noteFrame(const char* hook) {
        journal().push_back(who() + "." + hook + "@" + std::to_string(Time::frameCount()));
    }
};
HP_REFLECT(LifecycleProbe).field("label", &LifecycleProbe::label);

// Each overrides one per-frame hook only; the engine reaches the defaults of the other three.
class OnlyFixed : public Behaviour {
public:
    void FixedUpdate() override { journal().push_back("Fixed@" + std::to_string(Time::frameCount())); }
};
class OnlyUpdate : public Behaviour {
public:
    void Update() override { journal().push_back("Update@" + std::to_string(Time::frameCount())); }
};
class OnlyLate : public Behaviour {
public:
    void LateUpdate() override { journal().push_back("Late@" + std::to_string(Time::frameCount())); }
};
class OnlyGui : public Behaviour {
public:
    void OnGUI() override { journal().push_back("Gui@" + std::to_string(Time::frameCount())); }
};
HP_REFLECT(OnlyFixed);
HP_REFLECT(OnlyUpdate);
HP_REFLECT(OnlyLate);
HP_REFLECT(OnlyGui);

// For tests that are not about fixed steps: whether a frame holds one depends on accumulated time,
// not on the frame count alone.
std::vector<std::string> withoutFixedSteps(const std::vector<std::string>& in) {
    std::vector<std::string> out;
    for (auto& e : in)
        if (e.find(".FixedUpdate@") == std::string::npos) out.push_back(e);
    return out;
}

class LifecycleTest : public test::EngineFixture {
protected:
    void SetUp() override {
        // Cleared before the engine is set up, so that a test begins with an empty journal.
        journal().clear();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        // The engine goes first, because hooks that run during teardown still write to the
        // journal; clearing afterwards keeps their entries out of the next test.
        EngineFixture::TearDown();
        journal().clear();
    }
    LifecycleProbe& probe(const std::string& name, Transform* parent = nullptr) {
        GameObject& o = GameObject::Create(name);
        // The parent is set before the probe is added, so Awake and OnEnable already see the final
        // place in the hierarchy. Under an inactive parent they would wait.
        if (parent) o.transform().SetParent(parent, false);
        return o.AddComponent<LifecycleProbe>();
    }
    // Journal entries containing `text`.
    static std::vector<std::string> entries(const std::string& text) {
        // Returns copies, so the journal may be cleared afterwards. The match is on any part of an
        // entry: "Start" finds the Start of every label, and "LateUpdate" the late updates of all
        // probes.
        std::vector<std::string> out;
        for (auto& e : journal())
            if (e.find(text) != std::string::npos) out.push_back(e);
        return out;
    }
};

TEST_F(LifecycleTest, AddComponentOnActiveObjectAwakesAndEnablesAtOnceAndStartsInTheNextFrame) {
    GameObject& o = GameObject::Create("A");
    auto& first = o.AddComponent<LifecycleProbe>();
    first.label = "A1";
    EXPECT_THAT(journal(),
                ElementsAre("A.Awake", "A.OnEnable"));  // the label is set after AddComponent returns
    journal().clear();
    // Its Awake and OnEnable run inside AddComponent, still under the object's name; the next line
    // drops them, leaving only per-frame hooks to compare.
    o.AddComponent<LifecycleProbe>().label = "A2";
    journal().clear();

    // Both Starts come before the first Update. Frame 1 shows no FixedUpdate because 1/60 s of
    // game time does not yet reach the first fixed step.
    frames(2);
    EXPECT_THAT(journal(),
                ElementsAre("A1.Start@1", "A2.Start@1", "A1.Update@1", "A2.Update@1", "A1.LateUpdate@1",
                            "A2.LateUpdate@1", "A1.FixedUpdate@2", "A2.FixedUpdate@2", "A1.Update@2",
                            "A2.Update@2", "A1.LateUpdate@2", "A2.LateUpdate@2"));
}

TEST_F(LifecycleTest, ComponentsAddedDuringAFrameStartAndUpdateInTheNextFrame) {
    auto& spawner = probe("Spawner");
    // Lets the spawner's own Start pass, so the journal below holds only what the spawning causes.
    frames(1);
    journal().clear();
    spawner.onUpdate = [](LifecycleProbe& self) {
        // Makes the callback a one-time action; otherwise frame 3 would spawn again.
        self.onUpdate = nullptr;
        GameObject::Create("Spawned").AddComponent<LifecycleProbe>();
        // This probe's Awake and OnEnable are noted as "Spawner" because the label is assigned
        // only after AddComponent returns. From frame 3 on it is "Added".
        self.gameObject().AddComponent<LifecycleProbe>().label = "Added";
    };
    frames(2);
    EXPECT_THAT(
        withoutFixedSteps(journal()),
        ElementsAre("Spawner.Update@2", "Spawned.Awake", "Spawned.OnEnable", "Spawner.Awake",
                    "Spawner.OnEnable",
                    "Spawner.LateUpdate@2",  // nothing new runs in frame 2
                    "Spawned.Start@3", "Added.Start@3", "Spawner.Update@3", "Spawned.Update@3",
                    "Added.Update@3", "Spawner.LateUpdate@3", "Spawned.LateUpdate@3", "Added.LateUpdate@3"));
}

TEST_F(LifecycleTest, StartRunsOnceAndADisabledComponentWaitsUntilEnabled) {
    auto& a = probe("A");
    auto& b = probe("B");
    // The probe was enabled when it was added, so both OnEnable and OnDisable are noted, but it is
    // off before any frame could start it.
    b.setEnabled(false);
    EXPECT_THAT(journal(), ElementsAre("A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "B.OnDisable"));
    journal().clear();

    frames(3);
    EXPECT_THAT(entries("B."), IsEmpty());
    EXPECT_THAT(entries("A.Start"), ElementsAre("A.Start@1"));

    // Enabled by another component's Update: not updated in that frame, started in the next.
    a.onUpdate = [&b](LifecycleProbe& self) {
        self.onUpdate = nullptr;
        b.setEnabled(true);
    };
    // Frames 4 and 5: A enables B during frame 4, and B's Start, Update and LateUpdate follow in
    // frame 5.
    frames(2);
    EXPECT_THAT(entries("B."), ElementsAre("B.OnEnable", "B.Start@5", "B.Update@5", "B.LateUpdate@5"));

    // Disable and re-enable: OnDisable/OnEnable again, but no second Start.
    journal().clear();
    b.setEnabled(false);
    frames(1);
    b.setEnabled(true);
    frames(1);
    EXPECT_THAT(entries("B."), ElementsAre("B.OnDisable", "B.OnEnable", "B.Update@7", "B.LateUpdate@7"));
}

TEST_F(LifecycleTest, ComponentOnAnInactiveObjectAwakesOnlyWhenTheObjectFirstBecomesActive) {
    GameObject& o = GameObject::Create("Sleeper");
    // Must come before the probes are added: on an active object AddComponent would run Awake at
    // once.
    o.SetActive(false);
    auto& p = o.AddComponent<LifecycleProbe>();
    auto& disabled = o.AddComponent<LifecycleProbe>();
    disabled.label = "Disabled";
    disabled.setEnabled(false);
    frames(2);
    EXPECT_THAT(journal(), IsEmpty());
    EXPECT_FALSE(p.started());

    o.SetActive(true);
    // Activation awakes both probes, but the one switched off gets no OnEnable. Being disabled
    // holds back OnEnable and Start, not Awake.
    EXPECT_THAT(journal(), ElementsAre("Sleeper.Awake", "Sleeper.OnEnable", "Disabled.Awake"));
    // Two frames went by while the object slept, so its first Start falls in frame 3.
    frames(1);
    EXPECT_THAT(entries("Start"), ElementsAre("Sleeper.Start@3"));

    // A second activation does not awake again.
    journal().clear();
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_THAT(journal(), ElementsAre("Sleeper.OnDisable", "Sleeper.OnEnable"));
}

TEST_F(LifecycleTest, UpdateSeesFixedStepsFirstAndLateUpdateLast) {
    probe("A");
    probe("B");
    // Frame 1 uses up the Starts, so frame 2 shows only the three per-frame hooks. Each hook runs
    // for all components before the next hook begins.
    frames(1);
    journal().clear();
    frames(1);  // frame 2 holds the first fixed step (time 0.033 s)
    EXPECT_THAT(journal(), ElementsAre("A.FixedUpdate@2", "B.FixedUpdate@2", "A.Update@2", "B.Update@2",
                                       "A.LateUpdate@2", "B.LateUpdate@2"));
}

TEST_F(LifecycleTest, AHookNotOverriddenIsSkippedWithoutLosingTheOverriddenOnes) {
    GameObject& o = GameObject::Create("one hook each");
    o.AddComponent<OnlyFixed>();
    o.AddComponent<OnlyUpdate>();
    o.AddComponent<OnlyLate>();
    o.AddComponent<OnlyGui>();
    // Frame 1 is run and dropped: it has no fixed step yet, whereas each of the three frames
    // compared below holds exactly one.
    frames(1);
    journal().clear();
    frames(3);
    EXPECT_THAT(journal(), ElementsAre("Fixed@2", "Update@2", "Late@2", "Gui@2", "Fixed@3", "Update@3",
                                       "Late@3", "Gui@3", "Fixed@4", "Update@4", "Late@4", "Gui@4"));
    // A default reached directly marks only its own hook.
    OnlyUpdate& u = *o.GetComponent<OnlyUpdate>();
    // The qualified name bypasses virtual dispatch and runs the base LateUpdate on a component
    // that overrides only Update. If that also marked Update as not overridden, the next frame
    // would lose its entry.
    u.Component::LateUpdate();
    journal().clear();
    frames(1);
    // The other three classes write "Fixed@", "Late@" and "Gui@", so this text matches the entries
    // of OnlyUpdate alone.
    EXPECT_THAT(entries("Update@"), ElementsAre("Update@5"));
}

// ---- destruction ----

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameWithOnDisableThenOnDestroy) {
    struct Watcher : Behaviour {
        // Must be assigned before the first frame, since calling an empty std::function throws.
        std::function<void()> late;
        void LateUpdate() override { late(); }
    };
    auto& killer = probe("Killer");
    auto& victim = probe("Victim");
    Ref<GameObject> victimRef(victim.gameObject());
    Ref<LifecycleProbe> victimProbe(victim);
    bool reachableInLateUpdate = false;
    // Written anew in every LateUpdate, so the value checked at the end comes from the frame in
    // which the victim was destroyed.
    GameObject::Create("Watcher").AddComponent<Watcher>().late = [&] {
        reachableInLateUpdate = bool(victimRef);
    };
    frames(1);
    journal().clear();

    killer.onUpdate = [&](LifecycleProbe& self) {
        self.onUpdate = nullptr;
        Destroy(victimRef);
        EXPECT_TRUE(victimRef) << "still reachable until the end of the frame";
        EXPECT_TRUE(victimRef->pendingDestroy());
        // A marker of the test's own. It carries no "Victim." and so stays out of the filtered
        // entries below.
        journal().push_back("destroy requested");
    };
    frames(1);
    EXPECT_TRUE(reachableInLateUpdate);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(victimProbe);
    EXPECT_EQ(victimRef.get(), nullptr);
    // The victim comes after the killer, so it gets no Update or LateUpdate in the frame of its destruction.
    EXPECT_THAT(withoutFixedSteps(entries("Victim.")), ElementsAre("Victim.OnDisable", "Victim.OnDestroy"));
    EXPECT_EQ(journal().back(), "Victim.OnDestroy") << "removal comes after every LateUpdate";
}

TEST_F(LifecycleTest, DestroyedRefStaysEmptyWhenItsSlotIsReused) {
    GameObject& old = GameObject::Create("Old");
    Ref<GameObject> oldRef(old);
    // Copied now, because the reference to the object is no longer valid after the frame that
    // removes it.
    const ObjectId oldId = old.id();
    Destroy(old);
    frames(1);
    ASSERT_FALSE(oldRef);

    bool reused = false;
    std::vector<Ref<GameObject>> fresh;
    // Which slot comes back next is up to the registry, so up to 16 objects are made until one
    // lands on the old index.
    for (int i = 0; i < 16 && !reused; ++i) {
        GameObject& n = GameObject::Create("New");
        fresh.emplace_back(n);
        // Each new object takes a slot for itself and one for its Transform, and either of them
        // may get the old index.
        reused = n.id().index == oldId.index || n.transform().id().index == oldId.index;
    }
    ASSERT_TRUE(reused) << "the registry should recycle the freed slot";
    EXPECT_FALSE(oldRef);
    // The index is in use again, yet the old id must not resolve: an id has to tell apart the
    // successive owners of one slot.
    EXPECT_EQ(Object::resolve(oldId), nullptr);
    EXPECT_FALSE(oldRef == Ref<GameObject>(*fresh.back()));
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsScaledSeconds) {
    struct Case {
        float timeScale;
        float delay;
        double aliveAt;  // real seconds
        double goneBy;
    };
    // The delay counts scaled time. At a time scale of 0.5, a delay of 0.5 s takes 1.0 real
    // second, so the object still lives at 0.95 and is gone by 1.05. With no delay it goes within
    // one frame.
    const Case cases[] = {{1.0f, 0.5f, 0.45, 0.55}, {0.5f, 0.5f, 0.95, 1.05}, {1.0f, 0.0f, 0.0, 1.0 / 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timeScale " << c.timeScale << " delay " << c.delay);
        Time::setTimeScale(c.timeScale);
        Ref<GameObject> o(GameObject::Create("Doomed"));
        Destroy(o, c.delay);
        advance(c.aliveAt);
        EXPECT_TRUE(o);
        // advance adds to the time already run, so only the difference is passed: for the first
        // case 0.55 - 0.45 = 0.10 s.
        advance(c.goneBy - c.aliveAt);
        EXPECT_FALSE(o);
    }
}

TEST_F(LifecycleTest, DestroyingAParentDisablesThenDestroysTheWholeHierarchy) {
    auto& root = probe("Root");
    auto& child = probe("Child", &root.transform());
    auto& grandchild = probe("Grandchild", &child.transform());
    // The Refs are taken while the objects live. After the frame the probe references are invalid,
    // and only the Refs can still be asked.
    Ref<GameObject> c(child.gameObject()), g(grandchild.gameObject());
    frames(1);
    journal().clear();

    Destroy(root.gameObject());
    // The mark reaches the children at the Destroy call itself, before any frame has run.
    EXPECT_TRUE(c->pendingDestroy());
    frames(1);
    EXPECT_FALSE(c);
    EXPECT_FALSE(g);
    // Two passes over the hierarchy, parents first: every OnDisable comes before the first
    // OnDestroy, so no object is destroyed while another one below the root is still enabled.
    EXPECT_THAT(journal(), ElementsAre("Root.OnDisable", "Child.OnDisable", "Grandchild.OnDisable",
                                       "Root.OnDestroy", "Child.OnDestroy", "Grandchild.OnDestroy"));
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsItsObject) {
    auto& keep = probe("Holder");
    auto& gone = keep.gameObject().AddComponent<LifecycleProbe>();
    gone.label = "Gone";
    Ref<LifecycleProbe> goneRef(gone);
    frames(1);
    journal().clear();
    Destroy(gone);
    frames(1);
    EXPECT_FALSE(goneRef);
    // The removed probe must also be gone from its object's component list, not just unreachable
    // through its Ref.
    EXPECT_EQ(keep.gameObject().GetComponents<LifecycleProbe>().size(), 1u);
    EXPECT_THAT(entries("Gone."), ElementsAre("Gone.OnDisable", "Gone.OnDestroy"));
    EXPECT_THAT(entries("Holder.Update"), ElementsAre("Holder.Update@2"));

    // The Transform goes only with its object.
    Destroy(keep.transform());
    frames(1);
    EXPECT_TRUE(logged("a Transform cannot be destroyed on its own ('Holder')"));
    // The Transform and the remaining probe: the refused request left both in place.
    EXPECT_EQ(keep.gameObject().componentCount(), 2u);
}

// Per-frame Update/LateUpdate entries of the journal without their frame numbers.
std::vector<std::string> perFrameHooks() {
    std::vector<std::string> out;
    for (const std::string& e : journal()) {
        // Entries without '@' come from hooks such as Awake and OnDisable and are skipped. The
        // rest are cut at it: "P0.Update@2" becomes "P0.Update", so one expected list fits
        // whatever frame a case runs in.
        auto at = e.find('@');
        if (at == std::string::npos || e.find("FixedUpdate") != std::string::npos) continue;
        if (e.find(".Update@") != std::string::npos || e.find(".LateUpdate@") != std::string::npos)
            out.push_back(e.substr(0, at));
    }
    return out;
}

// An Update that changes the world while the engine iterates: every other component is still updated
// exactly once, the affected ones as the change says, and nothing is touched after removal.
TEST_F(LifecycleTest, IterationStaysCorrectWhenAnUpdateChangesObjects) {
    // Next and previous are meant in creation order: the Actor is made between P0 and P2, so P0
    // has already been updated when it acts and P2 has not.
    enum class Act { CreateObject, DestroySelf, DeactivateSelf, DestroyNext, DeactivateNext, DestroyPrev };
    struct Case {
        const char* name;
        Act act;
        std::vector<std::string> hooks;  // Update and LateUpdate in the frame of the change
    };
    // A component that goes away keeps the hooks it had already run. Destroying P0 costs it only
    // LateUpdate, as its Update came before the Actor's, while destroying P2 costs it both. The
    // Actor keeps its Update because the change happens inside it.
    const Case cases[] = {
        {"create",
         Act::CreateObject,
         {"P0.Update", "Actor.Update", "P2.Update", "P0.LateUpdate", "Actor.LateUpdate", "P2.LateUpdate"}},
        {"destroy self",
         Act::DestroySelf,
         {"P0.Update", "Actor.Update", "P2.Update", "P0.LateUpdate", "P2.LateUpdate"}},
        {"deactivate self",
         Act::DeactivateSelf,
         {"P0.Update", "Actor.Update", "P2.Update", "P0.LateUpdate", "P2.LateUpdate"}},
        {"destroy next",
         Act::DestroyNext,
         {"P0.Update", "Actor.Update", "P0.LateUpdate", "Actor.LateUpdate"}},
        {"deactivate next",
         Act::DeactivateNext,
         {"P0.Update", "Actor.Update", "P0.LateUpdate", "Actor.LateUpdate"}},
        {"destroy previous",
         Act::DestroyPrev,
         {"P0.Update", "Actor.Update", "P2.Update", "Actor.LateUpdate", "P2.LateUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& p0 = probe("P0");
        auto& actor = probe("Actor");
        auto& p2 = probe("P2");
        Ref<GameObject> r0(p0.gameObject()), ra(actor.gameObject()), r2(p2.gameObject());
        Ref<GameObject> late;
        // Starts all three probes, so the frame of the change has no Start to run.
        frames(1);
        journal().clear();
        // The objects are captured by reference, which is fine because the callback runs and
        // clears itself before this round of the loop ends. act is copied into the callback.
        actor.onUpdate = [&, act = c.act](LifecycleProbe& self) {
            self.onUpdate = nullptr;
            switch (act) {
                case Act::CreateObject: {
                    GameObject& o = GameObject::Create("Late");
                    o.AddComponent<LifecycleProbe>();
                    // Kept so the check of the following frame can expect the new object; in the
                    // other cases this Ref stays empty.
                    late = o;
                    break;
                }
                case Act::DestroySelf:
                    Destroy(self.gameObject());
                    break;
                case Act::DeactivateSelf:
                    self.gameObject().SetActive(false);
                    break;
                case Act::DestroyNext:
                    Destroy(r2);
                    break;
                case Act::DeactivateNext:
                    r2->SetActive(false);
                    break;
                case Act::DestroyPrev:
                    Destroy(r0);
                    break;
            }
        };
        frames(1);
        EXPECT_THAT(perFrameHooks(), ElementsAreArray(c.hooks));

        // The next frame updates exactly the live, active objects (the new one included).
        journal().clear();
        frames(1);
        // Listed in creation order, the order in which the engine runs them. Refs of destroyed
        // objects are empty by now and drop out in the loop below.
        const std::pair<const char*, Ref<GameObject>> all[] = {
            {"P0", r0}, {"Actor", ra}, {"P2", r2}, {"Late", late}};
        std::vector<std::string> expected;
        // The hook is the outer loop because all Updates come before the first LateUpdate.
        for (const char* hook : {".Update", ".LateUpdate"})
            for (auto& [n, r] : all)
                if (r && r->activeInHierarchy()) expected.push_back(std::string(n) + hook);
        EXPECT_THAT(perFrameHooks(), ElementsAreArray(expected));

        // Removes what is left, hidden objects included, and the frame carries it out. Otherwise
        // objects of this case would run alongside those of the next, which use the same names.
        for (auto* r : {&r0, &ra, &r2, &late}) Destroy(*r);
        frames(1);
    }
}

// ---- activation ----

TEST_F(LifecycleTest, SetActiveOnAParentPropagatesToChildrenWithTheirHooks) {
    auto& root = probe("Root");
    auto& child = probe("Child", &root.transform());
    auto& grandchild = probe("Grandchild", &child.transform());
    GameObject& hidden = GameObject::Create("Hidden");
    // Hidden before its probe is added, so that probe never awakes in this test and adds nothing
    // to the journal.
    hidden.SetActive(false);
    hidden.transform().SetParent(&child.transform(), false);
    auto& hiddenProbe = hidden.AddComponent<LifecycleProbe>();
    journal().clear();

    root.gameObject().SetActive(false);
    EXPECT_FALSE(child.gameObject().activeInHierarchy());
    // The object's own flag is untouched by its parent; only the state worked out over the
    // hierarchy changes. That is why activating the root alone brings the children back.
    EXPECT_TRUE(child.gameObject().activeSelf());
    EXPECT_FALSE(grandchild.isActiveAndEnabled());
    EXPECT_THAT(journal(), ElementsAre("Root.OnDisable", "Child.OnDisable", "Grandchild.OnDisable"));

    // Children see the final state in every hook: all active again before the first OnEnable.
    journal().clear();
    bool childActiveInRootOnEnable = false;
    LifecycleProbe* foundFromRoot = nullptr;
    // The root's OnEnable is the first of the three, so what it sees shows that the flags of the
    // whole tree are settled before any hook runs.
    root.onEnable = [&](LifecycleProbe& self) {
        childActiveInRootOnEnable = child.gameObject().activeInHierarchy();
        auto all = self.gameObject().GetComponentsInChildren<LifecycleProbe>();
        // The search skips inactive objects and lists parents first: root, child, grandchild.
        // Index 2 is therefore the grandchild, and the size check guards against a shorter list.
        foundFromRoot = all.size() > 2 ? all[2] : nullptr;
    };
    root.gameObject().SetActive(true);
    EXPECT_TRUE(childActiveInRootOnEnable);
    EXPECT_EQ(foundFromRoot, &grandchild);
    EXPECT_THAT(journal(), ElementsAre("Root.OnEnable", "Child.OnEnable", "Grandchild.OnEnable"));
    EXPECT_FALSE(hidden.activeInHierarchy()) << "its own flag still hides it";
    EXPECT_FALSE(hiddenProbe.isActiveAndEnabled());
    // The search begins with the object itself, so the root finds its own probe before any
    // child's.
    EXPECT_EQ(root.gameObject().GetComponentInChildren<LifecycleProbe>(), &root);
    EXPECT_EQ(child.gameObject().GetComponentsInChildren<LifecycleProbe>().size(), 2u);
    // Without inactive objects the count is 2, the child and the grandchild; asking for inactive
    // ones adds the hidden probe.
    EXPECT_EQ(child.gameObject().GetComponentsInChildren<LifecycleProbe>(true).size(), 3u);
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    auto& p = probe("Parent");
    p.gameObject().SetActive(false);
    // Created at the root after the parent was hidden, so it starts out active and the move below
    // is what disables it.
    auto& c = probe("Child");
    journal().clear();
    c.transform().SetParent(&p.transform());
    EXPECT_FALSE(c.gameObject().activeInHierarchy());
    // Back at the root no inactive parent is left above it, so it is enabled again without any
    // SetActive call.
    c.transform().SetParent(nullptr);
    EXPECT_TRUE(c.gameObject().activeInHierarchy());
    EXPECT_THAT(journal(), ElementsAre("Child.OnDisable", "Child.OnEnable"));
}

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    auto& thrower = probe("Thrower");
    probe("After");
    // The thrower is created first, so "After" is updated only if the loop survives the exception.
    thrower.onUpdate = [](LifecycleProbe&) { throw std::runtime_error("boom"); };
    frames(1);
    EXPECT_TRUE(logged("boom"));
    EXPECT_THAT(entries("After.Update"), ElementsAre("After.Update@1"));
    // The component that threw is not switched off: it still gets its LateUpdate in the same
    // frame.
    EXPECT_THAT(entries("LateUpdate"), ElementsAre("Thrower.LateUpdate@1", "After.LateUpdate@1"));
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// Notes pauses and counts the game's own work while the application is paused.
class PauseProbe : public Behaviour {
public:
    // Holds one entry per call, in order, so a repeated or missing notice would show as well as a
    // wrong value.
    std::vector<bool> pauses;
    int updates = 0;
    int fixedUpdates = 0;
    int sequenceResumes = 0;
    // Begun in Start, so the sequence runs from the probe's first frame.
    void Start() override { StartSequence(Ticks()); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    // Endless by design: each co_await hands control back to the engine, and the counter grows
    // once per completed wait.
    Sequence Ticks() {
        for (;;) {
            co_await WaitSeconds(0.1f);
            ++sequenceResumes;
        }
    }
};

class ApplicationPauseTest : public test::EngineFixture {};

TEST_F(ApplicationPauseTest, APausedApplicationRunsNoGameCodeAndItsGameClockStands) {
    auto& probe = GameObject::Create("Probe").AddComponent<PauseProbe>();
    // Ten frames get the probe started and its sequence waiting, so the counts saved below come
    // from a running game.
    frames(10);
    const double gameTime = Time::time();
    const int updates = probe.updates, fixed = probe.fixedUpdates, resumes = probe.sequenceResumes;

    engine().setApplicationPaused(true);
    EXPECT_FALSE(engine().applicationPaused()) << "the pause starts with the next frame";
    // Two seconds are 120 frames at 60 per second, far more than the 0.1 s wait needs, so a game
    // clock that still ran would show in every counter.
    advance(2.0);
    EXPECT_TRUE(engine().applicationPaused());
    EXPECT_EQ(probe.pauses, std::vector<bool>{true});
    EXPECT_EQ(probe.updates, updates);
    EXPECT_EQ(probe.fixedUpdates, fixed);
    EXPECT_EQ(probe.sequenceResumes, resumes);
    EXPECT_DOUBLE_EQ(Time::time(), gameTime);
    // Game code that reads the time step during a pause must see exactly zero, not the last value.
    EXPECT_EQ(Time::deltaTime(), 0.0f);

    engine().setApplicationPaused(false);
    // 60 frames. The resume takes effect with the first of them, which already updates the probe,
    // hence exactly 60 more updates.
    advance(1.0);
    EXPECT_EQ(probe.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe.updates, updates + 60);
    EXPECT_NEAR(Time::time(), gameTime + 1.0, 1e-6) << "the game goes on from where it stood";
    // One second has room for ten waits of 0.1 s, but each ends on a frame and can run slightly
    // over, so nine are enough.
    EXPECT_GE(probe.sequenceResumes, resumes + 9);
}

}  // namespace
}  // namespace hp
