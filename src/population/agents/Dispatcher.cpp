/*
 * Drives a citizen's behaviour over time through a sequence that looks at the handler's link state
 * on each turn. In the NEPIA state init() awaits dispatch(), which applies the current mood to
 * gait and animation, runs one behaviour step and waits. The link states instead carry an
 * interaction to its end and return to NEPIA. Citizen and component can both vanish during a wait,
 * so they are reached through handles that are tested after it. A static subscriber table for stop
 * requests is shared by all dispatchers.
 */
#include "population/agents/Dispatcher.h"

#include "platform/anim/Animator.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/Psychology.h"
#include "population/world/CitizenFactory.h"
#include "population/world/Gait.h"
#include "population/world/WalkerAI.h"

using namespace hp;
using State = InteractionHandler::InteractionState;

// Ids count up from 1 and are not handed out again after unsubscribe, so the map's id order is
// also the order of subscription.
int Dispatcher::subscribe(StopInteractionHandler h) {
    int id = nextSubscription_++;
    requestStopInteraction.emplace(id, std::move(h));
    return id;
}

void Dispatcher::unsubscribe(int id) {
    requestStopInteraction.erase(id);
}

Sequence Dispatcher::init() {
    // The sequence runs on the citizen; this component may go away first (removal), so every resume
    // checks both through their handles.
    Ref<Dispatcher> self(this);
    isDispatcherActive = true;
    co_await WaitSeconds(1.0f);
    // die() empties _owner, which ends the loop at the next test.
    while (self && self->_owner) {
        // These raw pointers are fetched again on each turn and are not used after a co_await,
        // since the citizen or its mind may be gone by then.
        GajoCitizen* owner = self->_owner.get();
        InteractionHandler* h = owner->handler();
        if (owner->iEstado != GajoCitizen::GajoState::VIVO || !h) {
            co_await NextFrame();
            continue;
        }
        switch (h->interactionState) {
            case State::NEPIA:
                co_await self->dispatch();
                co_await NextFrame();
                break;
            case State::WANTS_TO_GET_LINK: {
                float wait = owner->behavior ? owner->behavior->dispatcherSpeed : 0.0f;
                co_await WaitSeconds(wait);
                if (!self || !self->_owner) co_return;
                if (InteractionHandler* again = self->_owner->handler())
                    again->interactionState = State::IN_LINK;
                co_await NextFrame();
                break;
            }
            case State::IN_LINK:
                // The state leaves IN_LINK before either side is stopped, so both stop calls
                // already find this citizen unlinked. The partner's call has no effect unless the
                // partner is VIVO.
                h->interactionState = State::NEPIA;
                if (h->isInteracting)
                    if (GajoCitizen* partner = h->interactingPartner()) partner->stopInteraction();
                owner->stopInteraction();
                co_await WaitSeconds(1.0f);
                co_await NextFrame();
                break;
            // Any other state, such as WANTS_TO_BREAK_LINK, only idles: no behaviour step runs
            // until the handler's state changes.
            default:
                co_await NextFrame();
                break;
        }
    }
}

Sequence Dispatcher::dispatch() {
    Ref<Dispatcher> self(this);
    GajoCitizen* owner = _owner.get();
    if (owner && owner->iEstado == GajoCitizen::GajoState::VIVO) {
        // Gait and animation take the mood as it stands before the step, so a change made by
        // processBehavior shows on the next pass.
        overlaysLocomotionWithEmotion();
        if (owner->walker && owner->behavior && owner->behavior->psy)
            if (Animator* a = owner->animator())
                a->SetFloat("value_MoodArousal", owner->behavior->psy->mood.y);
        if (owner->behavior) owner->behavior->processBehavior();
    }
    // The step may have ended the citizen's life or this component; read the wait afresh.
    float wait = 0.0f;
    if (self && self->_owner && self->_owner->behavior) wait = self->_owner->behavior->dispatcherSpeed;
    co_await WaitSeconds(wait);
}

void Dispatcher::overlaysLocomotionWithEmotion() {
    GajoCitizen* owner = _owner.get();
    if (!owner || !owner->behavior || !owner->behavior->psy) return;
    BehaviorAI& b = *owner->behavior;
    const Vector3& m = b.psy->mood;
    // A component of exactly 0 counts as not positive. The mood (0.4, -0.3, 0.2) has the signs + -
    // +, so relaxation becomes -0.3 and exuberance keeps its earlier value; a pattern such as + +
    // - changes neither, and the gait gets the old values.
    bool px = m.x > 0.0f, py = m.y > 0.0f, pz = m.z > 0.0f;
    if ((px && py && pz) || (!px && !py && !pz))
        b.exuberance = m.y;
    else if ((px && !py && pz) || (!px && py && !pz))
        b.relaxation = m.y;
    if (owner->walker)
        if (Gait* g = owner->walker->gait()) g->adjust(b.exuberance, b.relaxation);
}

void Dispatcher::hitTest() {
    GajoCitizen* owner = _owner.get();
    if (owner) {
        owner->bNumNeighbours = 0;
        owner->bInteractingNeighbours = 0;
    }
    for (const Ref<GajoCitizen>& ref : CitizenFactory::listaGajos) {
        owner = _owner.get();
        if (!owner) {
            Destroy(this);
            return;
        }
        GajoCitizen* other = ref.get();
        if (!other || other == owner) continue;
        float d = Distance(owner->position(), other->position());
        if (d < owner->hitDistance) log::Info("collision");
        // The count depends on distance alone, not on whether the other citizen is interacting.
        // With hitDistance 0.5, a citizen 1.2 away is counted here because 1.2 < 1.5, but it logs
        // no collision.
        if (d < owner->hitDistance + 1.0f) owner->bInteractingNeighbours += 1;
        if (d < owner->proxemia) owner->bNumNeighbours += 1;
    }
}

void Dispatcher::setOwner(GajoCitizen* owner) {
    _owner = owner;
}

void Dispatcher::die() {
    isDispatcherActive = false;
    _owner.reset();
}

void Dispatcher::PublishStopInteractionOfPartner(GajoCitizen*) {
    if (requestStopInteraction.empty()) return;
    // Copy first: a subscriber may unsubscribe while the event is raised.
    auto subscribers = requestStopInteraction;
    // The loop walks the copy, so a handler unsubscribed by an earlier one is still called in this
    // round.
    for (auto& [id, handler] : subscribers)
        if (handler) handler();
}

HP_REFLECT(Dispatcher)
    .field("_owner", &Dispatcher::_owner)
    .field("isDispatcherActive", &Dispatcher::isDispatcherActive)
    .field("lastActionPerformed", &Dispatcher::lastActionPerformed)
    .op("overlaysLocomotionWithEmotion", &Dispatcher::overlaysLocomotionWithEmotion)
    .op("hitTest", &Dispatcher::hitTest)
    .op("enable", &Dispatcher::enable)
    .op("disable", &Dispatcher::disable)
    .op("isActive", &Dispatcher::isActive)
    .op("die", &Dispatcher::die);
