/*
 * Drives a worker through production, delivery and trade. init() prepares the walker, the animator
 * and the genome, then sets isReady, without which Update() does nothing. Update() tests
 * distances: arrival at a marker moves the state on and starts one timed sequence, and that
 * sequence sets the next state and walk target when its wait ends. BASE and ENTREGA are therefore
 * left by Update(), PRODUCAO and TRANSACIONA by the sequences. Exchanges with citizens are passed
 * on to workerexchange.
 */
#include "population/world/GajoWorker.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/scene/Resources.h"
#include "platform/time/Random.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"
#include "population/world/WorkerExchange.h"

using namespace hp;

namespace {
std::vector<int> noGenome;
}

// Returns the live genome bits, so edits through the reference change the component. Without a
// component the caller gets the shared vector, emptied on each such call, so nothing written there
// lasts.
std::vector<int>& GajoWorker::dna() {
    if (DNA* d = _dna.get()) return d->dna;
    noGenome.clear();
    return noGenome;
}

// Replaces the whole bit array, length included; without a genome component the bits are dropped.
void GajoWorker::setDna(const std::vector<int>& bits) {
    if (DNA* d = _dna.get()) d->dna = bits;
}

// Splits the kind into three bits: kind 5 (binary 101) gives bits[10] = 1, bits[11] = 0, bits[12]
// = 1. An array shorter than 13 is left alone, which also covers the empty one from dna().
void GajoWorker::writeResourceCode(std::vector<int>& bits, int kind) {
    if (kind < 0 || kind >= 7 || bits.size() < 13) return;  // h (7) writes nothing
    bits[10] = (kind >> 2) & 1;
    bits[11] = (kind >> 1) & 1;
    bits[12] = kind & 1;
}

// Must run before Start(): it creates the genome and zeroes it, so a resource code written earlier
// would be lost.
void GajoWorker::init() {
    initializeGajo();
    WalkerAI* w = walker.get();
    NavMeshAgent* agent = GetComponent<NavMeshAgent>();
    if (isWalkingAgent && agent && agent->isOnNavMesh() && w && basePositionTr) {
        w->setTarget(basePositionTr->position());
        if (Navigation* nav = w->navigation()) nav->startWalking();
    }
    animator = GetComponent<Animator>();
    auto controller = Resources::Load<RuntimeAnimatorController>("Hivewalk/Animators/Mercadeiro");
    if (!controller)
        log::Error("Please do not delete Mercadeiro controller from Resources/Characters folder!");
    if (Animator* a = animator.get()) {
        auto override = std::make_shared<AnimatorOverrideController>(controller);
        // The clip slot is chosen by number: class 1 replaces the clip of "state1". A two-state
        // worker also gets its transaction clip in "state9".
        override->set("state" + std::to_string(classe_animacao), animationProduction);
        if (type == Profession::ProfessionType::Two_States) override->set("state9", animationTransaction);
        if (controller) a->setRuntimeAnimatorController(override);
        a->Update(0.0f);
        state = estado::BASE;
        a->SetInteger("Animation_State", 1);
        a->SetInteger("Num_Mercadeiro", classe_animacao);
    }
    // Repeated outside the block so that a worker without an Animator also starts in BASE.
    state = estado::BASE;
    // The pose is taken here, wherever the worker stands at set-up, not at the base marker it may
    // still have to walk to.
    originalRotation = transform().rotation();
    originalPosition = transform().position();
    DNA& genome = gameObject().AddComponent<DNA>();
    _dna = &genome;
    // Clears the values but keeps the length, which writeResourceCode() checks.
    std::fill(genome.dna.begin(), genome.dna.end(), 0);
    // Set last, so Update() cannot act on a half-prepared worker.
    isReady = true;
}

void GajoWorker::Start() {
    writeResourceCode(dna(), static_cast<int>(typeOfResourceProduced));
    StartSequence(beginFountainOfResources());
}

// Adds 100 to each chemical, so the stock goes from 0 to 100. Nothing follows the wait and there
// is no loop: one start of the sequence means one fill.
Sequence GajoWorker::beginFountainOfResources() {
    for (float& c : _chemicals) c += 100.0f;
    co_await WaitSeconds(100.0f);
}

// Polls for arrival. The state is changed before the sequence starts, so the next call cannot
// start a second one for the same arrival.
void GajoWorker::Update() {
    if (!isReady) return;
    switch (state) {
        case estado::BASE:
            if (basePositionTr && Distance(basePositionTr->position(), transform().position()) < 5.0f) {
                state = estado::PRODUCAO;
                StartSequence(cycleProduction());
            }
            break;
        case estado::ENTREGA:
            if (!entregaPositionTr) break;
            // Set again on every call, so the walker follows a marker that moves, and the marker's
            // exact position replaces the random spot picked by cycleProduction().
            if (WalkerAI* w = walker.get()) w->setTarget(entregaPositionTr->position());
            if (Distance(entregaPositionTr->position(), transform().position()) < 3.0f) {
                state = estado::TRANSACIONA;
                StartSequence(cycleTransaction());
            }
            break;
        // Nothing to poll here: the running sequence changes the state when its wait is over.
        case estado::PRODUCAO:
        case estado::TRANSACIONA:
            break;
    }
}

// Picks a point at most `freedom` away from p. With freedom 2 and a drawn point (0.5, -0.5) the
// offset is (1, -1, 0). Zero freedom returns p and draws no random number.
Vector3 GajoWorker::randomAround(const Vector3& p, float freedom) const {
    if (freedom == 0.0f) return p;
    Vector2 d = Random::insideUnitCircle() * freedom;
    return p + Vector3(d.x, d.y, 0.0f);  // x and height, as the worker's cycle always did
}

