/*
 * Links a citizen with a partner or a worker for a limited time and undoes the link afterwards.
 * Starting a link halts walking, raises the "interact" flag and stretches the interval of the
 * behaviour dispatcher, so the interaction lasts until the next pass. stop() reverses this, for
 * both citizens when the partner is alive, and sends the owner walking again. Each handler points
 * at its owner and its partner, and the start and stop calls of one side write directly into the
 * handler of the other. The distances fixed in the constructor decide when a citizen steps back
 * and when the link breaks.
 */
#include "population/agents/InteractionHandler.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/Dispatcher.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/MarkovGajo.h"
#include "population/agents/Metabolism.h"
#include "population/agents/Psychology.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"

using namespace hp;
using State = InteractionHandler::InteractionState;

InteractionHandler::InteractionHandler(GajoCitizen& owner)
    : _parent(&owner), Memoria(std::make_unique<MemoryOfRelationships>()) {
    // RAIO is the citizen's navigation radius as its navigation found it (0.5 without one).
    Navigation* nav = owner.navigation();
    // A radius of zero or less also falls back to 0.5, which gives a minimum of 0.75 and a maximum
    // of 1.5. The distances are computed just once, so the navigation must know its radius before
    // the handler is built.
    float raio = (nav && nav->RAIO > 0.0f) ? nav->RAIO : 0.5f;
    interactingDistance_min = 1.5f * raio;
    interactingDistance_max = 3.0f * raio;
    walkBackAnimation = Animator::StringToHash("Base Layer.WalkBack");
}

// The side that calls this sets up both citizens, so the partner needs no call of its own. Parts
// that either one lacks are skipped one by one, and the rest of the link is still made.
void InteractionHandler::start(GajoCitizen* outro, float duracao) {
    GajoCitizen* self = _parent.get();
    if (!outro || !self) return;
    InteractionHandler* other = outro->handler();
    _partner = outro;
    if (other) other->_partner = self;
    // Needs _partner, so it must come after the assignment above. Only the starting citizen is
    // moved.
    stepAwayYourBreathIsTooStinky();

    for (InteractionHandler* h : {this, other}) {
        if (!h || !h->Memoria) continue;
        h->Memoria->numeroInteracoes += 1;
        h->Memoria->duracaoMediaInteracoes += duracao / static_cast<float>(h->Memoria->numeroInteracoes);
    }
    for (GajoCitizen* c : {self, outro})
        if (Metabolism* m = c->metabolism.get()) m->connectedness += m->boostConnectednessWithEncounters;
    // The dispatcher interval acts as the timer of the interaction, and it is never shorter than 2
    // here: a duration of 0.5 becomes 2, while 6 stays 6.
    for (GajoCitizen* c : {self, outro})
        if (c->behavior) c->behavior->dispatcherSpeed = std::max(duracao, 2.0f);
    for (InteractionHandler* h : {this, other}) {
        if (!h) continue;
        h->interactionState = State::WANTS_TO_GET_LINK;
        h->isInteracting = true;
    }
    for (GajoCitizen* c : {self, outro})
        if (Animator* a = c->animator()) a->SetBool("interact", true);
    // The partner's chain is placed one state id below the starter's, so a starter in state 5 puts
    // the partner in state 4. Renumbering the states of the chain changes what the partner does
    // next.
    if (self->behavior && outro->behavior && self->behavior->myMarkov && outro->behavior->myMarkov)
        outro->behavior->myMarkov->currentState = self->behavior->myMarkov->currentState - 1;
    for (GajoCitizen* c : {self, outro})
        if (Navigation* n = c->navigation()) {
            n->stopMoving();
            n->locomotionMode = Navigation::LocomotionMode::MODE_STOPPED;
        }
}

// Only the owner is slowed and halted here, and the duration is used as given, without the lower
// limit of 2 that applies between citizens. A null worker still leaves the citizen in its eating
// pose with the timer set.
void InteractionHandler::start(GajoWorker* outro, float duracao) {
    GajoCitizen* self = _parent.get();
    if (!self) return;
    if (Animator* a = self->animator()) a->SetBool("interact", true);
    if (Navigation* n = self->navigation()) n->stopMoving();
    isInteracting = true;
    if (self->behavior) self->behavior->dispatcherSpeed = duracao;
    if (outro) outro->startInteraction(Ref<GajoCitizen>(self));
}

