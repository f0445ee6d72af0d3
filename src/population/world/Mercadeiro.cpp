/*
 * Gives a merchant a genome that carries its resource code and a single stock of goods, and
 * forwards its exchange with a citizen to the workerexchange functions. Awake() has to run before
 * Start(): it adds and zeroes the genome into which Start() writes the code.
 */
#include "population/world/Mercadeiro.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/world/GajoWorker.h"
#include "population/world/WorkerExchange.h"

using namespace hp;

namespace {
std::vector<int> noGenome;
}

std::vector<int>& Mercadeiro::dna() {
    if (DNA* d = _dna.get()) return d->dna;
    // All merchants without a genome share this one vector, so it is emptied on each such call to
    // drop whatever an earlier caller wrote through the reference.
    noGenome.clear();
    return noGenome;
}

void Mercadeiro::Awake() {
    animator = GetComponent<Animator>();
    if (Animator* a = animator.get()) a->SetInteger("Num_Mercadeiro", idleAction);
    originalPosition = transform().position();
    originalRotation = transform().rotation();
    DNA& genome = gameObject().AddComponent<DNA>();
    _dna = &genome;
    // Overwrites the values but keeps the vector's length, so Start() writes its code over zeros.
    std::fill(genome.dna.begin(), genome.dna.end(), 0);
}

void Mercadeiro::Start() {
    GajoWorker::writeResourceCode(dna(), static_cast<int>(typeOfResourceProduced));
    StartSequence(beginFountainOfResources());
}

Sequence Mercadeiro::beginFountainOfResources() {
    // There is no loop: each of the three stocks goes from 0 to 100 once, then the sequence waits
    // 100 seconds and ends.
    for (float& c : _chemicals) c += 100.0f;
    co_await WaitSeconds(100.0f);
}

void Mercadeiro::startInteraction(Ref<GajoCitizen> gajo) {
    workerexchange::start(*this, gajo);
}

Sequence Mercadeiro::interactionAnimation() {
    return workerexchange::play(*this);
}

void Mercadeiro::endInteraction() {
    workerexchange::end(*this);
}

HP_ENUM_NAMED(Mercadeiro::Resources, "Mercadeiro.Resources")
    .value("a", Mercadeiro::Resources::a)
    .value("b", Mercadeiro::Resources::b)
    .value("c", Mercadeiro::Resources::c)
    .value("d", Mercadeiro::Resources::d)
    .value("e", Mercadeiro::Resources::e)
    .value("f", Mercadeiro::Resources::f)
    .value("g", Mercadeiro::Resources::g)
    .value("h", Mercadeiro::Resources::h);

HP_REFLECT(Mercadeiro)
    .field("idleAction", &Mercadeiro::idleAction)
    .field("typeOfResourceProduced", &Mercadeiro::typeOfResourceProduced)
    .field("animator", &Mercadeiro::animator)
    .field("_dna", &Mercadeiro::_dna)
    .field("originalRotation", &Mercadeiro::originalRotation)
    .field("originalPosition", &Mercadeiro::originalPosition)
    .field("_client", &Mercadeiro::_client)
    .property("dna", [](Mercadeiro& m) -> std::vector<int>& { return m.dna(); })
    .op("startInteraction", &Mercadeiro::startInteraction)
    .op("endInteraction", &Mercadeiro::endInteraction);
