// FindObjectsOfType / FindObjectOfType answer from the engine's per-type lists; under any churn of
// objects and components they must give what a walk over every live component gives, in the same
// (creation) order, with and without inactive objects.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Round and Boxy derive from Shape, so a query for Shape has to merge objects of three types into
// one creation order. Marker stands apart and lets its list be first asked for late.
class Shape : public Behaviour {};
class Round : public Shape {};
class Boxy : public Shape {};
class Marker : public Behaviour {};
HP_REFLECT(Shape);
HP_REFLECT(Round);
HP_REFLECT(Boxy);
HP_REFLECT(Marker);

// The answer as a walk over every component of the engine gives it.
template <class T>
std::vector<T*> walkAll(bool includeInactive) {
    std::vector<T*> out;
    // Relies on the engine's component list being in creation order, because the results are
    // compared element by element.
    for (Component* c : Engine::current().components()) {
        // Slots can be null. Components waiting for destruction are left out because a find must
        // stop returning them as soon as Destroy is called.
        if (!c || c->pendingDestroy()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        // The cast accepts derived types too, so a walk for Shape also yields Round and Boxy.
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

template <class T>
T* firstOf(bool includeInactive) {
    auto all = walkAll<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

class FindObjectsTest : public test::EngineFixture {
protected:
    template <class T>
    void expectSame(const std::string& where) {
        // Pointers are compared, so both the set of components and their order have to agree, and
        // the single find must give the first of the list.
        for (bool inactive : {false, true}) {
            EXPECT_EQ(FindObjectsOfType<T>(inactive), walkAll<T>(inactive))
                << where << (inactive ? " (with inactive)" : "");
            EXPECT_EQ(FindObjectOfType<T>(inactive), firstOf<T>(inactive))
                << where << (inactive ? " (with inactive)" : "");
        }
    }
    void expectAllSame(const std::string& where, bool markersToo) {
        expectSame<Shape>(where);
        expectSame<Round>(where);
        expectSame<Boxy>(where);
        expectSame<Transform>(where);
        // With markersToo false, nothing here asks the engine for Marker, which keeps its list
        // from being built early.
        if (markersToo) expectSame<Marker>(where);
    }
};

TEST_F(FindObjectsTest, MatchesAFullWalkUnderChurn) {
    // The fixed seed and the plain modulo in pick repeat the same churn on each run, so a failing
    // step can be reproduced. pick needs n above zero.
    std::mt19937 rng(12345);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::vector<Ref<GameObject>> objects;
    // Objects are held by Ref because the churn destroys them, children of a destroyed parent
    // included. The raw pointers returned are good only for the current step.
    auto live = [&] {
        std::vector<GameObject*> out;
        for (auto& r : objects)
            if (GameObject* o = r.get(); o && !o->pendingDestroy()) out.push_back(o);
        return out;
    };
    auto addRandomComponent = [&](GameObject& o) {
        switch (pick(4)) {
            case 0:
                o.AddComponent<Round>();
                break;
            case 1:
                o.AddComponent<Boxy>();
                break;
            case 2:
                o.AddComponent<Shape>();
                break;
            default:
                o.AddComponent<Marker>();
                break;
        }
    };

    expectAllSame("empty scene", false);
    for (int step = 0; step < 600; ++step) {
        std::vector<GameObject*> now = live();
        int op = static_cast<int>(pick(10));
        // With nothing alive, the other operations would call pick(0), a modulo by zero, so the
        // step creates an object instead.
        if (now.empty()) op = 0;
        std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
        switch (op) {
            case 0:
            case 1: {  // a new object, maybe under another one
                GameObject& o = GameObject::Create("o" + std::to_string(step));
                for (size_t k = pick(3); k > 0; --k) addRandomComponent(o);
                // The list was taken before this object was created, so it cannot be picked as its
                // own parent.
                if (!now.empty() && pick(2)) o.transform().SetParent(&now[pick(now.size())]->transform());
                objects.emplace_back(o);
                break;
            }
            case 2:
                addRandomComponent(*now[pick(now.size())]);
                break;
            case 3: {
                GameObject* o = now[pick(now.size())];
                o->SetActive(!o->activeSelf());
                break;
            }
            case 4: {  // re-parent (refused onto a descendant), or back to the root
                GameObject* o = now[pick(now.size())];
                GameObject* p = now[pick(now.size())];
                o->transform().SetParent(pick(4) == 0 || p == o ? nullptr : &p->transform());
                break;
            }
            case 5: {
                GameObject* o = now[pick(now.size())];
                if (o->componentCount() > 1) {
                    // Index 0 is never picked, which is why the count must exceed 1. With three
                    // components pick(2) gives 0 or 1, so index 1 or 2 is switched.
                    Component& c = o->componentAt(1 + pick(o->componentCount() - 1));
                    c.setEnabled(!c.enabled());
                }
                break;
            }
            case 6: {
                GameObject* o = now[pick(now.size())];
                if (o->componentCount() > 1) Destroy(o->componentAt(1 + pick(o->componentCount() - 1)));
                break;
            }
            case 7:
                // The object stays pending until a later frame step, so the comparisons also cover
                // the time between the request and the removal.
                Destroy(*now[pick(now.size())]);
                break;
            case 8: {  // a copy of a live object (components attached while hooks are held)
                GameObject* o = now[pick(now.size())];
                objects.emplace_back(Instantiate(*o));
                break;
            }
            default:
                frames(1);
                break;
        }
        // Marker is asked for only from the middle on: its list is built from what exists then.
        expectAllSame(where, step >= 300);
        // A wrong list would tend to fail again at each later step, so the run ends at the first
        // one, whose step and operation are in the message.
        if (HasFailure()) return;
    }
    frames(2);
    expectAllSame("after the last frames", true);
}

TEST_F(FindObjectsTest, DestroyedComponentsLeaveAtOnceAndOrderHoldsAfterRemoval) {
    GameObject& a = GameObject::Create("a");
    Round& r1 = a.AddComponent<Round>();
    GameObject& b = GameObject::Create("b");
    Boxy& b1 = b.AddComponent<Boxy>();
    // Added to the first object after b1 exists, so the expected order r1, b1, r2 shows that
    // results follow component creation and are not grouped by object.
    Round& r2 = a.AddComponent<Round>();
    EXPECT_EQ(FindObjectsOfType<Shape>(), (std::vector<Shape*>{&r1, &b1, &r2}));

    Destroy(r1);  // pending until the end of the frame, but no longer found
    EXPECT_EQ(FindObjectsOfType<Shape>(), (std::vector<Shape*>{&b1, &r2}));
    frames(1);
    // Created after r1 is really gone. Even if it takes over a freed slot, it must be listed after
    // r2.
    Round& r3 = b.AddComponent<Round>();
    EXPECT_EQ(FindObjectsOfType<Round>(), (std::vector<Round*>{&r2, &r3}));

    // Hides b1 and r3 together, as both sit on this object; only r2 is left for a search without
    // inactive objects.
    b.SetActive(false);
    EXPECT_EQ(FindObjectsOfType<Shape>(), (std::vector<Shape*>{&r2}));
    EXPECT_EQ(FindObjectsOfType<Shape>(true), (std::vector<Shape*>{&b1, &r2, &r3}));
    EXPECT_EQ(FindObjectOfType<Boxy>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Boxy>(true), &b1);
}

}  // namespace
}  // namespace hp
