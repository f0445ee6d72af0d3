#pragma once
// The exchange a goods holder plays with a citizen who eats from it, shared by the worker (GajoWorker)
// and the stand-alone merchant (Mercadeiro): turn to the client, play the exchange ("Num_Mercadeiro" 0)
// for 1 s of scaled time, then go back to the idle action, the original pose, and free the client's
// interaction handler.
//
// `W` has the members animator (Ref<Animator>), idleAction (int), originalPosition, originalRotation,
// _client (Ref<GajoCitizen>), and the behaviour's transform() and StartSequence().

#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/time/Sequence.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"

namespace workerexchange {

/// The exchange's animation: 1 s of "Num_Mercadeiro" 0, then `end(w)`. The sequence runs on `w`'s
/// object, so `w` outlives it.
template <class W>
hp::Sequence play(W& w) {
    if (hp::Animator* a = w.animator.get()) {
        a->Rebind();
        a->SetInteger("Num_Mercadeiro", 0);
    }
    co_await hp::WaitSeconds(1.0f);
    w.endInteraction();
}

/// Begins an exchange with `gajo` (none: the exchange plays facing where it stands).
template <class W>
void start(W& w, const hp::Ref<GajoCitizen>& gajo) {
    w._client = gajo;
    if (gajo) w.transform().LookAt(gajo->transform().position());
    w.StartSequence(w.interactionAnimation());
    if (gajo) w.transform().LookAt(gajo->transform().position());
}

/// Ends the exchange: idle action, original pose, the client free to interact again.
template <class W>
void end(W& w) {
    if (hp::Animator* a = w.animator.get()) a->SetInteger("Num_Mercadeiro", w.idleAction);
    w.transform().SetPositionAndRotation(w.originalPosition, w.originalRotation);
    if (GajoCitizen* c = w._client.get()) {
        if (c->behavior)
            if (InteractionHandler* h = c->handler()) h->isInteracting = false;
    }
    w._client.reset();
}

}  // namespace workerexchange
