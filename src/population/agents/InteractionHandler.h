#pragma once
// InteractionHandler: the link of a citizen with an interaction partner (courtship, mating, attack)
// or with a worker it eats at. Owned by the citizen's behaviour loop; holds the relationship memory.

#include <memory>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "population/agents/MemoryOfRelationships.h"

class GajoCitizen;
class GajoWorker;

class InteractionHandler {
public:
    enum class InteractionState : int {
        NEPIA = 0,                ///< no link; the behaviour loop runs
        WANTS_TO_GET_LINK = 1,    ///< started; the dispatcher waits out the duration
        IN_LINK = 2,              ///< duration over; the next dispatcher pass ends it
        WANTS_TO_BREAK_LINK = 3,  ///< set at death before the interaction is stopped
        FINISHED = 4,             ///< never entered
    };

    InteractionState interactionState = InteractionState::NEPIA;  ///< link state
    hp::Ref<GajoCitizen> _parent;                                 ///< owner
    hp::Ref<GajoCitizen> _partner;                   ///< the linked citizen (property interactingPartner)
    bool isInteracting = false;                      ///< an interaction is in progress
    float interactingDistance_min = 0.0f;            ///< 1.5 × RAIO: closer, the citizen steps back
    float interactingDistance_max = 0.0f;            ///< 3 × RAIO: farther, the link breaks; "near" range
    std::unique_ptr<MemoryOfRelationships> Memoria;  ///< the relationship memory
    int walkBackAnimation = 0;                       ///< hash of "Base Layer.WalkBack"

    /// Reads RAIO (the owner's navigation radius as its Navigation found it; 0.5 when the citizen has
    /// no navigation).
    explicit InteractionHandler(GajoCitizen& owner);
    ~InteractionHandler();
    InteractionHandler(const InteractionHandler&) = delete;
    InteractionHandler& operator=(const InteractionHandler&) = delete;

    GajoCitizen* interactingPartner() const { return _partner.get(); }

    /// Links with another citizen for `duracao` seconds (both sides).
    void start(GajoCitizen* outro, float duracao);
    /// Starts eating at a worker (link state and partner unchanged).
    void start(GajoWorker* outro, float duracao);
    /// Breaks the link on both sides.
    void stop();
    /// stop() when the partner is farther than interactingDistance_max.
    void breakIfFarAway();
    /// Steps back from a partner closer than interactingDistance_min.
    void stepAwayYourBreathIsTooStinky();
    /// Clears the interaction animation flags when any of them is on.
    void resetInteractionAnimationVariables();
    /// Affinity with a partner: 1 − 1 / (s + 1) + psychologyAccessment of both moods; 0 without
    /// metabolisms.
    float engageInDialog(GajoCitizen* interactionPartner);
    static float psychologyAccessment(const hp::Vector3& mood1, const hp::Vector3& mood2);
    /// Forgets the owner; empties and drops the memory's partner list.
    void die();
    /// Adds / removes `stop` as a subscriber of Dispatcher::requestStopInteraction.
    void subscribeStopInteraction();
    void unsubscribeStopInteraction();

private:
    int subscription_ = 0;  // subscriber id in Dispatcher::requestStopInteraction, 0 when none
};
