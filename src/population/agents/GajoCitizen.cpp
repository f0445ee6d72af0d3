/*
 * Takes a citizen through its life: set-up, the per-frame check of its state, zombie phase,
 * rebirth and removal. init() builds the components and then the mind, whose dispatch sequence
 * makes the decisions while Update() watches energy, interaction and arrival at the cemetery. A
 * VIVO citizen with energy below 0 becomes ZOMBIE, heads for the cemetery and is reborn there in
 * the same object, whereas remove() creates a successor and destroys the object. Component handles
 * can become empty, which is why Update() and the methods that end a life test them.
 */
#include "population/agents/GajoCitizen.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/scene/TextMesh.h"
#include "platform/time/Random.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/Dispatcher.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/MarkovGajo.h"
#include "population/agents/Metabolism.h"
#include "population/agents/Psychology.h"
#include "population/agents/utils.h"
#include "population/world/CitizenFactory.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/LookAt.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"

using namespace hp;
using State = GajoCitizen::GajoState;

GajoCitizen::GajoCitizen() = default;
GajoCitizen::~GajoCitizen() = default;

// The handler belongs to the mind, so the result is null before init() has built behavior and
// after remove() has released it. memory() passes that null on.
InteractionHandler* GajoCitizen::handler() const {
    return behavior ? behavior->Interacao() : nullptr;
}

MemoryOfRelationships* GajoCitizen::memory() const {
    InteractionHandler* h = handler();
    return h ? h->Memoria.get() : nullptr;
}

Animator* GajoCitizen::animator() const {
    if (Animator* a = anim.get()) return a;
    return gameObject().GetComponent<Animator>();
}

Navigation* GajoCitizen::navigation() const {
    WalkerAI* w = walker.get();
    return w ? w->navigation() : nullptr;
}

NavMeshAgent* GajoCitizen::navAgent() const {
    return gameObject().GetComponent<NavMeshAgent>();
}

Vector3 GajoCitizen::position() const {
    return transform().position();
}

// initializeGajo comes first because it adds the walker that is used at the end. The genome
// component is only attached here; init() fills it afterwards.
void GajoCitizen::myawake() {
    initializeGajo();
    GameObject& go = gameObject();
    // The label is made ready for debugging texts; nothing writes to it.
    TextMesh* label = go.GetComponent<TextMesh>();
    if (!label) label = &go.AddComponent<TextMesh>();
    label->characterSize = 0.5f;
    label->offsetZ = 0.0f;
    label->lineSpacing = 1.0f;
    label->anchor = TextAnchor::UpperCenter;
    label->alignment = TextAlignment::Center;
    label->tabSize = 4.0f;
    label->color = Color::white();
    label->richText = true;

    LookAt& look = go.AddComponent<LookAt>();
    orientation = &look;
    if (Transform* head = transform().Find("Head")) look.head = &head->gameObject();
    blueprint = &go.AddComponent<DNA>();
    metabolism = &go.AddComponent<Metabolism>();
    if (WalkerAI* w = walker.get()) {
        w->init(Ref<GajoCitizen>(this));
        w->initializeGoalPoints();
    }
}

void GajoCitizen::init(int regNum, const std::vector<int>* dnaMyParent) {
    myawake();
    blueprint->initializeGType(dnaMyParent);
    // The genome is filled before the mind is built. The constructor already makes the citizen
    // VIVO and starts the dispatch sequence, but that sequence waits 1 s before its first pass, so
    // metabolism, position and id are set by then.
    behavior = std::make_unique<BehaviorAI>(*this);
    metabolism->initialize(blueprint->dna);
    // Only a citizen with a parent genome is moved to a random goal point; the others stay where
    // they were created. The points exist already because myawake() has initialised them.
    if (dnaMyParent && Global::hasNurseries) {
        WalkerAI* w = walker.get();
        if (w && !w->goalPoints.empty()) {
            int k = Random::range(0, static_cast<int>(w->goalPoints.size()));
            transform().setPosition(w->goalPoints[static_cast<size_t>(k)]);
        }
    }
    id = regNum;
}

