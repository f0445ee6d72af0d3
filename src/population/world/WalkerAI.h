#pragma once
// WalkerAI: a population agent's handle for going somewhere. Its `target` is the navigation-mesh
// agent's destination (reading gives the agent's destination; writing sets it when the agent exists
// and is enabled, otherwise the write is ignored). It wires the locomotion components (Navigation,
// Gait) and, for citizens, keeps the goal points (all anchors, in order) that wandering cycles
// through and the cemetery anchor a dead citizen walks to.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {
class Animator;
class NavMeshAgent;
}  // namespace hp
class GajoCitizen;
class Navigation;
class Gait;

class WalkerAI : public hp::Behaviour {
public:
    hp::Ref<GajoCitizen> _owner;          ///< the owning citizen; none for followers and workers
    hp::Ref<Navigation> _navigation;      ///< the locomotion component
    hp::Ref<Gait> _gait;                  ///< the gait component
    hp::Ref<hp::Animator> _animator;      ///< the object's animation controller
    hp::Vector3 _target{0.0f};            ///< no use (the target property reads the agent)
    hp::Vector3 cemiterio{0.0f};          ///< where dead citizens go: one random anchor's position
    hp::Vector3 preferedPosition{0.0f};   ///< the current goal point
    std::vector<hp::Vector3> goalPoints;  ///< the anchors' positions, in order
    int currentGoalPoint = 0;             ///< index into goalPoints

    // ---- properties ----
    GajoCitizen* Owner() const;
    Navigation* navigation() const;
    Gait* gait() const;
    hp::Animator* Animacao() const;
    /// The navigation-mesh agent's destination ((inf, inf, inf) without an agent on the mesh).
    hp::Vector3 target() const;
    /// Sets the agent's destination; ignored when the agent is missing or disabled.
    void setTarget(const hp::Vector3& t);

    /// Wiring, right after the navigation-mesh agent exists: Navigation (added when missing) with
    /// this walker as parent and its init(); a Gait; the object's animation controller.
    void myawake();
    /// owner = g; schedules checkIfIsInSamePlaceForTooLong after 1 s and then every 4 s (it does
    /// nothing).
    void init(hp::Ref<GajoCitizen> g);
    /// Appends every anchor's position to goalPoints, picks a random current goal point and a random
    /// cemetery anchor. An empty anchor slot gives no goal point (the current goal is drawn among the
    /// anchors that exist); an empty slot drawn as cemetery is logged and keeps the old cemetery.
    void initializeGoalPoints();
    /// Moves to the next goal point (wrapping) and makes it the preferred position.
    void getNextGoalPoint();
    /// Destroys the navigation and gait components; clears animator and owner.
    void die();

    void checkIfIsInSamePlaceForTooLong();
    /// The walker needs an animation controller on its object: one is added when missing.
    void Awake() override;

private:
    hp::Sequence repeatCheck();
    hp::SequenceHandle repeatHandle_;
    hp::Ref<hp::NavMeshAgent> agent() const;
};
