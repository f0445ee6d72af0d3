/*
 * Carries out what a citizen does: walking, wandering, attacking and trading, eating from a
 * worker, and mating. An action takes the citizen from _owner, labels it, and writes its effects
 * into the walker, metabolism, behavior, memory and handler, skipping those that are absent.
 * Movement meets in makeMovement, which turns to wander when it has no destination. An attack on a
 * citizen is decided by the gain negoceia reports, and a successful mating runs reproduz. Once die
 * has dropped _owner, these actions return early.
 */
#include "population/agents/Actions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionAnimations.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/Metabolism.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"

using namespace hp;
using Label = Actions::TypeOfActionBeingPerformed;
using Anim = InteractionAnimations::MyState;

namespace {
bool alive(const GajoCitizen& g) {
    return g.iEstado == GajoCitizen::GajoState::VIVO;
}
// Without a metabolism the action is simply free of charge.
void spend(GajoCitizen& g, float amount) {
    if (Metabolism* m = g.metabolism.get()) m->energy -= amount;
}
// Overwrites the wait instead of adding to it, so the last call within an action decides.
void setWait(GajoCitizen& g, float seconds) {
    if (g.behavior) g.behavior->dispatcherSpeed = seconds;
}
void animatorOn(GajoCitizen& g) {
    if (Animator* a = g.animator()) a->setEnabled(true);
}
// Goes through the citizen's own behavior, not this object's myanimations, so the same helper
// serves the partner as well as the owner. It yields nullptr once that citizen's Actions has died.
InteractionAnimations* animationsOf(GajoCitizen& g) {
    return (g.behavior && g.behavior->actions) ? g.behavior->actions->myanimations.get() : nullptr;
}
void setAnim(GajoCitizen& g, Anim s) {
    if (InteractionAnimations* a = animationsOf(g)) a->interactionState = s;
}
void playAnim(GajoCitizen& g) {
    if (InteractionAnimations* a = animationsOf(g)) a->anima();
}
void setCooperative(GajoCitizen& g, bool c) {
    if (MemoryOfRelationships* m = g.memory()) m->isCooperativeInteractionC = c;
}
// The fallback of 0 gives an interaction its full, unshortened length.
float relaxationOf(GajoCitizen& g) {
    return g.behavior ? g.behavior->relaxation : 0.0f;
}
// Stock of chemical i, or −1 (not held) when the body has no such entry.
float& stock(GajoCitizen& g, size_t i) {
    static float none = -1.0f;
    Metabolism* m = g.metabolism.get();
    if (!m || i >= m->chemicals.size()) {
        none = -1.0f;
        return none;
    }
    return m->chemicals[i];
}
// The fallback of 0 has no effect in negoceia: a body without metabolism also has no stock, so its
// goods are skipped before the threshold counts.
float hungerThreshold(GajoCitizen& g) {
    Metabolism* m = g.metabolism.get();
    return m ? m->gajoFomeEnergyThereshold : 0.0f;
}
}  // namespace

Actions::Actions(GajoCitizen& owner)
    : _owner(&owner), myanimations(std::make_unique<InteractionAnimations>(owner)) {}

// Defined here, where InteractionAnimations is a complete type, as the unique_ptr needs in order
// to delete it.
Actions::~Actions() = default;

// mirror also publishes the label in Global, but only for the tracked citizen. Outcome labels pass
// false, so Global still shows ATACA after an attack has become ATACA_COOPERA on the citizen
// itself.
void Actions::label(GajoCitizen& who, TypeOfActionBeingPerformed a, bool mirror) {
    who.whatAmIDoing = a;
    if (mirror && who.id == Global::whoIsBeingTracked) Global::whatAmIDoing = a;
}

float Actions::move(const Vector3& posicaoObjecto) {
    return makeMovement(posicaoObjecto);
}

// Heads for where the citizen stands now; the target is not updated if it walks on. A null citizen
// costs nothing and changes no label.
float Actions::move(GajoCitizen* posicaoObjecto) {
    if (!posicaoObjecto) return 0.0f;
    return makeMovement(posicaoObjecto->position());
}

float Actions::makeMovement(const Vector3& posicaoObjecto) {
    GajoCitizen* owner = _owner.get();
    if (!owner) return 0.0f;
    label(*owner, Label::MOVE, true);
    // The zero vector means "no destination", so the world origin itself cannot be ordered as a
    // target.
    if (posicaoObjecto != Vector3(0.0f)) {
        if (owner->walker) owner->walker->setTarget(posicaoObjecto);
        spend(*owner, owner->priceMovement);
        if (Navigation* n = owner->navigation()) n->startWalking();
        setWait(*owner, 1.0f);
    } else {
        // The -0.01 from wander is dropped here: callers of makeMovement get 0 on both paths.
        wander();
    }
    return 0.0f;
}

