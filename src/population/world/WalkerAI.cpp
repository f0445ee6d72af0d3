/*
 * Joins an agent's destination, its locomotion components and its list of goal points. myawake
 * sets up the component links, init records the owner, and initializeGoalPoints reads
 * CitizenFactory's anchor table, which must be filled by then or the walker gets no goals.
 * getNextGoalPoint then steps through the list, and die takes the links apart again.
 */
#include "population/world/WalkerAI.h"

#include "platform/anim/Animator.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/time/Random.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/CitizenFactory.h"
#include "population/world/Gait.h"
#include "population/world/Navigation.h"

using namespace hp;

GajoCitizen* WalkerAI::Owner() const {
    return _owner.get();
}
Navigation* WalkerAI::navigation() const {
    return _navigation.get();
}
Gait* WalkerAI::gait() const {
    return _gait.get();
}
Animator* WalkerAI::Animacao() const {
    return _animator.get();
}

Ref<NavMeshAgent> WalkerAI::agent() const {
    return GetComponent<NavMeshAgent>();
}

Vector3 WalkerAI::target() const {
    NavMeshAgent* a = agent().get();
    // Without an agent the result is infinitely far from any real position, so a distance test
    // against it cannot pass for an arrival.
    return a ? a->destination() : Vector3(INFINITY);
}

void WalkerAI::setTarget(const Vector3& t) {
    NavMeshAgent* a = agent().get();
    if (!a || !a->isActiveAndEnabled()) return;
    a->SetDestination(t);
}

void WalkerAI::Awake() {
    // myawake later fetches the Animator without adding one, so it has to be ensured here.
    if (!GetComponent<Animator>()) gameObject().AddComponent<Animator>();
}

void WalkerAI::myawake() {
    Navigation* nav = GetComponent<Navigation>();
    if (!nav) nav = &gameObject().AddComponent<Navigation>();
    _navigation = nav;
    // The parent is set before init, so the link to this walker is in place when init runs.
    nav->setParent(this);
    nav->init();
    Gait& g = gameObject().AddComponent<Gait>();
    _gait = &g;
    g.setParent(this);
    _animator = GetComponent<Animator>();
}

void WalkerAI::init(Ref<GajoCitizen> g) {
    _owner = g;
    // The check does nothing; one repetition is kept however often the citizen is (re)initialised.
    StopSequence(repeatHandle_);
    repeatHandle_ = StartSequence(repeatCheck());
}

Sequence WalkerAI::repeatCheck() {
    co_await WaitSeconds(1.0f);
    for (;;) {
        checkIfIsInSamePlaceForTooLong();
        co_await WaitSeconds(4.0f);
    }
}

void WalkerAI::checkIfIsInSamePlaceForTooLong() {}

void WalkerAI::initializeGoalPoints() {
    // The factory's anchor list is a static table that always exists, so the error
    // "Please add a GameObject with the Population Manager script in it!" cannot arise here.
    // Empty anchor slots give no goal point.
    int n = 0;
    for (const auto& a : CitizenFactory::anchors_Production) {
        if (!a) continue;
        // The position is stored by value, so an anchor moved later does not shift a goal point
        // already taken. Slots A, empty, C give the points A and C, with n at 2.
        goalPoints.push_back(a->transform().position());
        ++n;
    }
    // Leaving here also protects the cemetery draw below: once n is above 0, the anchor list has
    // at least one slot to index.
    if (n == 0) return;
    // Uniform over the anchors' count, also when the list already held goal points (a rebirth): the
    // first block holds every anchor, in order.
    currentGoalPoint = Random::range(0, n);
    preferedPosition = goalPoints[static_cast<size_t>(currentGoalPoint)];
    const auto& anchors = CitizenFactory::anchors_Production;
    // This draw runs over all slots, empty ones included, unlike the goal draw above. The two
    // draws are independent, so the cemetery may be the same anchor as the first goal.
    Ref<GameObject> cemetery =
        anchors[static_cast<size_t>(Random::range(0, static_cast<int>(anchors.size())))];
    if (!cemetery) {
        log::Error("WalkerAI - initialize Goal Points - Cemitery is null");
        return;
    }
    cemiterio = cemetery->transform().position();
}

void WalkerAI::getNextGoalPoint() {
    if (goalPoints.empty()) return;
    ++currentGoalPoint;
    // With three points the index runs 0, 1, 2 and back to 0.
    if (currentGoalPoint >= static_cast<int>(goalPoints.size())) currentGoalPoint = 0;
    preferedPosition = goalPoints[static_cast<size_t>(currentGoalPoint)];
}

// Each component's own die runs before it is destroyed, while it still exists. The Animator stays
// on the object; only the reference to it is dropped.
void WalkerAI::die() {
    if (Navigation* nav = _navigation.get()) {
        nav->die();
        Destroy(nav);
    }
    if (Gait* g = _gait.get()) {
        g->die();
        Destroy(g);
    }
    _animator.reset();
    _owner.reset();
}

// The field _target and the property target are separate: the property goes through target() and
// setTarget and so reaches the agent, while the field is plain storage. Owner, Navigation, Gait
// and Animacao are given a getter only.
HP_REFLECT(WalkerAI)
    .field("_owner", &WalkerAI::_owner)
    .field("_navigation", &WalkerAI::_navigation)
    .field("_gait", &WalkerAI::_gait)
    .field("_animator", &WalkerAI::_animator)
    .field("_target", &WalkerAI::_target)
    .field("cemiterio", &WalkerAI::cemiterio)
    .field("preferedPosition", &WalkerAI::preferedPosition)
    .field("goalPoints", &WalkerAI::goalPoints)
    .field("currentGoalPoint", &WalkerAI::currentGoalPoint)
    .property("Owner", [](WalkerAI& w) { return w._owner; })
    .property("Navigation", [](WalkerAI& w) { return w._navigation; })
    .property("Gait", [](WalkerAI& w) { return w._gait; })
    .property("Animacao", [](WalkerAI& w) { return w._animator; })
    .property(
        "target", [](WalkerAI& w) { return w.target(); }, [](WalkerAI& w, Vector3 t) { w.setTarget(t); })
    .op("initializeGoalPoints", &WalkerAI::initializeGoalPoints)
    .op("getNextGoalPoint", &WalkerAI::getNextGoalPoint)
    .op("die", &WalkerAI::die);
