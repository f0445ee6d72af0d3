#pragma once
// GajoCitizen: an autonomous pedestrian of the population world. Added by the factory; `init` sets up
// its companions (DNA, Metabolism, LookAt, WalkerAI) and its mind (BehaviorAI). Each frame it dies when
// its energy runs out, is reborn near its cemetery, and keeps an interaction in shape.

#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "population/agents/Actions.h"
#include "population/agents/Gajo.h"

class DNA;
class Metabolism;
class BehaviorAI;
class LookAt;
class GajoWorker;
class InteractionHandler;
class MemoryOfRelationships;
class Navigation;
namespace hp {
class NavMeshAgent;
}

class GajoCitizen : public Gajo {
public:
    enum class GajoState : int { INITIALIZE = 0, VIVO = 1, MORTO = 2, DECOMPOS = 3, ZOMBIE = 4 };

    int id = 0;                                 ///< registration number, unique over the run
    GajoState iEstado = GajoState::INITIALIZE;  ///< life state
    hp::Ref<DNA> blueprint;                     ///< the genome component
    hp::Ref<Metabolism> metabolism;             ///< the metabolism component
    std::unique_ptr<BehaviorAI> behavior;       ///< the mind; none after removal
    hp::Ref<LookAt> orientation;                ///< turns the body toward a partner
    float proxemia = 5.25f;                     ///< personal-space radius
    std::uint8_t bNumNeighbours = 0;            ///< live citizens within proxemia
    float hitDistance = 3.1f;                   ///< contact distance
    float reproductiveDistance = 3.1f;          ///< a mate closer than this is near
    std::uint8_t bInteractingNeighbours = 0;    ///< live citizens within hitDistance + 1
    float joyfullness = 0.0f;
    float priceBreathing = 0.1f;
    float priceJoy = 1.0f;
    float priceCollision = 1.0f;
    float priceRotation = 0.001f;
    float priceSearchForFood = 0.01f;
    float priceMovement = 0.01f;  ///< energy per movement order
    float priceAttack = 5.0f;     ///< energy per attack
    float priceOutOfBounds = 1.0f;
    float pricePlay = 1.0f;
    float priceMate = 0.5f;
    float priceReproduz = 11.0f;
    float priceMoveAway = 0.01f;
    float priceWander = 0.01f;
    float priceAttemptToMate = 2.5f;
    float priceFomeGajo = 0.001f;
    float priceFomeCarc = 0.001f;
    float priceComeGajo = 0.001f;
    float priceRoda = 0.001f;
    Actions::TypeOfActionBeingPerformed whatAmIDoing = Actions::TypeOfActionBeingPerformed::NEPIA;
    int indexLayer = 0;
    float deathRadius = 250.0f;  ///< a dead or zombie citizen this close to its walker target is reborn
    std::vector<int> emptyDNA = std::vector<int>(42, 0);  ///< no recorded genome (rebirth vote)

    GajoCitizen();
    ~GajoCitizen() override;

    /// Sets up the object and companions: base set-up, a 3D text label (made ready; nothing writes to
    /// it), LookAt (head: child "Head", none when missing), DNA, Metabolism, walker init and goal points.
    void myawake();
    /// Makes the citizen live: myawake, genome (`dnaMyParent` taken over and mutated, or drawn when null;
    /// the caller's array is copied, it is not used again),
    /// behaviour loop (VIVO, dispatch sequence), metabolism; a successor with nurseries starts on a
    /// random goal point; id = regNum.
    void init(int regNum, const std::vector<int>* dnaMyParent);
    int getId() const { return id; }
    void Update() override;
    void startInteraction(GajoCitizen* g, float duracao);
    void startInteraction(GajoWorker* m, float duracao);
    /// When VIVO: the handler's stop().
    void stopInteraction();
    void turnToZombie();
    void die_e_renasce();
    /// Removal with a successor that takes over this genome.
    void remove();

    // ---- shortcuts used by the mind (null when the part is missing) ----
    /// The behaviour loop's interaction handler.
    InteractionHandler* handler() const;
    /// The handler's relationship memory.
    MemoryOfRelationships* memory() const;
    /// The animation controller (`anim`, else the object's).
    hp::Animator* animator() const;
    /// The walker's navigation.
    Navigation* navigation() const;
    /// The object's navigation-mesh agent.
    hp::NavMeshAgent* navAgent() const;
    hp::Vector3 position() const;
};
