/*
 * Runs one decision step of a citizen. processBehavior updates the metabolism, scans for the
 * nearest worker, prey and mate, turns the findings into boolean sensors, lets MarkovGajo pick an
 * action number, carries it out and hands the reward back to the chain. The stages pass their
 * results through member fields, so their order matters: the sensors read the scan's distances,
 * and the action uses the chosen targets. startDispatch starts the Dispatcher's sequence and
 * restart replaces it. Each step ends with a copy of the citizen's condition in snapshot, and
 * die() releases the parts.
 */
#include "population/agents/BehaviorAI.h"

#include <fmt/format.h>
#include <algorithm>

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/Actions.h"
#include "population/agents/DNA.h"
#include "population/agents/Dispatcher.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionAnimations.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/MarkovGajo.h"
#include "population/agents/Metabolism.h"
#include "population/agents/Psychology.h"
#include "population/agents/Rewards.h"
#include "population/world/CitizenFactory.h"
#include "population/world/CrowdIndex.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/WalkerAI.h"

using namespace hp;
using Anim = InteractionAnimations::MyState;
using Type = MemoryOfRelationships::TypeRelationship;

namespace {
// Gives the state as text for the error messages in performAction; a value outside the enumerators
// yields an empty string.
const char* stateName(GajoCitizen::GajoState s) {
    switch (s) {
        case GajoCitizen::GajoState::INITIALIZE:
            return "INITIALIZE";
        case GajoCitizen::GajoState::VIVO:
            return "VIVO";
        case GajoCitizen::GajoState::MORTO:
            return "MORTO";
        case GajoCitizen::GajoState::DECOMPOS:
            return "DECOMPOS";
        case GajoCitizen::GajoState::ZOMBIE:
            return "ZOMBIE";
    }
    return "";
}
const char* tf(bool b) {
    return b ? "True" : "False";
}
// A genome too short to hold bit i reads as 0, so the match tests below never index past the end.
int bitOf(const std::vector<int>& g, size_t i) {
    return i < g.size() ? g[i] : 0;
}
// Returns a reference, not a copy: it is valid as long as the citizen's DNA is. The static empty
// vector gives a citizen without a blueprint something lasting to refer to.
const std::vector<int>& genomeOf(const GajoCitizen& c) {
    static const std::vector<int> empty;
    DNA* d = c.blueprint.get();
    return d ? d->dna : empty;
}
}  // namespace

// Builds the parts, then the Dispatcher as a component of the owner's game object, which is why
// the Dispatcher is held by reference and the other parts by unique_ptr. Without a blueprint the
// personality keeps Psychology's initial value.
BehaviorAI::BehaviorAI(GajoCitizen& owner) : _owner(&owner) {
    actions = std::make_unique<Actions>(owner);
    _interacaoHandler = std::make_unique<InteractionHandler>(owner);
    myMarkov = std::make_unique<MarkovGajo>(*this);
    psy = std::make_unique<Psychology>();
    if (DNA* d = owner.blueprint.get()) psy->personality = d->getPersonality();
    rewards = std::make_unique<Rewards>(*this);

    Dispatcher& disp = owner.gameObject().AddComponent<Dispatcher>();
    dispatcher = &disp;
    disp.setOwner(&owner);

    // The state must be VIVO before any step runs, because scanning, sensing and acting all return
    // early otherwise. The sequence is started last, when all parts and the Dispatcher's owner are
    // in place.
    owner.iEstado = GajoCitizen::GajoState::VIVO;
    owner.gameObject().SetActive(true);
    startDispatch();
}

// Defined here because unique_ptr needs the complete types of the parts to delete them, and this
// is where their headers are included.
BehaviorAI::~BehaviorAI() = default;

GajoCitizen* BehaviorAI::owner() const {
    return _owner.get();
}

// Keeps the handle of the started sequence, which restart needs to stop it. Does nothing when the
// owner or the Dispatcher is gone.
void BehaviorAI::startDispatch() {
    GajoCitizen* o = owner();
    Dispatcher* d = dispatcher.get();
    if (!o || !d) return;
    dispatcherCoRoutine = o->StartSequence(d->init());
}

// Stops the running sequence before starting another, so that two do not drive the same citizen.
// The list of interaction partners is emptied, so past partners are forgotten; previousPartnerID
// and the repetition count are left as they are.
void BehaviorAI::restart() {
    GajoCitizen* o = owner();
    if (o) o->StopSequence(dispatcherCoRoutine);
    if (_interacaoHandler && _interacaoHandler->Memoria)
        _interacaoHandler->Memoria->listOfInteractionPartners.clear();
    startDispatch();
}