// Works without an owner too: the handler's own state and the partner are still reset, and just
// the steps that need the owner are left out.
void InteractionHandler::stop() {
    GajoCitizen* self = _parent.get();
    interactionState = State::NEPIA;
    if (self)
        if (Animator* a = self->animator()) {
            a->SetBool("interact", false);
            a->SetBool("frente_a_frente", false);
        }
    if (Memoria) {
        Memoria->typeOfInteraction = MemoryOfRelationships::TypeRelationship::VOID;
        Memoria->isCooperativeInteractionC = false;
    }
    isInteracting = false;
    // Only a living citizen gets its normal interval back, so a stop during death leaves the
    // dispatcher speed alone.
    if (self && self->iEstado == GajoCitizen::GajoState::VIVO && self->behavior)
        self->behavior->dispatcherSpeed = Global::normalDispatcherInterval;

    GajoCitizen* partner = _partner.get();
    // The partner's fields are reset directly rather than through its own stop(). start() leaves
    // the partner pointing back here, so that call would return to this handler before _partner is
    // cleared and the two would call each other without end.
    if (partner && partner->iEstado == GajoCitizen::GajoState::VIVO) {
        if (partner->behavior) {
            if (InteractionHandler* h = partner->handler()) {
                h->interactionState = State::NEPIA;
                h->isInteracting = false;
                if (h->Memoria) {
                    h->Memoria->typeOfInteraction = MemoryOfRelationships::TypeRelationship::VOID;
                    h->Memoria->isCooperativeInteractionC = false;
                }
            }
            partner->behavior->dispatcherSpeed = Global::normalDispatcherInterval;
        }
        if (partner->walker)
            if (Animator* a = partner->animator()) {
                a->SetBool("interact", false);
                a->SetBool("frente_a_frente", false);
            }
    }
    // Cleared only after the partner has been reset, since the block above reaches it through this
    // handle.
    _partner.reset();
    if (self && self->walker) {
        // start() halted the navigation, so it has to be given a target and set walking again or
        // the citizen would stay where it is.
        self->walker->setTarget(self->walker->preferedPosition);
        if (Navigation* n = self->navigation()) n->startWalking();
    }
}

void InteractionHandler::breakIfFarAway() {
    GajoCitizen* self = _parent.get();
    GajoCitizen* partner = _partner.get();
    if (!self || !partner) return;
    // The limit itself still holds: with a radius of 0.5 a distance of 1.5 keeps the link and 1.6
    // breaks it.
    if (Distance(self->position(), partner->position()) > interactingDistance_max) stop();
}

void InteractionHandler::stepAwayYourBreathIsTooStinky() {
    GajoCitizen* self = _parent.get();
    GajoCitizen* partner = _partner.get();
    if (!self || !partner) return;
    if (Distance(self->position(), partner->position()) >= interactingDistance_min) return;
    Animator* a = self->animator();
    // The blend time of 0.001 makes the switch to the walk-back pose practically immediate.
    if (a) a->CrossFade(walkBackAnimation, 0.001f, a->GetLayerIndex("Base Layer"));
    NavMeshAgent* agent = self->navAgent();
    float h = agent ? agent->height : 2.0f;
    Transform& t = self->transform();
    // Adds the partner's forward direction and subtracts the citizen's own, each scaled by a
    // hundredth of the body height. For two citizens face to face both terms point away from the
    // partner, so a height of 2 gives a step of 0.04. If both face the same way the terms cancel
    // and nobody moves.
    t.setPosition(t.position() + partner->transform().forward() * (h / 100.0f) - t.forward() * (h / 100.0f));
    if (a) a->SetBool("interact", true);
}

void InteractionHandler::resetInteractionAnimationVariables() {
    GajoCitizen* self = _parent.get();
    Animator* a = self ? self->animator() : nullptr;
    if (!a) return;
    // Hashes of the interaction flags, computed once (this runs every frame for every idle citizen).
    static const int flags[] = {Animator::StringToHash("interact"),
                                Animator::StringToHash("ataca"),
                                Animator::StringToHash("mate"),
                                Animator::StringToHash("noInitiativeWin"),
                                Animator::StringToHash("noInitiativeLose"),
                                Animator::StringToHash("initiativeWin"),
                                Animator::StringToHash("initiativeLose")};
    bool any = false;
    // Reads first and writes only if some flag is on, so an idle citizen costs a few reads and no
    // writes. "frente_a_frente" and the "action" number are not in the list and keep their values.
    for (int f : flags) any = any || a->GetBool(f);
    if (!any) return;
    for (int f : flags) a->SetBool(f, false);
}

