/*
 * Scores a citizen's last action as a weighted sum of two terms plus a one-time bonus.
 * calculatesAppraisal() drives it: mot() and urg() each pick a formula by the interaction type
 * held in the handler's memory and clamp the result to 0..1. determinesBonusReward() leaves the
 * bonus in the owning BehaviorAI, where the next appraisal adds and clears it. Nearly all input is
 * read through _parent, so after die() the terms are 0.
 */
#include "population/agents/Rewards.h"

#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "population/agents/Actions.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/Metabolism.h"

using namespace hp;
using Type = MemoryOfRelationships::TypeRelationship;

Rewards::Rewards(BehaviorAI& parent) : _parent(&parent), _interaction(parent._interacaoHandler.get()) {}

float Rewards::calculatesAppraisal() {
    _mot = mot();
    _urg = urg();
    // With both weights at 0.25, motivation 0.8, urgency 0.4 and no bonus give 0.2 + 0.1 = 0.3.
    // The sum itself is not clamped, so a bonus can take it outside 0..1.
    rTotal = _mot * mWeight + _urg * uWeight + (_parent ? _parent->sucessoAccaoAnterior : 0.0f);
    if (_parent) _parent->sucessoAccaoAnterior = 0.0f;
    return rTotal;
}

float Rewards::mot() {
    if (!_parent) return 0.0f;
    InteractionHandler* h = _parent->Interacao();
    GajoCitizen* owner = _parent->owner();
    MemoryOfRelationships* memory = h ? h->Memoria.get() : nullptr;
    if (!memory || !owner) return 0.0f;
    float value = 0.0f;
    switch (memory->typeOfInteraction) {
        case Type::TRADE: {
            // A gain of exactly 0 counts as not yet traded, so asking for the motivation can
            // itself start the trade. The gain is read again below so that a value recorded by
            // that call counts in this same step.
            if (memory->ganhoTradingOrSocializing == 0.0f && h->isInteracting && h->interactingPartner() &&
                _parent->actions)
                _parent->actions->negoceia(h->interactingPartner(), false);
            float g = memory->ganhoTradingOrSocializing;
            // A gain of 1 gives 0 and a gain of 4 gives 0.75 × 0.85 = 0.6375; the zero test avoids
            // dividing by 0.
            value = g != 0.0f ? (1.0f - 1.0f / g) * 0.85f : 0.0f;
            break;
        }
        case Type::SOCIAL: {
            if (memory->ganhoTradingOrSocializing == 0.0f && h->isInteracting && h->interactingPartner() &&
                _parent->actions)
                _parent->actions->attemptMate(h->interactingPartner(), false);
            Metabolism* m = owner->metabolism.get();
            value = (memory->isCooperativeInteractionC && m && m->connectedness > 0.0f) ? 1.0f : 0.0f;
            break;
        }
        case Type::VOID:
            value = 1.0f / _parent->distanciaObjectivo;
            break;
    }
    return Mathf::Clamp(value, 0.0f, 1.0f);
}

float Rewards::urg() {
    GajoCitizen* owner = _parent ? _parent->owner() : nullptr;
    Metabolism* m = owner ? owner->metabolism.get() : nullptr;
    InteractionHandler* h = _parent ? _parent->Interacao() : nullptr;
    if (!m || !h || !h->Memoria) return 0.0f;
    // Negative stocks count as empty, which keeps the exponents below at 0 for a positive
    // threshold.
    float e = std::max(m->energy, 0.0f);
    float c = std::max(m->connectedness, 0.0f);
    float te = m->gajoFomeEnergyThereshold;
    float tc = m->connectednessLevelForSuccessThreshold;
    float value = 0.0f;
    switch (h->Memoria->typeOfInteraction) {
        case Type::TRADE:
            // The need falls to a quarter for each threshold's worth of energy: at half the
            // threshold 2 × 0.5 = 1, at the threshold 0.5, at twice the threshold 0.125. An empty
            // stock gives 2, which the clamp cuts to 1.
            value = 2.0f * std::pow(0.25f, e / te);
            break;
        case Type::SOCIAL:
            value = 2.0f * std::pow(0.25f, c / tc);
            break;
        case Type::VOID:
            value = std::pow(0.25f, c / tc) + std::pow(0.25f, e / te);
            break;
    }
    // A zero threshold (a metabolism never initialised) gives 0/0: count the need as exhausted.
    if (std::isnan(value)) value = 1.0f;
    return Mathf::Clamp(value, 0.0f, 1.0f);
}

void Rewards::determinesBonusReward(int lastActionPerformed, float valueReturned) {
    if (!_parent) return;
    BehaviorAI& b = *_parent;
    b.sucessoAccaoAnterior = 0.0f;
    int a = lastActionPerformed;
    // A positive value is kept after any action; a negative one is kept only when the action fits
    // what is near, such as action 2 with prey near.
    if (((a == 2 || a == 3) && b.bPertoPrey) || ((a == 1 || a == 3) && b.bPertoMate) || valueReturned > 0.0f)
        b.sucessoAccaoAnterior = valueReturned;
}

void Rewards::die() {
    _parent = nullptr;
    _interaction = nullptr;
}

HP_REFLECT(Rewards)
    .field("_mot", &Rewards::_mot)
    .field("_urg", &Rewards::_urg)
    .field("_dom", &Rewards::_dom)
    .field("mWeight", &Rewards::mWeight)
    .field("uWeight", &Rewards::uWeight)
    .field("dWeight", &Rewards::dWeight)
    .field("debugString", &Rewards::debugString)
    .field("rTotal", &Rewards::rTotal)
    .op("calculatesAppraisal", &Rewards::calculatesAppraisal)
    .op("mot", &Rewards::mot)
    .op("urg", &Rewards::urg);