// One full step. The living part is skipped for other states, but the snapshot is still recorded
// for them, so observers also see a dead citizen's condition.
void BehaviorAI::processBehavior() {
    GajoCitizen* o = owner();
    if (!o) return;
    if (o->iEstado == GajoCitizen::GajoState::VIVO) {
        Metabolism* m = o->metabolism.get();
        if (m) m->performMetabolicFunctions();
        // Sum of the first three chemicals, or 0 when there is no metabolism or fewer than three
        // are stored.
        levelOfResources =
            m && m->chemicals.size() >= 3 ? m->chemicals[0] + m->chemicals[1] + m->chemicals[2] : 0.0f;
        scanNeighbourhood();
        // Must follow the scan, whose targets and distances it reads, and precede the chain's
        // choice, so that the sensors are fresh when the next state is picked.
        accessesSituation();
        actionPerformed = myMarkov->processMarkovChoice();
        performAction(actionPerformed);
        reward = rewards->calculatesAppraisal();
        rewards->determinesBonusReward(actionPerformed, reward);
        // Updated after the rewards are worked out, so during that calculation lastActionPerformed
        // still names the action of the step before.
        lastActionPerformed = actionPerformed;
        // Keeps the value passed to the chain below 1: a reward of 12 becomes 9 and is passed as
        // 0.9, while 9.5 is untouched and is passed as 0.95. Negative rewards are not limited
        // here.
        if (reward >= 10.0f) reward = 9.0f;
        myMarkov->updatesChain(reward / 10.0f);
        emotionalUpdate();
    }
    // Has to run before the gain is cleared below, because the Win or Lose part of the label is
    // read from ganhoTradingOrSocializing. The state is tested again afterwards since it may have
    // changed during the step.
    registaMemoria();
    if (o->iEstado == GajoCitizen::GajoState::VIVO)
        if (MemoryOfRelationships* mem = o->memory()) mem->ganhoTradingOrSocializing = 0.0f;
}

// One agreeing pair is enough: the seeker's bits 13, 14, 15 are compared with the other's bits 10,
// 11, 12. With 1,0,1 against 0,0,0 the middle pair agrees, so the other is prey. The relation has
// a direction; swapping the arguments can change the answer.
bool BehaviorAI::matchesAsPrey(const std::vector<int>& o, const std::vector<int>& g) {
    return bitOf(o, 13) == bitOf(g, 10) || bitOf(o, 14) == bitOf(g, 11) || bitOf(o, 15) == bitOf(g, 12);
}

// Compares the same three positions in both genomes and asks for at least two equal: 1,0,1 and
// 1,1,1 differ in one place and match, 1,0,1 and 0,1,1 differ in two and do not. Unlike the prey
// test it is symmetric.
bool BehaviorAI::matchesAsMate(const std::vector<int>& o, const std::vector<int>& g) {
    int same =
        (bitOf(o, 13) == bitOf(g, 13)) + (bitOf(o, 14) == bitOf(g, 14)) + (bitOf(o, 15) == bitOf(g, 15));
    return same >= 2;
}

// Refills the three targets, their distances and the neighbour counts from scratch, so nothing
// found in an earlier step survives. Workers come from the factory's list and citizens from the
// CrowdIndex.
void BehaviorAI::scanNeighbourhood() {
    GajoCitizen* o = owner();
    if (!o || o->iEstado != GajoCitizen::GajoState::VIVO) return;
    closestPrey.reset();
    closestMate.reset();
    closestProdutor.reset();
    // Stands for "nothing found". It also loses every later comparison with a real, smaller
    // distance, so a missing worker or prey is not taken for the nearer one.
    distanceToClosestPrey = distanceToClosestMate = distanceToClosestProdutor = 999999.0f;
    o->bNumNeighbours = 0;
    o->bInteractingNeighbours = 0;
    const Vector3 here = o->position();
    const std::vector<int>& mine = genomeOf(*o);
    const DietCode diet = DietCode::of(mine);

    // Workers are few: a straight scan in list order (ties keep the earlier entry).
    for (const Ref<GajoWorker>& ref : CitizenFactory::listaProdutores) {
        GajoWorker* w = ref.get();
        if (!w) continue;
        float d = Distance(here, w->transform().position());
        // The distance is tested before the genomes, which spares the comparison for workers that
        // could not win anyway. Written as a negation, the test also skips a distance that is not
        // a number.
        if (!(d < distanceToClosestProdutor)) continue;
        const std::vector<int>& theirs = w->dna();
        DietCode code = DietCode::of(theirs);
        // The compact diet codes are compared only when both are exact; otherwise the genome bits
        // themselves decide.
        bool prey = diet.exact && code.exact ? DietCode::prey(diet, code) : matchesAsPrey(mine, theirs);
        if (prey) {
            closestProdutor = w;
            distanceToClosestProdutor = d;
        }
    }
    // Citizens: the index answers what the scan over the list in list order would.
    CrowdIndex& index = CrowdIndex::forSensing();
    CrowdIndex::ScanResult found = index.scan(*o, diet, mine);
    // When the index finds no prey, closestPrey stays empty and its distance stays 999999; the
    // same holds for the mate below.
    if (found.prey) {
        closestPrey = found.prey;
        distanceToClosestPrey = found.preyDistance;
    }
    if (found.mate) {
        closestMate = found.mate;
        distanceToClosestMate = found.mateDistance;
    }
    o->bInteractingNeighbours = static_cast<std::uint8_t>(found.interacting);
    o->bNumNeighbours = static_cast<std::uint8_t>(found.neighbours);

    // Crowding around the chosen mate and prey: more than five "Gajos" agents within R of it replace
    // it with the last compatible citizen outside R (in the agents' creation order). The replacement
    // is looked for only when the crowd is large enough for it to matter.
    NavMeshAgent* agent = o->navAgent();
    // The radius of the crowding test is five times the agent's own, or 2.5 when the citizen has
    // no agent and 0.5 is assumed.
    float r = 5.0f * (agent ? agent->radius : 0.5f);
    int gajos = LayerMask::NameToLayer("Gajos");
    if (GajoCitizen* mate = closestMate.get()) {
        Vector3 at = mate->position();
        // Exactly five agents leave the choice alone; the sixth triggers the replacement. The flag
        // tells the index which compatibility to apply: true here for a mate, false below for
        // prey.
        if (index.countAgentsNear(at, r, gajos) > 5)
            closestMate = index.lastCitizenOutside(at, r, gajos, true, mine);
    }
    if (GajoCitizen* prey = closestPrey.get()) {
        Vector3 at = prey->position();
        if (index.countAgentsNear(at, r, gajos) > 5)
            closestPrey = index.lastCitizenOutside(at, r, gajos, false, mine);
    }
}