void GajoCitizen::Update() {
    switch (iEstado) {
        case State::VIVO:
            // Energy of exactly 0 still counts as alive.
            if (Metabolism* m = metabolism.get(); m && m->energy < 0.0f) turnToZombie();
            break;
        case State::MORTO:
        case State::ZOMBIE:
            // A zombie's target is the cemetery, so coming within deathRadius of it triggers the
            // rebirth. After remove() the walker handle is empty and nothing happens here.
            if (WalkerAI* w = walker.get(); w && Distance(position(), w->target()) < deathRadius)
                die_e_renasce();
            break;
        default:
            return;
    }

    InteractionHandler* h = handler();
    // The state is tested again because the switch may have changed it: a citizen that has just
    // become a zombie leaves here, while one just reborn continues as VIVO in the same frame.
    if (iEstado != State::VIVO || !walker || !behavior || !h) return;
    Animator* a = animator();
    static const int kInteract = Animator::StringToHash("interact");
    static const int kWalk = Animator::StringToHash("walk");
    // The citizen counts as idle only when handler and animator agree. If the handler has finished
    // but "interact" is still set, control goes on below and, without a partner, reaches the final
    // stop().
    if (!h->isInteracting && !(a && a->GetBool(kInteract))) {
        h->resetInteractionAnimationVariables();
        if (a) {
            NavMeshAgent* agent = navAgent();
            // Without a navigation agent the destination is the citizen's own position, so the
            // distance is 0 and "walk" is switched off.
            Vector3 destination = agent ? agent->destination() : position();
            a->SetBool(kWalk, Distance(position(), destination) > 0.15f);
        }
        return;
    }
    if (h->interactingPartner()) {
        h->stepAwayYourBreathIsTooStinky();
        if (LookAt* look = orientation.get()) look->rotateBodyToPartner();
        h->breakIfFarAway();
        NavMeshHit hit;
        // Searches within 5 units of a point 1 above the citizen; finding no navigation mesh there
        // ends the interaction.
        if (!NavMesh::SamplePosition(position() + Vector3(0.0f, 1.0f, 0.0f), hit, 5.0f, NavMesh::AllAreas))
            h->stop();
        return;
    }
    h->stop();
}

void GajoCitizen::startInteraction(GajoCitizen* g, float duracao) {
    if (InteractionHandler* h = handler()) h->start(g, duracao);
}

void GajoCitizen::startInteraction(GajoWorker* m, float duracao) {
    if (InteractionHandler* h = handler()) h->start(m, duracao);
}

// Does nothing unless the citizen is VIVO, so code that ends a life must call it before changing
// iEstado, as turnToZombie does.
void GajoCitizen::stopInteraction() {
    if (iEstado != State::VIVO) return;
    if (InteractionHandler* h = handler()) h->stop();
}

void GajoCitizen::turnToZombie() {
    InteractionHandler* h = handler();
    if (iEstado == State::VIVO && h && h->interactionState != InteractionHandler::InteractionState::NEPIA) {
        h->interactionState = InteractionHandler::InteractionState::WANTS_TO_BREAK_LINK;
        stopInteraction();
    }
    iEstado = State::ZOMBIE;
    if (behavior && behavior->psy) {
        behavior->psy->mood = behavior->psy->personality;
        behavior->psy->emotion = behavior->psy->personality;
    }
    if (behavior && behavior->myMarkov) behavior->myMarkov->currentState = 1;
    if (behavior) behavior->cleanMemoria();
    // Ends the dispatch sequence, which runs on this citizen, so no behaviour step competes with
    // the walk to the cemetery. die_e_renasce starts it again through restart().
    StopAllSequences();
    if (WalkerAI* w = walker.get()) {
        w->setTarget(w->cemiterio);
        w->preferedPosition = w->cemiterio;
    }
    // Metabolism stays off for the whole zombie phase and is switched on again at rebirth.
    if (Metabolism* m = metabolism.get()) m->setEnabled(false);
    if (WalkerAI* w = walker.get()) {
        // initializeGoalPoints is called at rebirth to set the points up again.
        w->goalPoints.clear();
        if (Navigation* n = w->navigation()) n->startWalking();
    }
}

