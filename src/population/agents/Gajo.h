#pragma once
// Gajo: the base of every agent of the population (citizens, followers, workers). It carries the
// agent's walker and animation controller and the shared body set-up (`initializeGajo`): terrain
// height, navigation-mesh agent, kinematic body, capsule collider, walker, locomotion controller and
// the "Gajos" layer.

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class Animator;
}
class WalkerAI;

class Gajo : public hp::Behaviour {
public:
    hp::Ref<WalkerAI> walker;    ///< the agent's walker (target, goal points, cemetery, navigation)
    hp::Ref<hp::Animator> anim;  ///< the character's animation controller

    Gajo();
    ~Gajo() override;
    void Awake() override;

    /// Every agent component alive in the process, in the order it was constructed, which is the
    /// order in which the engine attached it (and so the order FindObjectsOfType<Gajo>() reports);
    /// destroyed agents leave null slots until the next compaction. Only agents whose Awake has run
    /// (`awoken()`) can be on an active object.
    static const std::vector<Gajo*>& registry();
    /// Bumped whenever an agent is constructed, destroyed or awakes.
    static uint64_t registryVersion() { return registryVersion_; }
    /// Bumped whenever the registry is compacted (slots move).
    static uint64_t registryCompactions() { return registryCompactions_; }
    bool awoken() const { return awoken_; }

    /// Base set-up of the agent's object, in this order: the vertical coordinate becomes the active
    /// terrain's height at the object's position (kept when the scene has no terrain); a navigation-mesh
    /// agent is added when missing; a rigid body (added when missing) gets drag 0, mass 1, angular drag
    /// 0.05, gravity, continuous-dynamic detection, kinematic, rotation about y frozen; a capsule
    /// collider (centre (0, 1, 0), radius 0.5, height 2, not a trigger) is added; a walker is added,
    /// stored in `walker` and its `myawake()` runs; the animation controller (added when missing) plays
    /// the resource "Hivewalk/Animators/LocomotionController" with root motion, culling of transform
    /// updates and normal update mode; the object goes on the layer "Gajos" (kept when the build list
    /// names no such layer).
    void initializeGajo();

private:
    size_t registrySlot_ = 0;
    bool awoken_ = false;
    static inline uint64_t registryVersion_ = 0;
    static inline uint64_t registryCompactions_ = 0;
};