// Turns the scan into the sensors, all cleared first except bEmergency. Worker, prey and mate are
// handled in that order and share bConhecido and bDesconhecido, so the last one within reach
// decides them.
void BehaviorAI::accessesSituation() {
    GajoCitizen* o = owner();
    if (!o || o->iEstado != GajoCitizen::GajoState::VIVO) return;
    bFome = bHeat = bPertoProdutor = bProdutorExists = bPertoPrey = bPreyExists = bPertoMate = bMateExists =
        false;
    bConhecido = bDesconhecido = bInteract = bNInteract = false;

    if (Metabolism* m = o->metabolism.get()) {
        // Both thresholds are strict: a value equal to its threshold raises neither hunger nor
        // heat.
        bFome = m->energy < m->gajoFomeEnergyThereshold;
        bHeat = m->connectedness < m->connectednessLevelForSuccessThreshold;
    }
    InteractionHandler* h = _interacaoHandler.get();
    // Without an interaction handler the reach is 0, and as no distance is below 0, neither worker
    // nor prey counts as near.
    float near = h ? h->interactingDistance_max : 0.0f;
    MemoryOfRelationships* memory = h ? h->Memoria.get() : nullptr;

    if (Global::hasProdutores && closestProdutor) {
        bProdutorExists = true;
        // A worker within reach counts as known without a look into the memory.
        if (distanceToClosestProdutor < near) bPertoProdutor = bConhecido = bNInteract = true;
    }
    if (GajoCitizen* prey = closestPrey.get()) {
        if (distanceToClosestPrey < near) {
            bPertoPrey = bPreyExists = true;
            // Overrides what a nearby worker set: the prey is taken as a stranger unless the
            // memory knows its id, so exactly one of the two flags is true afterwards.
            bConhecido = false;
            bDesconhecido = true;
            if (memory && memory->isKnown(prey->id)) {
                bConhecido = true;
                bDesconhecido = false;
            }
        } else {
            bPreyExists = true;
            bPertoPrey = false;
        }
    }
    if (GajoCitizen* mate = closestMate.get()) {
        // A mate is measured against the citizen's reproductiveDistance, not the interaction
        // reach. Coming last, it wins: with a known prey and an unknown mate both near, bConhecido
        // ends false and bDesconhecido true.
        if (distanceToClosestMate < o->reproductiveDistance) {
            bPertoMate = bMateExists = true;
            bConhecido = false;
            bDesconhecido = true;
            if (memory && memory->isKnown(mate->id)) {
                bConhecido = true;
                bDesconhecido = false;
            }
        } else {
            bMateExists = true;
            bPertoMate = false;
        }
    }
    // The chain has not chosen for this step yet, so this is the state left by the previous one.
    // States 5, 6, 9 and 10 are the social and trade encounters. bInteract and bNInteract can both
    // be true, since a nearby worker has already set the latter.
    int s = myMarkov ? myMarkov->currentState : 0;
    if (s == 5 || s == 6 || s == 9 || s == 10)
        bInteract = true;
    else
        bNInteract = true;
}

// Ends an interaction whose partner has moved beyond interactingDistance_max; a partner at exactly
// that distance is kept. It does nothing once isInteracting is false, so cases 0, 1 and 2 of
// performAction call it before they clear that flag.
void BehaviorAI::farPartnerCheck() {
    GajoCitizen* o = owner();
    InteractionHandler* h = _interacaoHandler.get();
    if (!o || !h || !h->isInteracting) return;
    GajoCitizen* p = h->interactingPartner();
    if (p && Distance(o->position(), p->position()) > h->interactingDistance_max) h->stop();
}

