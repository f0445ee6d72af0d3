/*
 * Turns the state of an interaction into parameters on the citizen's animation controller. The
 * caller sets interactionState and then calls anima(), which finds the controller through the
 * owner and writes the parameters for that state. Eight outcome states for attack and mating set
 * bool flags alone, while the other states write an "action" number, mostly with a flag beside it.
 * The flags stay set after the call, so they have to be cleared elsewhere, as
 * InteractionHandler::resetInteractionAnimationVariables does for the bools.
 */
#include "population/agents/InteractionAnimations.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "population/agents/GajoCitizen.h"

using namespace hp;

InteractionAnimations::InteractionAnimations(GajoCitizen& owner) : _owner(&owner) {}

void InteractionAnimations::anima() {
    // The owner is looked up on each call, so a handle that has become empty ends the call here
    // with nothing played.
    GajoCitizen* owner = _owner.get();
    if (!owner) return;
    // The citizen's own anim reference takes precedence, and the component search on its object
    // runs only when that is empty.
    Animator* a = owner->anim.get();
    if (!a) a = owner->gameObject().GetComponent<Animator>();
    if (!a) return;
    // There is no default case, so a value outside the enum changes no parameter. The field starts
    // as ATACK_NOinitiative_LOSE, so a call made before a state is chosen plays that attack
    // outcome.
    switch (interactionState) {
        case MyState::ATACK_NOinitiative_LOSE:
            a->SetBool("noInitiativeLose", true);
            a->SetBool("ataca", true);
            break;
        case MyState::ATACK_NOinitiative_WIN:
            a->SetBool("noInitiativeWin", true);
            a->SetBool("ataca", true);
            break;
        case MyState::ATACK_YESinitiative_LOSE:
            a->SetBool("initiativeLose", true);
            a->SetBool("ataca", true);
            break;
        case MyState::ATACK_YESinitiative_WIN:
            a->SetBool("initiativeWin", true);
            a->SetBool("ataca", true);
            break;
        case MyState::MATE_NOinitiative_LOSE:
        case MyState::MATE_YESinitiative_LOSE:
            a->SetBool("initiativeLose", false);
            a->SetBool("mate", true);
            break;
        case MyState::MATE_NOinitiative_WIN:
            a->SetBool("noInitiativeWin", true);
            a->SetBool("mate", true);
            break;
        case MyState::MATE_YESinitiative_WIN:
            a->SetBool("initiativeWin", true);
            a->SetBool("mate", true);
            break;
        // From here on the "action" number is the enum value minus 7: REPOUSO is 8 and writes 1,
        // ATACA is 14 and writes 7. A state inserted in the middle of the enum breaks this match.
        case MyState::REPOUSO:
            a->SetInteger("action", 1);
            break;
        case MyState::CONHECIDO:
            a->SetInteger("action", 2);
            a->SetBool("mate", true);
            break;
        case MyState::DESCONHECIDO:
            a->SetInteger("action", 3);
            a->SetBool("mate", true);
            break;
        case MyState::ATTEMPTMATE:
            a->SetInteger("action", 4);
            a->SetBool("mate", true);
            break;
        case MyState::PREYCONHECIDA:
            a->SetInteger("action", 5);
            a->SetBool("ataca", true);
            break;
        case MyState::PREYDESCONHECIDA:
            a->SetInteger("action", 6);
            a->SetBool("ataca", true);
            break;
        case MyState::ATACA:
            a->SetInteger("action", 7);
            a->SetBool("ataca", true);
            break;
        // This state writes the number alone, so "ataca" keeps whatever value it had before.
        case MyState::ATACAPRODUTOR:
            a->SetInteger("action", 8);
            break;
    }
}

// These strings are the names reflection knows the states by, so a new state needs an entry here
// as well as a case in anima().
HP_ENUM_NAMED(InteractionAnimations::MyState, "InteractionAnimations.MyState")
    .value("ATACK_NOinitiative_LOSE", InteractionAnimations::MyState::ATACK_NOinitiative_LOSE)
    .value("ATACK_NOinitiative_WIN", InteractionAnimations::MyState::ATACK_NOinitiative_WIN)
    .value("ATACK_YESinitiative_LOSE", InteractionAnimations::MyState::ATACK_YESinitiative_LOSE)
    .value("ATACK_YESinitiative_WIN", InteractionAnimations::MyState::ATACK_YESinitiative_WIN)
    .value("MATE_NOinitiative_LOSE", InteractionAnimations::MyState::MATE_NOinitiative_LOSE)
    .value("MATE_NOinitiative_WIN", InteractionAnimations::MyState::MATE_NOinitiative_WIN)
    .value("MATE_YESinitiative_LOSE", InteractionAnimations::MyState::MATE_YESinitiative_LOSE)
    .value("MATE_YESinitiative_WIN", InteractionAnimations::MyState::MATE_YESinitiative_WIN)
    .value("REPOUSO", InteractionAnimations::MyState::REPOUSO)
    .value("CONHECIDO", InteractionAnimations::MyState::CONHECIDO)
    .value("DESCONHECIDO", InteractionAnimations::MyState::DESCONHECIDO)
    .value("ATTEMPTMATE", InteractionAnimations::MyState::ATTEMPTMATE)
    .value("PREYCONHECIDA", InteractionAnimations::MyState::PREYCONHECIDA)
    .value("PREYDESCONHECIDA", InteractionAnimations::MyState::PREYDESCONHECIDA)
    .value("ATACA", InteractionAnimations::MyState::ATACA)
    .value("ATACAPRODUTOR", InteractionAnimations::MyState::ATACAPRODUTOR);
HP_REFLECT(InteractionAnimations)
    .field("interactionState", &InteractionAnimations::interactionState)
    .field("_owner", &InteractionAnimations::_owner)
    .op("anima", &InteractionAnimations::anima);