void GajoCitizen::die_e_renasce() {
    DNA* genome = blueprint.get();
    if (genome) {
        // The new genome is voted from the genomes of remembered partners (all zeros = none recorded).
        std::vector<int>& own = genome->dna;
        std::vector<int> counts(own.size(), 0);
        int n = 0;
        if (MemoryOfRelationships* mem = memory())
            for (const IndividualRelatioship& p : mem->listOfInteractionPartners) {
                if (utils::arrayCompare(p.dna, emptyDNA)) continue;
                // The second bound allows for a partner genome shorter than this one. Such a
                // partner still counts in n, so its missing positions weigh as votes for 0.
                for (size_t j = 0; j < counts.size() && j < p.dna.size(); ++j)
                    if (p.dna[j] == 1) counts[j] += 1;
                ++n;
            }
        // With no usable partner genome the citizen keeps its own genome unchanged.
        if (n >= 1)
            for (size_t j = 0; j < own.size(); ++j) {
                // The citizen's own bit is one vote beside those of the partners. Two partners
                // with 1 against an own 0 give 2 / 3 = 0.67, so the bit becomes 1; one partner
                // with 1 against an own 0 gives exactly 0.5, and a random draw decides.
                float v = static_cast<float>(counts[j] + own[j]) / static_cast<float>(n + 1);
                if (v > 0.5f)
                    own[j] = 1;
                else if (v < 0.5f)
                    own[j] = 0;
                else
                    own[j] = Random::value() > 0.5f ? 1 : 0;
            }
    }
    if (Metabolism* m = metabolism.get(); m && genome) m->initialize(genome->dna);
    // restart() forgets the remembered partners, so it has to come after the vote above.
    if (behavior) behavior->restart();
    if (Metabolism* m = metabolism.get()) m->setEnabled(true);
    if (WalkerAI* w = walker.get()) {
        w->init(Ref<GajoCitizen>(this));
        w->initializeGoalPoints();
        w->getNextGoalPoint();
    }
    // Set last, because Update() would turn a VIVO citizen with energy still below 0 straight back
    // into a zombie, and the dispatch sequence runs steps only for a VIVO owner.
    iEstado = State::VIVO;
}

void GajoCitizen::remove() {
    std::vector<int> genome;
    // Works on a copy of the genome; without a DNA component the successor is created from an
    // empty one.
    if (DNA* d = blueprint.get()) genome = d->dna;
    CitizenFactory::createGajo(genome);
    iEstado = State::MORTO;
    StopAllSequences();

    const Vector3 here = position();
    int own = -1;
    auto& list = CitizenFactory::listaGajos;
    // The successor may have been appended above; its entry is visited like every other.
    for (size_t k = 0; k < list.size(); ++k) {
        GajoCitizen* g = list[k].get();
        if (!g) continue;
        // A walker heading for this spot is given its own position as target, so it no longer
        // makes for a citizen that is about to disappear.
        if (WalkerAI* w = g->walker.get(); w && w->target() == here) w->setTarget(g->position());
        if (g->behavior) {
            // This applies to every listed citizen that has a mind, this one included, and not
            // just to the current partner.
            if (InteractionHandler* h = g->handler()) h->stop();
            if (g->behavior->dispatcher)
                if (MemoryOfRelationships* mem = g->memory(); mem && mem->idInteractionPartner == id)
                    mem->idInteractionPartner = -1;
        }
        if (g == this) own = static_cast<int>(k);
    }

    if (behavior) {
        if (Dispatcher* d = behavior->dispatcher.get()) {
            d->setEnabled(false);
            // Clearing the owner makes the sequence's loop condition fail even if the component
            // outlives this call.
            d->die();
            Destroy(d);
        }
        behavior->die();
        // The mind is freed here at once. When remove() is reached from within a behaviour step,
        // nothing of BehaviorAI may be used afterwards, which is why dispatch() looks up owner and
        // behavior again after the step.
        behavior.reset();
    }
    if (WalkerAI* w = walker.get()) {
        w->die();
        Destroy(w);
        walker.reset();
    }
    // The slot is emptied rather than erased, so the other entries keep their index; loops over
    // the list have to skip empty handles, as the one above and hitTest do.
    if (own >= 0) list[static_cast<size_t>(own)].reset();
    Destroy(gameObject());
}