// Shared end of the encounter cases. The caller sets interactionState first, so that anima() runs
// with the new state. The target distance becomes 0 because the partner counts as reached.
void BehaviorAI::interactionTail() {
    if (actions && actions->myanimations) actions->myanimations->anima();
    distanciaObjectivo = 0.0f;
    if (_interacaoHandler) _interacaoHandler->isInteracting = true;
}

// Clears the two counts kept for the current partner; the list of partners and the overall totals
// stay.
void BehaviorAI::resetMemoryCounters() {
    if (_interacaoHandler && _interacaoHandler->Memoria) {
        _interacaoHandler->Memoria->totalInteracoesComEsteGajo = 0;
        _interacaoHandler->Memoria->totalCooperativeActionComEsteGajo = 0;
    }
}

// Carries out an action number and leaves its result in valueRet. It needs a handler with a
// Memoria. The parameter is a copy, so when the repetition limit turns it into 3, actionPerformed
// still holds the chain's choice.
void BehaviorAI::performAction(int a) {
    GajoCitizen* o = owner();
    if (!o || !actions || !actions->myanimations || !_interacaoHandler) return;
    InteractionAnimations& anims = *actions->myanimations;
    InteractionHandler& h = *_interacaoHandler;
    MemoryOfRelationships& memory = *h.Memoria;
    // Rest is the default, so the cases that set no animation state of their own, such as 1, 2, 4
    // and 8, leave the citizen in it.
    anims.interactionState = Anim::REPOUSO;

    // Repetition limit: the third repeated step with the same partner wanders instead.
    auto repetition = [&](GajoCitizen* partner) {
        if (!partner) return;
        // Traced for one partner: the first step stores the id with count 0, the second makes it
        // 1, the third makes it 2 and changes the action to 3. The count is not reset by that, so
        // wandering goes on until a different partner comes up. Mates and prey share this one
        // counter.
        if (partner->id == previousPartnerID) {
            qtInteractionsWithThisPartner += 1;
            if (qtInteractionsWithThisPartner > 1) a = 3;
        } else {
            qtInteractionsWithThisPartner = 0;
            previousPartnerID = partner->id;
        }
    };
    // Counted are the mating attempt, the trade with a stranger and the attack; the encounters 5,
    // 6 and 9 may repeat without limit.
    if (a == 7)
        repetition(closestMate.get());
    else if (a == 10 || a == 11)
        repetition(closestPrey.get());

    if (o->iEstado != GajoCitizen::GajoState::VIVO) return;
    // Cleared for each step, so a case that finds no target or ignores its action's result reports
    // 0.
    valueRet = 0.0f;
    const std::string life = stateName(o->iEstado);
    GajoCitizen* mate = closestMate.get();
    GajoCitizen* prey = closestPrey.get();
    GajoWorker* worker = closestProdutor.get();
    WalkerAI* walker = o->walker.get();

    switch (a) {
        // Standing still also ends the encounter: the partner, the cooperation flag and the
        // interaction type are cleared, so nothing of it carries over into later labels. The
        // distance 100 is used wherever the citizen has no target.
        case 0:
            farPartnerCheck();
            anims.interactionState = Anim::REPOUSO;
            anims.anima();
            distanciaObjectivo = 100.0f;
            h.isInteracting = false;
            h._partner.reset();
            memory.isCooperativeInteractionC = false;
            memory.typeOfInteraction = Type::VOID;
            resetMemoryCounters();
            break;
        case 1:
            farPartnerCheck();
            if (mate)
                valueRet = actions->move(mate);
            else
                log::Error("Move MATE mas sem closestMate " + life +
                           "please increase the size of the population?");
            distanciaObjectivo = distanceToClosestMate;
            h.isInteracting = false;
            resetMemoryCounters();
            break;
        // Heads for the worker only when it is strictly nearer; at equal distances the prey is
        // chosen.
        case 2:
            farPartnerCheck();
            if (Global::hasProdutores && distanceToClosestProdutor < distanceToClosestPrey) {
                // The zero vector is the fallback for a worker that no longer exists; makeMovement
                // answers it by wandering.
                valueRet = actions->move(worker ? worker->transform().position() : Vector3(0.0f));
                distanciaObjectivo = distanceToClosestProdutor;
            } else {
                if (prey)
                    valueRet = actions->move(prey);
                else
                    log::Error("MovePrey mas sem closestMate " + life);
                distanciaObjectivo = distanceToClosestPrey;
            }
            h.isInteracting = false;
            resetMemoryCounters();
            break;
        // Does not act on the mate; it just publishes the distance to it and marks the citizen as
        // not interacting.
        case 4:
            distanciaObjectivo = distanceToClosestMate;
            h.isInteracting = false;
            if (!mate) {
                log::Error("~FOUND MATE mas sem closestMate " + life);
                farPartnerCheck();
            }
            break;
        case 5:
        // Known and unknown mate differ only in animation state and error text. The attempt is
        // made with false, so not for real, and its result is dropped; the memory therefore
        // receives the 0 set above.
        case 6:
            if (mate) {
                h._partner = mate;
                actions->attemptMate(mate, false);
                memory.setInteractionPartner(mate->id, valueRet, Type::SOCIAL);
                anims.interactionState = a == 5 ? Anim::CONHECIDO : Anim::DESCONHECIDO;
                interactionTail();
            } else {
                log::Error(std::string(a == 5 ? "CONHECIDO" : "DESCONHECIDO") + " mas sem closestMate " +
                           life);
                farPartnerCheck();
            }
            break;
        case 7:
            // The partner is entered in the memory first, still with value 0; the real attempt
            // then sets valueRet to 1 or 0. Without a mate the step changes nothing here.
            if (mate) {
                memory.setInteractionPartner(mate->id, valueRet, Type::SOCIAL);
                valueRet = actions->attemptMate(mate, true);
                anims.interactionState = Anim::ATTEMPTMATE;
                interactionTail();
            }
            break;
        // Start of a trade: publishes the distance to the nearer food source, with workers
        // considered only while the world has them.
        case 8:
            distanciaObjectivo = Global::hasProdutores
                                     ? std::min(distanceToClosestProdutor, distanceToClosestPrey)
                                     : distanceToClosestPrey;
            h.isInteracting = false;
            break;
        case 9:
        case 10:
            // negoceia runs with false, so nothing is settled and its value is dropped. Only the
            // known prey, action 9, is entered in the memory as a trade partner.
            if (prey) {
                h._partner = prey;
                actions->negoceia(prey, false);
                if (a == 9) memory.setInteractionPartner(prey->id, valueRet, Type::TRADE);
                anims.interactionState = a == 9 ? Anim::PREYCONHECIDA : Anim::PREYDESCONHECIDA;
                interactionTail();
            } else {
                log::Error(std::string(a == 9 ? "Conhecido Prey Prey mas sem closestPrey"
                                              : "DesConhecido Prey mas sem closestPrey") +
                           life);
                farPartnerCheck();
            }
            break;
        case 11:
            if (prey) {
                h._partner = prey;
                memory.setInteractionPartner(prey->id, valueRet, Type::TRADE);
            } else {
                // Provisional: if the next test finds a worker, the state becomes ATACAPRODUTOR
                // and interactionTail changes the distance from 100 to 0. Otherwise the citizen
                // stays at rest.
                anims.interactionState = Anim::REPOUSO;
                anims.anima();
                distanciaObjectivo = 100.0f;
            }
            // The worker is preferred only when strictly nearer. With no prey the prey distance
            // normally still is 999999, so a worker found by the scan wins.
            if (Global::hasProdutores && worker && distanceToClosestProdutor < distanceToClosestPrey) {
                anims.interactionState = Anim::ATACAPRODUTOR;
                valueRet = actions->ataca(worker);
                interactionTail();
            } else if (prey) {
                valueRet = actions->ataca(prey);
                anims.interactionState = Anim::ATACA;
                interactionTail();
            }
            break;
        default:  // 3 "S3-Wander", 12 "S12-Emergency" and any other value
            // The target is set before the distance test, which thus asks whether the citizen
            // already stands at its preferred position, within 0.01; if so it shows the rest
            // animation.
            if (walker) walker->setTarget(walker->preferedPosition);
            h.isInteracting = false;
            if (walker && Distance(o->position(), walker->target()) < 0.01f) {
                anims.interactionState = Anim::REPOUSO;
                anims.anima();
            }
            farPartnerCheck();
            // wander may choose a new goal, so the target is read again for the move after it. The
            // value of that move is dropped and wander's −0.01 stays in valueRet.
            valueRet = actions->wander();
            if (walker) actions->move(walker->target());
            distanciaObjectivo = 100.0f;
            h.isInteracting = false;
            resetMemoryCounters();
            break;
    }
}