// The chemical part multiplies the first three chemicals pairwise, or fewer if a list is shorter,
// and squeezes a non-negative sum into 0 up to just below 1. A sum of 3 gives 0.75, and with two
// zero moods, which add 0.25, the result is 1.0. A missing mind counts as a zero mood.
float InteractionHandler::engageInDialog(GajoCitizen* interactionPartner) {
    GajoCitizen* self = _parent.get();
    if (!self || !interactionPartner) return 0.0f;
    Metabolism* m1 = self->metabolism.get();
    Metabolism* m2 = interactionPartner->metabolism.get();
    if (!m1 || !m2) return 0.0f;
    float s = 0.0f;
    for (size_t i = 0; i < 3 && i < m1->chemicals.size() && i < m2->chemicals.size(); ++i)
        s += m1->chemicals[i] * m2->chemicals[i];
    Vector3 mood1 = self->behavior && self->behavior->psy ? self->behavior->psy->mood : Vector3(0.0f);
    Vector3 mood2 = interactionPartner->behavior && interactionPartner->behavior->psy
                        ? interactionPartner->behavior->psy->mood
                        : Vector3(0.0f);
    return 1.0f - 1.0f / (s + 1.0f) + psychologyAccessment(mood1, mood2);
}

// Judges the average of both moods, with 0.5 itself counting as low. Averages of x 0.7, y 0.7 and
// z 0.3 give 0.25. With x high and y low the result is 1 whatever z is, and with x low y is
// ignored.
float InteractionHandler::psychologyAccessment(const Vector3& mood1, const Vector3& mood2) {
    Vector3 m = (mood1 + mood2) / 2.0f;
    if (m.x > 0.5f) {
        if (m.y > 0.5f) return m.z > 0.5f ? 1.0f : 0.25f;
        return 1.0f;
    }
    return m.z > 0.5f ? -1.0f : 0.25f;
}

// Once the owner is forgotten, stop() can no longer reach its animator, dispatcher or walker, so
// an open interaction has to be stopped before this call.
void InteractionHandler::die() {
    _parent.reset();
    if (Memoria) Memoria->listOfInteractionPartners.clear();
    unsubscribeStopInteraction();
}

void InteractionHandler::subscribeStopInteraction() {
    // An id other than 0 means already subscribed, so repeated calls leave a single subscription.
    if (subscription_) return;
    // The callback holds a bare pointer to this handler, so it must be removed before the handler
    // goes away. This is also why the class cannot be copied.
    subscription_ = Dispatcher::subscribe([this] { stop(); });
}

void InteractionHandler::unsubscribeStopInteraction() {
    if (!subscription_) return;
    Dispatcher::unsubscribe(subscription_);
    subscription_ = 0;
}

InteractionHandler::~InteractionHandler() {
    // Does nothing if die() has already unsubscribed, because the id is then 0.
    unsubscribeStopInteraction();
}

HP_ENUM_NAMED(InteractionHandler::InteractionState, "InteractionHandler.InteractionState")
    .value("NEPIA", State::NEPIA)
    .value("WANTS_TO_GET_LINK", State::WANTS_TO_GET_LINK)
    .value("IN_LINK", State::IN_LINK)
    .value("WANTS_TO_BREAK_LINK", State::WANTS_TO_BREAK_LINK)
    .value("FINISHED", State::FINISHED);
// Both start() overloads are left out of the registered operations, so reflection can end a link
// here but not begin one.
HP_REFLECT(InteractionHandler)
    .field("interactionState", &InteractionHandler::interactionState)
    .field("_parent", &InteractionHandler::_parent)
    .field("_partner", &InteractionHandler::_partner)
    .property("interactingPartner", [](InteractionHandler& h) { return h._partner; })
    .field("isInteracting", &InteractionHandler::isInteracting)
    .field("interactingDistance_min", &InteractionHandler::interactingDistance_min)
    .field("interactingDistance_max", &InteractionHandler::interactingDistance_max)
    .property("Memoria", [](InteractionHandler& h) { return h.Memoria.get(); })
    .field("walkBackAnimation", &InteractionHandler::walkBackAnimation)
    .op("stop", &InteractionHandler::stop)
    .op("breakIfFarAway", &InteractionHandler::breakIfFarAway)
    .op("stepAwayYourBreathIsTooStinky", &InteractionHandler::stepAwayYourBreathIsTooStinky)
    .op("resetInteractionAnimationVariables", &InteractionHandler::resetInteractionAnimationVariables);
