#pragma once
// Actions: a citizen's repertoire (move, wander, attack = forced trade, eat at a worker, mating attempt,
// reproduction). Each action changes the world, labels what the citizen does, sets the behaviour
// loop's wait and returns a value. Owned by the behaviour loop.

#include <memory>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

class GajoCitizen;
class GajoWorker;
class InteractionAnimations;
namespace hp {
class GameObject;
}

class Actions {
public:
    /// Label kept in GajoCitizen::whatAmIDoing.
    enum class TypeOfActionBeingPerformed : int {
        NEPIA = 0,
        MOVE = 1,
        WANDER = 2,
        ATACA = 3,
        ATACA_COOPERA = 4,
        ATACA_COOPERA_WIN = 5,
        ATACA_COOPERA_LOSE = 6,
        ATACA_NAOCOOPERA = 7,
        ATTEMPT_MATE = 8,
        ATTEMPT_MATE_COOPERA = 9,
        ATTEMPT_MATE_NAOCOOPERA = 10,
        REPRODUZ = 11,
        COME_GAJO = 12,
        COME_PRODUTOR = 13,
    };

    /// One possible exchange of a trade.
    struct PotencialNegocio {
        float index_I = 0.0f;       ///< chemical the attacker gives
        float quantidade_I = 0.0f;  ///< attacker's surplus of it
        float index_J = 0.0f;       ///< chemical the victim gives
        float quantidade_J = 0.0f;  ///< victim's surplus of it
    };

    hp::Ref<GajoCitizen> _owner;                          ///< the citizen
    std::unique_ptr<InteractionAnimations> myanimations;  ///< animation state of interactions

    explicit Actions(GajoCitizen& owner);
    ~Actions();

    /// Movement order to a position (makeMovement); returns 0.
    float move(const hp::Vector3& posicaoObjecto);
    /// Movement order to a citizen's position; nothing for null. Returns 0.
    float move(GajoCitizen* posicaoObjecto);
    /// Label MOVE; a non-zero p becomes the walker target (energy − priceMovement, start walking,
    /// dispatcherSpeed 1); the zero vector wanders instead. Returns 0.
    float makeMovement(const hp::Vector3& posicaoObjecto);
    /// Label WANDER; next goal point when near the preferred position; moves there; returns −0.01.
    float wander();
    /// Attack on a citizen: a forced trade (see negoceia); costs priceAttack. Returns the trade value.
    float ataca(GajoCitizen* prey);
    /// Trade of chemicals with `prey`; settles for real only when asked. Returns 1 − 1 / sum or 0.
    float negoceia(GajoCitizen* prey, bool isTradingForReal);
    /// Label COME_PRODUTOR; comeProdutor with a worker, else 0.
    float ataca(GajoWorker* produtor);
    /// Eats at a worker; returns the total portion taken.
    float comeProdutor(GajoWorker* produtor);
    /// Mating attempt: 1 when the mate accepts, else 0.
    float attemptMate(GajoCitizen* closestMate, bool isSocializingForReal);
    /// Label REPRODUZ; energy − 5; dispatcherSpeed 2; animation controller on. Returns 0.
    float reproduz();
    /// The owner's walker target = the object's position; energy − priceMovement. Returns 0.01.
    static float moveToMate(GajoCitizen& owner, hp::GameObject& objecto);
    /// Drops the owner and the animation record.
    void die();

    /// Writes a label to `who` (and to Global::whatAmIDoing when `who` is the tracked citizen and
    /// `mirror` is set).
    static void label(GajoCitizen& who, TypeOfActionBeingPerformed a, bool mirror);
};