// Derives the emotion from the reward components and the old mood, then lets the mood follow
// slowly. With _mot 1 and mood.x 0, emotion.x is 0.55 and mood.x becomes 0.0275. It must run after
// calculatesAppraisal to use this step's values.
void BehaviorAI::emotionalUpdate() {
    GajoCitizen* o = owner();
    if (!o || o->iEstado != GajoCitizen::GajoState::VIVO || !psy || !rewards) return;
    x = Mathf::Clamp01(0.55f * rewards->_mot + 0.45f * psy->mood.x);
    y = Mathf::Clamp01(0.55f * rewards->_urg + 0.45f * psy->mood.y);
    z = 0.0f;
    psy->emotion = Vector3(x, y, 0.0f);
    // The emotion's third component is always 0, so the mood's third component shrinks by 5% per
    // step: 1, 0.95, 0.9025.
    psy->mood = 0.95f * psy->mood + 0.05f * psy->emotion;
    time += 1;
}

namespace {
// Copies the part of the snapshot that registaMemoria and cleanMemoria share. A missing part is
// skipped, so its fields keep what an earlier copy wrote; this lets it run after die() has
// released psy.
void copyCondition(BehaviorAI::Snapshot& s, GajoCitizen& o, const BehaviorAI& b) {
    s.position = o.position();
    s.iEstado = o.iEstado;
    if (b.psy) {
        s.mood = b.psy->mood;
        s.emotion = b.psy->emotion;
        s.personality = b.psy->personality;
    }
    if (Metabolism* m = o.metabolism.get()) {
        s.energy = m->energy;
        s.connectedness = m->connectedness;
        // With fewer than three chemicals the earlier values remain in the snapshot.
        if (m->chemicals.size() >= 3)
            s.chemicals = Vector3(m->chemicals[0], m->chemicals[1], m->chemicals[2]);
    }
    if (DNA* d = o.blueprint.get()) {
        s.blueprint = d->dna;
        s.energyTolerance = static_cast<float>(d->getEnergyTolerance());
    }
    if (MemoryOfRelationships* mem = o.memory()) s.duracaoMediaInteracoes = mem->duracaoMediaInteracoes;
}
}  // namespace

