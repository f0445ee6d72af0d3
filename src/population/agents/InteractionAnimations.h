#pragma once
// InteractionAnimations: the animation state of a citizen's interaction and how it is played on the
// citizen's animation controller. Owned by the citizen's actions.

#include "platform/core/Object.h"

class GajoCitizen;

class InteractionAnimations {
public:
    enum class MyState : int {
        ATACK_NOinitiative_LOSE = 0,
        ATACK_NOinitiative_WIN = 1,
        ATACK_YESinitiative_LOSE = 2,
        ATACK_YESinitiative_WIN = 3,
        MATE_NOinitiative_LOSE = 4,
        MATE_NOinitiative_WIN = 5,
        MATE_YESinitiative_LOSE = 6,
        MATE_YESinitiative_WIN = 7,
        REPOUSO = 8,
        CONHECIDO = 9,
        DESCONHECIDO = 10,
        ATTEMPTMATE = 11,
        PREYCONHECIDA = 12,
        PREYDESCONHECIDA = 13,
        ATACA = 14,
        ATACAPRODUTOR = 15,
    };

    MyState interactionState = MyState::ATACK_NOinitiative_LOSE;
    hp::Ref<GajoCitizen> _owner;

    explicit InteractionAnimations(GajoCitizen& owner);
    /// Plays the current state on the owner's animation controller (nothing without one).
    void anima();
};