HP_ENUM_NAMED(GajoCitizen::GajoState, "GajoCitizen.GajoState")
    .value("INITIALIZE", State::INITIALIZE)
    .value("VIVO", State::VIVO)
    .value("MORTO", State::MORTO)
    .value("DECOMPOS", State::DECOMPOS)
    .value("ZOMBIE", State::ZOMBIE);

// behavior is registered through a getter that hands out the raw pointer, so ownership stays with
// the citizen; the value is null before init() and after remove().
HP_REFLECT(GajoCitizen)
    .base<Gajo>()
    .field("id", &GajoCitizen::id)
    .field("iEstado", &GajoCitizen::iEstado)
    .field("blueprint", &GajoCitizen::blueprint)
    .field("metabolism", &GajoCitizen::metabolism)
    .property("behavior", [](GajoCitizen& g) { return g.behavior.get(); })
    .field("orientation", &GajoCitizen::orientation)
    .field("proxemia", &GajoCitizen::proxemia)
    .field("bNumNeighbours", &GajoCitizen::bNumNeighbours)
    .field("hitDistance", &GajoCitizen::hitDistance)
    .field("reproductiveDistance", &GajoCitizen::reproductiveDistance)
    .field("bInteractingNeighbours", &GajoCitizen::bInteractingNeighbours)
    .field("joyfullness", &GajoCitizen::joyfullness)
    .field("priceBreathing", &GajoCitizen::priceBreathing)
    .field("priceJoy", &GajoCitizen::priceJoy)
    .field("priceCollision", &GajoCitizen::priceCollision)
    .field("priceRotation", &GajoCitizen::priceRotation)
    .field("priceSearchForFood", &GajoCitizen::priceSearchForFood)
    .field("priceMovement", &GajoCitizen::priceMovement)
    .field("priceAttack", &GajoCitizen::priceAttack)
    .field("priceOutOfBounds", &GajoCitizen::priceOutOfBounds)
    .field("pricePlay", &GajoCitizen::pricePlay)
    .field("priceMate", &GajoCitizen::priceMate)
    .field("priceReproduz", &GajoCitizen::priceReproduz)
    .field("priceMoveAway", &GajoCitizen::priceMoveAway)
    .field("priceWander", &GajoCitizen::priceWander)
    .field("priceAttemptToMate", &GajoCitizen::priceAttemptToMate)
    .field("priceFomeGajo", &GajoCitizen::priceFomeGajo)
    .field("priceFomeCarc", &GajoCitizen::priceFomeCarc)
    .field("priceComeGajo", &GajoCitizen::priceComeGajo)
    .field("priceRoda", &GajoCitizen::priceRoda)
    .field("whatAmIDoing", &GajoCitizen::whatAmIDoing)
    .field("indexLayer", &GajoCitizen::indexLayer)
    .field("deathRadius", &GajoCitizen::deathRadius)
    .field("emptyDNA", &GajoCitizen::emptyDNA)
    .op("myawake", &GajoCitizen::myawake)
    .op("getId", &GajoCitizen::getId)
    .op("stopInteraction", &GajoCitizen::stopInteraction)
    .op("turnToZombie", &GajoCitizen::turnToZombie)
    .op("die_e_renasce", &GajoCitizen::die_e_renasce)
    .op("remove", &GajoCitizen::remove);