// Records the condition, the interaction totals and a text label for the action. The label
// combines the action number with the outcome held in the memory, so it must be made before
// processBehavior clears the gain.
void BehaviorAI::registaMemoria() {
    GajoCitizen* o = owner();
    if (!o) return;
    copyCondition(snapshot, *o, *this);
    if (MemoryOfRelationships* mem = o->memory()) {
        snapshot.numeroInteracoes = mem->numeroInteracoes;
        snapshot.totalInteractionsN = mem->totalInteractionsN;
        snapshot.totalCooperativeInteractionsW = mem->totalCooperativeInteractionsW;
        snapshot.typeOfInteraction = mem->typeOfInteraction;
    }
    snapshot.actionPerformed = actionPerformed;
    // A citizen that is not VIVO gets the fixed label "Move", whatever its last action number was.
    if (o->iEstado != GajoCitizen::GajoState::VIVO) {
        snapshot.action = "Move";
        return;
    }
    MemoryOfRelationships* mem = o->memory();
    // Win or Lose is used only after cooperation. The gain must exceed 1: 1.2 gives
    // "Trade_Coop_Win" for action 11, exactly 1 gives "Trade_Coop_Lose", and without cooperation
    // the result is "Trade_NCoop" for any gain.
    bool coop = mem && mem->isCooperativeInteractionC;
    bool win = mem && mem->ganhoTradingOrSocializing > 1.0f;
    switch (actionPerformed) {
        case 0:
            snapshot.action = "Still";
            break;
        case 1:
        case 2:
        case 12:
            snapshot.action = "Move";
            break;
        case 3:
            snapshot.action = "Wander";
            break;
        case 4:
            snapshot.action = "Attempt_Social_Start";
            break;
        case 5:
            snapshot.action = "Attempt_Social_Conhecido";
            break;
        case 6:
            snapshot.action = "Attempt_Social_Desconhecido";
            break;
        case 7:
            snapshot.action = coop ? (win ? "Attempt_Social_Coop_Win" : "Attempt_Social_Coop_Lose")
                                   : "Attempt_Social_NCoop";
            break;
        case 8:
            snapshot.action = "Trade_Begin";
            break;
        case 9:
            snapshot.action = "Trade_Conhecido";
            break;
        case 10:
            snapshot.action = "Trade_Desconhecido";
            break;
        case 11:
            snapshot.action = coop ? (win ? "Trade_Coop_Win" : "Trade_Coop_Lose") : "Trade_NCoop";
            break;
        default:
            break;  // outside 0..12 the label stays
    }
}

// Writes a neutral snapshot: the condition is current, but the interaction totals are zero and the
// action is 1, whose label is "Move" in registaMemoria too. The memory object itself is not
// changed.
void BehaviorAI::cleanMemoria() {
    GajoCitizen* o = owner();
    if (!o) return;
    copyCondition(snapshot, *o, *this);
    snapshot.action = "Move";
    snapshot.numeroInteracoes = 0;
    snapshot.totalInteractionsN = 0;
    snapshot.totalCooperativeInteractionsW = 0;
    snapshot.typeOfInteraction = Type::VOID;
    snapshot.actionPerformed = 1;
}