float Actions::wander() {
    GajoCitizen* owner = _owner.get();
    if (!owner) return -0.01f;
    label(*owner, Label::WANDER, true);
    WalkerAI* w = owner->walker.get();
    Navigation* n = owner->navigation();
    if (w) {
        float raio = n ? n->RAIO : 0.5f;
        // Picks the next goal shortly before arrival. With the fallback radius of 0.5 that is
        // within 7.5 units.
        if (Distance(owner->position(), w->preferedPosition) < 15.0f * raio) w->getNextGoalPoint();
        // Read only after getNextGoalPoint, which may have replaced the goal.
        Vector3 preferred = w->preferedPosition;
        w->setTarget(preferred);
        // A zero preferred position would send makeMovement back here: no further movement order then.
        if (preferred != Vector3(0.0f)) makeMovement(preferred);
    }
    if (n) n->startWalking();
    spend(*owner, owner->priceMovement);
    // Must follow makeMovement, which sets the wait to 1; the other way round, a wandering citizen
    // would decide again after 1 second instead of 5.
    setWait(*owner, 5.0f);
    return -0.01f;
}

// Returns the trade's score, from 0 up to just under 1, and 0 when there was no fight. The attack
// price is charged in every case, even for a null or dead prey.
float Actions::ataca(GajoCitizen* prey) {
    GajoCitizen* owner = _owner.get();
    if (!owner) return 0.0f;
    label(*owner, Label::ATACA, true);
    if (prey && owner->walker) owner->walker->setTarget(prey->position());
    float result = 0.0f;
    if (prey && alive(*prey) && alive(*owner)) {
        if (prey->animator()) {
            if (InteractionHandler* h = owner->handler()) h->isInteracting = true;
            if (InteractionHandler* h = prey->handler()) h->isInteracting = true;
            label(*prey, Label::ATACA_COOPERA, false);
            // Trades for real, so the goods have already changed hands when the result picks the
            // winner's or loser's animations.
            result = negoceia(prey, true);
            bool cooperative;
            if (result > 0.0f) {
                setAnim(*owner, Anim::ATACK_YESinitiative_WIN);
                setAnim(*prey, Anim::ATACK_NOinitiative_WIN);
                label(*owner, Label::ATACA_COOPERA, false);
                animatorOn(*owner);
                // A winner stops where it stands. After a loss the target set above remains, and
                // the owner keeps heading for the prey's position.
                if (owner->walker) owner->walker->setTarget(owner->position());
                cooperative = true;
            } else {
                result = 0.0f;
                setAnim(*owner, Anim::ATACK_YESinitiative_LOSE);
                setAnim(*prey, Anim::ATACK_NOinitiative_LOSE);
                label(*owner, Label::ATACA_NAOCOOPERA, false);
                cooperative = false;
            }
            setCooperative(*owner, cooperative);
            setCooperative(*prey, cooperative);
            // Relaxation shortens the encounter: 0 gives 10, 1 gives 7.5 and 2 gives 5.
            owner->startInteraction(prey, 10.0f - 2.5f * relaxationOf(*owner));
        }
        playAnim(*owner);
        playAnim(*prey);
    }
    spend(*owner, owner->priceAttack);
    return result;
}

