#pragma once
// The per-engine animation system (engine order 300): advances every Animator and legacy Animation in
// the frame's animation step (Engine.h, step 4), Animators in AnimatePhysics mode at each fixed step
// instead. Engine-internal: game code uses Animator and Animation, never this header.
//
// With more than one thread in the worker pool, the frame's pass first works out every Animator's
// state machines on the pool (Animator::prepareFrame: only that Animator's own data), then finishes
// them one after another in list order on the calling thread (root motion, state callbacks,
// OnAnimatorMove). An Animator changed in between by an earlier one's callbacks is evaluated whole
// instead, so the pass gives the same result with any number of threads.

#include <typeindex>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Engine.h"

namespace hp {

class Animator;
class Animation;

class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}

    /// The current engine's system, or nullptr without a current engine.
    static AnimationSystem* current();

    void animate(float dt) override;
    void fixedStep(float dt) override;
    void componentRemoved(Component& c) override;

    /// Adds an animator / clip player to the per-frame pass (called once, from their Awake).
    void add(Animator& a);
    void add(Animation& a);

    /// False when `c`'s type is known not to override OnAnimatorMove.
    bool mayHandleAnimatorMove(const Component& c) const;
    /// Records that `c`'s type does not override OnAnimatorMove (its calls reach the default).
    void markNoAnimatorMove(const Component& c);

    /// Clips loaded by this engine's asset loaders, in load order.
    void noteLoaded(const AnimationClip& clip) { loadedClips_.push_back(clip); }
    const std::vector<AnimationClip>& loadedClips() const { return loadedClips_; }

private:
    // Fewer Animators than this are not worth handing to the worker pool; the pool takes them in
    // ranges of kParallelGrain.
    static constexpr size_t kParallelAnimators = 16;
    static constexpr size_t kParallelGrain = 128;

    Engine& engine_;
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animation>> players_;
    // By the address of the type's type_info: a set lookup without hashing the type's name (a type
    // seen under two addresses is only tested twice).
    std::unordered_set<const std::type_info*> noAnimatorMove_;
    std::vector<AnimationClip> loadedClips_;
};

}  // namespace hp