// Tells each part to let go before it is released. Rewards and the chain were built with a
// reference to this object, so they go while it still exists.
void BehaviorAI::die() {
    closestPrey.reset();
    closestMate.reset();
    _interacaoHandler.reset();
    if (psy) psy->die();
    if (myMarkov) myMarkov->die();
    if (rewards) rewards->die();
    psy.reset();
    myMarkov.reset();
    rewards.reset();
    // The Dispatcher belongs to the game object, so it is switched off and only the reference is
    // dropped.
    if (Dispatcher* d = dispatcher.get()) {
        d->die();
        d->setEnabled(false);
    }
    dispatcher.reset();
    // The Actions object stays allocated but loses its owner and animation record, which makes
    // performAction return at its first check.
    if (actions) actions->die();
}

// Lists the sensors in one line of text; the two worker sensors, bPertoProdutor and
// bProdutorExists, are not part of it.
std::string BehaviorAI::showSensors() const {
    return std::string(" FOME-") + tf(bFome) + " HEAT-" + tf(bHeat) + " PERTO_PREY-" + tf(bPertoPrey) +
           " PREY_EXISTS-" + tf(bPreyExists) + " PERTO_MATE-" + tf(bPertoMate) + " MATE_EXISTS-" +
           tf(bMateExists) + " CONHECIDO-" + tf(bConhecido) + " DESCONHECIDO-" + tf(bDesconhecido) +
           " INTERACT-" + tf(bInteract) + " NINTERACT-" + tf(bNInteract) + " EMERGENCY-" + tf(bEmergency);
}

// Builds a multi-line report, keeps it in debugString and returns a copy. Parts already released
// by die() are shown as zeros or left out, so it can still be called afterwards.
std::string BehaviorAI::getDebugString() {
    Vector3 p = psy ? psy->personality : Vector3(0.0f);
    Vector3 m = psy ? psy->mood : Vector3(0.0f);
    Vector3 e = psy ? psy->emotion : Vector3(0.0f);
    std::string s;
    s += "\n";
    s += fmt::format("Time Step {}\n", currentTimeT);
    s += fmt::format(
        "Personality: {} {} {}\n-PERSONALITY------------------------------------------------------", p.x, p.y,
        p.z);
    s += fmt::format("\nMood: {} {} {}\n", m.x, m.y, m.z);
    s += fmt::format("Emotion: {} {} {}", e.x, e.y, e.z);
    s += "\n";
    s += "\n-HISTORICAL---------------------------------------------------------\n";
    s += "Interactions w/:";
    // Each triple is the partner's id, the number of interactions and how many of them were
    // cooperative.
    if (_interacaoHandler && _interacaoHandler->Memoria)
        for (const IndividualRelatioship& r : _interacaoHandler->Memoria->listOfInteractionPartners)
            s += fmt::format("({},{},{}) ", r.id, r.qtInteractions, r.qtCooperations);
    s += "\n";
    s += "\n-LAST------------------------------------------------------------------\n";
    s += fmt::format("Last action Performed: {}\n", lastActionPerformed);
    s += fmt::format("RTot: {}\n", rewards ? rewards->rTotal : 0.0f);
    s += fmt::format("Mot: {}\n", rewards ? rewards->_mot : 0.0f);
    s += fmt::format("Urg: {}\n", rewards ? rewards->_urg : 0.0f);
    s += fmt::format("Dom: {}\n", rewards ? rewards->_dom : 0.0f);
    s += fmt::format("sucessoAccaoAnterior: {}", sucessoAccaoAnterior);
    s += fmt::format("Last actions: {}\n", lastActionPerformed);
    s += std::string("Fome: ") + tf(bFome) + "; Heat: " + tf(bHeat) + "; bPertoPrey: " + tf(bPertoPrey) +
         "; bPertoMate: " + tf(bPertoMate) + "\n";
    debugString = s;
    return debugString;
}

// The quoted names are separate from the members: renaming a member leaves the registered name
// alone, while changing the string changes the name it is found by.
HP_REFLECT_NAMED(BehaviorAI::Snapshot, "BehaviorAI.Snapshot")
    .field("position", &BehaviorAI::Snapshot::position)
    .field("iEstado", &BehaviorAI::Snapshot::iEstado)
    .field("mood", &BehaviorAI::Snapshot::mood)
    .field("duracaoMediaInteracoes", &BehaviorAI::Snapshot::duracaoMediaInteracoes)
    .field("action", &BehaviorAI::Snapshot::action)
    .field("emotion", &BehaviorAI::Snapshot::emotion)
    .field("personality", &BehaviorAI::Snapshot::personality)
    .field("energy", &BehaviorAI::Snapshot::energy)
    .field("connectedness", &BehaviorAI::Snapshot::connectedness)
    .field("chemicals", &BehaviorAI::Snapshot::chemicals)
    .field("blueprint", &BehaviorAI::Snapshot::blueprint)
    .field("numeroInteracoes", &BehaviorAI::Snapshot::numeroInteracoes)
    .field("totalCooperativeInteractionsW", &BehaviorAI::Snapshot::totalCooperativeInteractionsW)
    .field("totalInteractionsN", &BehaviorAI::Snapshot::totalInteractionsN)
    .field("typeOfInteraction", &BehaviorAI::Snapshot::typeOfInteraction)
    .field("energyTolerance", &BehaviorAI::Snapshot::energyTolerance)
    .field("actionPerformed", &BehaviorAI::Snapshot::actionPerformed)
    .field("sucessoInteracao", &BehaviorAI::Snapshot::sucessoInteracao);