// Matches goods the owner can spare with goods the prey can spare. With isTradingForReal false no
// stock moves, yet both memories still receive the computed gain, so even a trial run leaves a
// trace.
float Actions::negoceia(GajoCitizen* prey, bool isTradingForReal) {
    GajoCitizen* owner = _owner.get();
    if (!owner || !prey) return 0.0f;
    float t1 = hungerThreshold(*owner);
    float t2 = hungerThreshold(*prey);
    PotencialNegocio records[3];

    size_t b = 0;
    for (size_t i = 0; i < 3; ++i) {
        float mine = stock(*owner, i), theirs = stock(*prey, i);
        if (mine == -1.0f || theirs == -1.0f) continue;
        // The owner keeps a quarter of its hunger threshold and offers the rest: with a threshold
        // of 200 and a stock of 80, it offers 30. The prey must hold less than 1000 of that good
        // to be offered it.
        if (mine > 0.25f * t1 && theirs < 1000.0f) {
            records[b] = {static_cast<float>(i), mine - 0.25f * t1, -1.0f, 0.0f};
            // Advances only on a match, so offers are packed at the front: goods 0 and 2 land in
            // records 0 and 1. The settling loop relies on this, as it stops at the first
            // incomplete record.
            ++b;
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        float mine = stock(*owner, i), theirs = stock(*prey, i);
        if (mine == -1.0f || theirs == -1.0f) continue;
        if (theirs > 0.25f * t2 && mine < 1000.0f)
            for (PotencialNegocio& r : records)
                if (r.index_J == -1.0f) {
                    r.index_J = static_cast<float>(i);
                    r.quantidade_J = theirs - 0.25f * t2;
                }
    }

    float sum = 0.0f;
    for (const PotencialNegocio& r : records) {
        if (r.index_I == -1.0f || r.index_J == -1.0f) break;
        // The smaller offer sets the amount, in whole units: 37.8 against 52.1 trades 37.
        float amount = std::trunc(r.quantidade_I <= r.quantidade_J ? r.quantidade_I : r.quantidade_J);
        if (isTradingForReal) {
            size_t give = static_cast<size_t>(r.index_I), take = static_cast<size_t>(r.index_J);
            // What one side gives the other receives in the same amount, so a trade creates and
            // destroys nothing.
            stock(*owner, take) += amount;
            stock(*owner, give) -= amount;
            stock(*prey, give) += amount;
            stock(*prey, take) -= amount;
        }
        sum += amount;
    }
    if (MemoryOfRelationships* m = owner->memory()) m->ganhoTradingOrSocializing = sum;
    if (MemoryOfRelationships* m = prey->memory()) m->ganhoTradingOrSocializing = sum;
    // Squeezes the gain into a score below 1: 2 units give 0.5, 4 give 0.75. The sum is a whole
    // number, so the score cannot go negative; a sum of 1 scores 0, which ataca counts as a loss.
    return sum > 0.0f ? 1.0f - 1.0f / sum : 0.0f;
}

float Actions::ataca(GajoWorker* produtor) {
    GajoCitizen* owner = _owner.get();
    if (!owner) return 0.0f;
    label(*owner, Label::COME_PRODUTOR, true);
    return produtor ? comeProdutor(produtor) : 0.0f;
}

float Actions::comeProdutor(GajoWorker* produtor) {
    GajoCitizen* owner = _owner.get();
    if (!owner || !produtor) return 0.0f;
    playAnim(*owner);
    produtor->startInteraction(Ref<GajoCitizen>(owner));
    owner->startInteraction(produtor, 0.05f);

    // The citizen's chemicals 0, 1, 2 come from the worker's 1, 2, 0.
    static const size_t source[3] = {1, 2, 0};
    // A reference into the worker, so what is taken below really leaves its stock.
    std::array<float, 3>& goods = produtor->chemicals();
    float total = 0.0f, base = 0.0f, portion = 0.0f;
    for (size_t i = 0; i < 3; ++i) {
        float& mine = stock(*owner, i);
        // A chemical the citizen does not hold is passed over, and the worker keeps its share.
        if (mine == -1.0f) continue;
        float& s = goods[source[i]];
        // Copied first because mine refers to the live stock; base must count what was held before
        // the meal.
        float before = mine;
        if (s > 10.0f) {
            portion = s - 10.0f;
            s -= 10.0f;
        } else {
            portion = s;
            s = 0.0f;
        }
        mine += portion;
        total += portion;
        base += before;
    }
    setWait(*owner, 12.0f);
    animatorOn(*owner);
    // An empty stock would mean dividing by zero, so 0.01 takes its place.
    if (MemoryOfRelationships* m = owner->memory())
        m->ganhoTradingOrSocializing = portion / (base <= 0.0f ? 0.01f : base);
    return total;
}

// Returns 1 when the mate accepts and 0 otherwise. With isSocializingForReal false the labels,
// animations and interaction still happen; only reproduz and the connectedness boost are left out.
float Actions::attemptMate(GajoCitizen* closestMate, bool isSocializingForReal) {
    GajoCitizen* owner = _owner.get();
    if (!owner) return 0.0f;
    label(*owner, Label::ATTEMPT_MATE, false);
    float result = 0.0f;
    if (!closestMate) return result;
    if (alive(*closestMate) && alive(*owner)) {
        GajoCitizen& mate = *closestMate;
        label(mate, Label::ATTEMPT_MATE, false);
        Metabolism* mm = mate.metabolism.get();
        // Only the mate's state decides: with a threshold of 30 it accepts at 59 and refuses at
        // 60. A mate without metabolism refuses.
        bool accepted = mm && mm->connectedness < 2.0f * mm->connectednessLevelForSuccessThreshold;
        if (accepted) {
            setAnim(*owner, Anim::MATE_YESinitiative_WIN);
            if (mate.animator()) setAnim(mate, Anim::MATE_NOinitiative_WIN);
            label(*owner, Label::ATTEMPT_MATE_COOPERA, false);
            label(mate, Label::ATTEMPT_MATE_COOPERA, false);
            setCooperative(*owner, true);
            setCooperative(mate, true);
            owner->startInteraction(&mate, 5.0f - 2.5f * relaxationOf(*owner));
            if (InteractionHandler* h = owner->handler()) h->isInteracting = true;
            if (InteractionHandler* h = mate.handler()) h->isInteracting = true;
            setWait(*owner, 2.5f);
            if (isSocializingForReal) {
                // Relabels the owner REPRODUZ, charges 5 energy and replaces the wait of 2.5 just
                // set with 2.
                reproduz();
                for (GajoCitizen* c : {owner, &mate})
                    if (Metabolism* m = c->metabolism.get())
                        m->connectedness += m->boostConnectednessWithEncounters;
            }
            result = 1.0f;
        } else {
            setAnim(*owner, Anim::MATE_YESinitiative_LOSE);
            if (mate.animator()) setAnim(mate, Anim::MATE_NOinitiative_LOSE);
            label(*owner, Label::ATTEMPT_MATE_NAOCOOPERA, false);
            label(mate, Label::ATTEMPT_MATE_NAOCOOPERA, false);
            setCooperative(*owner, false);
            setCooperative(mate, false);
            if (InteractionHandler* h = owner->handler()) h->isInteracting = false;
            if (InteractionHandler* h = mate.handler()) h->isInteracting = false;
            result = 0.0f;
        }
        // Accepted or refused, the owner stops where it is.
        if (owner->walker) owner->walker->setTarget(owner->position());
        animatorOn(*owner);
    }
    // Called on the mate's behavior, not the owner's, after the cooperative flags are set, and
    // also when one of the two is dead.
    if (closestMate->behavior) closestMate->behavior->registaMemoria();
    return result;
}

float Actions::reproduz() {
    GajoCitizen* owner = _owner.get();
    if (!owner) return 0.0f;
    label(*owner, Label::REPRODUZ, true);
    spend(*owner, 5.0f);
    setWait(*owner, 2.0f);
    animatorOn(*owner);
    return 0.0f;
}

// Works on the citizen passed in, not on _owner, and leaves label and wait alone.
float Actions::moveToMate(GajoCitizen& owner, GameObject& objecto) {
    if (owner.walker) owner.walker->setTarget(objecto.transform().position());
    spend(owner, owner.priceMovement);
    return 0.01f;
}

// Resetting both makes later actions return at their null checks and lets the animation helpers
// find nothing to play.
void Actions::die() {
    _owner.reset();
    myanimations.reset();
}

HP_ENUM_NAMED(Actions::TypeOfActionBeingPerformed, "Actions.TypeOfActionBeingPerformed")
    .value("NEPIA", Label::NEPIA)
    .value("MOVE", Label::MOVE)
    .value("WANDER", Label::WANDER)
    .value("ATACA", Label::ATACA)
    .value("ATACA_COOPERA", Label::ATACA_COOPERA)
    .value("ATACA_COOPERA_WIN", Label::ATACA_COOPERA_WIN)
    .value("ATACA_COOPERA_LOSE", Label::ATACA_COOPERA_LOSE)
    .value("ATACA_NAOCOOPERA", Label::ATACA_NAOCOOPERA)
    .value("ATTEMPT_MATE", Label::ATTEMPT_MATE)
    .value("ATTEMPT_MATE_COOPERA", Label::ATTEMPT_MATE_COOPERA)
    .value("ATTEMPT_MATE_NAOCOOPERA", Label::ATTEMPT_MATE_NAOCOOPERA)
    .value("REPRODUZ", Label::REPRODUZ)
    .value("COME_GAJO", Label::COME_GAJO)
    .value("COME_PRODUTOR", Label::COME_PRODUTOR);
HP_REFLECT_NAMED(Actions::PotencialNegocio, "Actions.PotencialNegocio")
    .field("index_I", &Actions::PotencialNegocio::index_I)
    .field("quantidade_I", &Actions::PotencialNegocio::quantidade_I)
    .field("index_J", &Actions::PotencialNegocio::index_J)
    .field("quantidade_J", &Actions::PotencialNegocio::quantidade_J);
// myanimations goes out as a raw pointer without a setter, so ownership stays with the unique_ptr.
// Of the actions, only the two that take no arguments are offered to scripts.
HP_REFLECT(Actions)
    .field("_owner", &Actions::_owner)
    .property("myanimations", [](Actions& a) { return a.myanimations.get(); })
    .op("wander", &Actions::wander)
    .op("reproduz", &Actions::reproduz);