// Plays the production clip, waits, then chooses the next state. Going back to BASE makes Update()
// start another production as long as the worker is within 5 m of its base, and this is how a
// one-state worker repeats.
Sequence GajoWorker::cycleProduction() {
    Animator* a = animator.get();
    if (a) {
        a->SetInteger("Animation_State", 1);
        a->SetInteger("Num_Mercadeiro", classe_animacao);
        a->Play(std::to_string(classe_animacao));
    }
    co_await WaitSeconds(timeCycleProduction);
    // Fetched again because the Animator may have gone during the wait, which would leave the
    // earlier pointer dangling.
    a = animator.get();
    // A two-state worker without a delivery place has nowhere to go: it stays a base worker.
    if (type == Profession::ProfessionType::Two_States && entregaPositionTr) {
        state = estado::ENTREGA;
        if (a) a->SetInteger("Animation_State", 2);
    } else {
        state = estado::BASE;
        if (a) a->SetInteger("Animation_State", 0);
    }
    if (isWalkingAgent && entregaPositionTr) {
        WalkerAI* w = walker.get();
        if (w) {
            w->setTarget(randomAround(entregaPositionTr->position(), freedomEntregaPosition));
            if (Navigation* nav = w->navigation()) nav->startWalking();
        }
    }
}

// Stands still for the trade, then returns to BASE and heads for the base marker. Production
// restarts only once Update() sees the worker within 5 m of it.
Sequence GajoWorker::cycleTransaction() {
    WalkerAI* w = walker.get();
    if (Navigation* nav = w ? w->navigation() : nullptr) nav->stopMoving();
    if (Animator* a = animator.get()) a->Play("Transaction");
    co_await WaitSeconds(timeCycleTransaction);
    state = estado::BASE;
    // The walker is looked up anew after the wait, for the same reason as the animator in
    // cycleProduction().
    w = walker.get();
    if (isWalkingAgent && w && basePositionTr) {
        w->setTarget(randomAround(basePositionTr->position(), freedomBasePosition));
        if (Navigation* nav = w->navigation()) nav->startWalking();
    }
}

void GajoWorker::startInteraction(Ref<GajoCitizen> gajo) {
    workerexchange::start(*this, gajo);
}

Sequence GajoWorker::interactionAnimation() {
    return workerexchange::play(*this);
}

void GajoWorker::endInteraction() {
    workerexchange::end(*this);
}

HP_ENUM_NAMED(GajoWorker::estado, "GajoWorker.estado")
    .value("BASE", GajoWorker::estado::BASE)
    .value("PRODUCAO", GajoWorker::estado::PRODUCAO)
    .value("ENTREGA", GajoWorker::estado::ENTREGA)
    .value("TRANSACIONA", GajoWorker::estado::TRANSACIONA);

HP_ENUM_NAMED(GajoWorker::TipoResources, "GajoWorker.TipoResources")
    .value("a", GajoWorker::TipoResources::a)
    .value("b", GajoWorker::TipoResources::b)
    .value("c", GajoWorker::TipoResources::c)
    .value("d", GajoWorker::TipoResources::d)
    .value("e", GajoWorker::TipoResources::e)
    .value("f", GajoWorker::TipoResources::f)
    .value("g", GajoWorker::TipoResources::g)
    .value("h", GajoWorker::TipoResources::h);

// The "dna" getter hands out a reference to the live bits, while "chemicals" builds a new Vector3,
// so changing that vector does not change the stock.
HP_REFLECT(GajoWorker)
    .base<Gajo>()
    .field("isReady", &GajoWorker::isReady)
    .field("state", &GajoWorker::state)
    .field("indexLayer1", &GajoWorker::indexLayer1)
    .field("type", &GajoWorker::type)
    .field("basePositionTr", &GajoWorker::basePositionTr)
    .field("freedomBasePosition", &GajoWorker::freedomBasePosition)
    .field("animationProduction", &GajoWorker::animationProduction)
    .field("entregaPositionTr", &GajoWorker::entregaPositionTr)
    .field("freedomEntregaPosition", &GajoWorker::freedomEntregaPosition)
    .field("animationTransaction", &GajoWorker::animationTransaction)
    .field("isWalkingAgent", &GajoWorker::isWalkingAgent)
    .field("classe_animacao", &GajoWorker::classe_animacao)
    .field("timeCycleProduction", &GajoWorker::timeCycleProduction)
    .field("timeCycleTransaction", &GajoWorker::timeCycleTransaction)
    .field("animator", &GajoWorker::animator)
    .field("idleAction", &GajoWorker::idleAction)
    .field("typeOfResourceProduced", &GajoWorker::typeOfResourceProduced)
    .field("_dna", &GajoWorker::_dna)
    .field("originalRotation", &GajoWorker::originalRotation)
    .field("originalPosition", &GajoWorker::originalPosition)
    .field("_client", &GajoWorker::_client)
    .property("dna", [](GajoWorker& w) -> std::vector<int>& { return w.dna(); })
    // The stock reads as a vector (x, y, z) = chemicals 0, 1, 2.
    .property("chemicals",
              [](GajoWorker& w) { return Vector3(w.chemicals()[0], w.chemicals()[1], w.chemicals()[2]); })
    .op("init", &GajoWorker::init)
    .op("startInteraction", &GajoWorker::startInteraction)
    .op("endInteraction", &GajoWorker::endInteraction);