// Parts held by unique_ptr are exposed through lambdas that return the raw pointer, so ownership
// stays here and the pointer is null once die() has released the part. "_interacaoHandler" and
// "Interacao" are two names for the same handler.
HP_REFLECT(BehaviorAI)
    .field("_owner", &BehaviorAI::_owner)
    .property("owner", [](BehaviorAI& b) { return b._owner; })
    .field("currentTimeT", &BehaviorAI::currentTimeT)
    .field("lastActionPerformed", &BehaviorAI::lastActionPerformed)
    .property("psy", [](BehaviorAI& b) { return b.psy.get(); })
    .property("myMarkov", [](BehaviorAI& b) { return b.myMarkov.get(); })
    .property("rewards", [](BehaviorAI& b) { return b.rewards.get(); })
    .property("actions", [](BehaviorAI& b) { return b.actions.get(); })
    .field("dispatcherSpeed", &BehaviorAI::dispatcherSpeed)
    .field("dispatcher", &BehaviorAI::dispatcher)
    .property("_interacaoHandler", [](BehaviorAI& b) { return b._interacaoHandler.get(); })
    .property("Interacao", [](BehaviorAI& b) { return b._interacaoHandler.get(); })
    .field("debugString", &BehaviorAI::debugString)
    .field("bFome", &BehaviorAI::bFome)
    .field("bHeat", &BehaviorAI::bHeat)
    .field("bPertoProdutor", &BehaviorAI::bPertoProdutor)
    .field("bProdutorExists", &BehaviorAI::bProdutorExists)
    .field("bPertoPrey", &BehaviorAI::bPertoPrey)
    .field("bPreyExists", &BehaviorAI::bPreyExists)
    .field("bPertoMate", &BehaviorAI::bPertoMate)
    .field("bMateExists", &BehaviorAI::bMateExists)
    .field("bConhecido", &BehaviorAI::bConhecido)
    .field("bDesconhecido", &BehaviorAI::bDesconhecido)
    .field("bInteract", &BehaviorAI::bInteract)
    .field("bNInteract", &BehaviorAI::bNInteract)
    .field("bEmergency", &BehaviorAI::bEmergency)
    .field("closestPrey", &BehaviorAI::closestPrey)
    .field("closestMate", &BehaviorAI::closestMate)
    .field("closestProdutor", &BehaviorAI::closestProdutor)
    .field("distanceToClosestPrey", &BehaviorAI::distanceToClosestPrey)
    .field("distanceToClosestMate", &BehaviorAI::distanceToClosestMate)
    .field("distanceToClosestProdutor", &BehaviorAI::distanceToClosestProdutor)
    .field("distanciaObjectivo", &BehaviorAI::distanciaObjectivo)
    .field("levelOfResources", &BehaviorAI::levelOfResources)
    .field("sucessoAccaoAnterior", &BehaviorAI::sucessoAccaoAnterior)
    .field("exuberance", &BehaviorAI::exuberance)
    .field("relaxation", &BehaviorAI::relaxation)
    .field("snapshot", &BehaviorAI::snapshot)
    .field("reward", &BehaviorAI::reward)
    .field("actionPerformed", &BehaviorAI::actionPerformed)
    .field("valueRet", &BehaviorAI::valueRet)
    .field("previousPartnerID", &BehaviorAI::previousPartnerID)
    .field("qtInteractionsWithThisPartner", &BehaviorAI::qtInteractionsWithThisPartner)
    .field("v3Aux", &BehaviorAI::v3Aux)
    .field("x", &BehaviorAI::x)
    .field("y", &BehaviorAI::y)
    .field("z", &BehaviorAI::z)
    .field("time", &BehaviorAI::time)
    .op("restart", &BehaviorAI::restart)
    .op("processBehavior", &BehaviorAI::processBehavior)
    .op("scanNeighbourhood", &BehaviorAI::scanNeighbourhood)
    .op("accessesSituation", &BehaviorAI::accessesSituation)
    .op("performAction", &BehaviorAI::performAction)
    .op("emotionalUpdate", &BehaviorAI::emotionalUpdate)
    .op("registaMemoria", &BehaviorAI::registaMemoria)
    .op("cleanMemoria", &BehaviorAI::cleanMemoria)
    .op("setDistanciaObjectivo", &BehaviorAI::setDistanciaObjectivo)
    .op("getDistanciaObjectivo", &BehaviorAI::getDistanciaObjectivo)
    .op("showSensors", &BehaviorAI::showSensors)
    .op("getDebugString", &BehaviorAI::getDebugString);
