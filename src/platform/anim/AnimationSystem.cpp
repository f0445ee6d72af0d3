#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/JobPool.h"
#include "platform/core/LiveList.h"
#include "platform/time/Time.h"

namespace hp {

HP_ENGINE_SYSTEM(AnimationSystem, 300);

AnimationSystem* AnimationSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<AnimationSystem>() : nullptr;
}

void AnimationSystem::add(Animator& a) {
    animators_.push_back(Ref<Animator>(a));
}

void AnimationSystem::add(Animation& a) {
    players_.push_back(Ref<Animation>(a));
}

namespace {
// The time step an Animator takes in the frame's pass; false for those evaluated at the fixed steps.
bool frameStep(const Animator& a, float dt, float unscaled, float& step) {
    if (a.updateMode == AnimatorUpdateMode::Normal)
        step = dt;
    else if (a.updateMode == AnimatorUpdateMode::UnscaledTime)
        step = unscaled;
    else
        return false;
    return true;
}
}  // namespace

void AnimationSystem::animate(float dt) {
    const float unscaled = engine_.time().unscaledDeltaTime;
    const size_t n = animators_.size();
    JobPool& pool = JobPool::shared();
    if (pool.threadCount() > 1 && n >= kParallelAnimators) {
        // What each Animator does on its own runs on the pool first; the rest (root motion, callbacks,
        // OnAnimatorMove) follows below in list order. An Animator changed by an earlier one's
        // callbacks drops what was prepared and is evaluated whole, so the outcome is the one of
        // evaluating each in turn. Nothing changes the list, the handles or the flags read here
        // while the pool runs.
        pool.parallelFor(
            n,
            [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    Animator* a = animators_[i].get();
                    float step = 0.0f;
                    if (a && drivenByPasses(*a) && frameStep(*a, dt, unscaled, step)) a->prepareFrame(step);
                }
            },
            kParallelGrain);
    }
    // Animators added during the pass wait for the next one.
    forEachLive(
        animators_,
        [&](Animator& a) {
            float step = 0.0f;
            if (!frameStep(a, dt, unscaled, step)) {
                a.discardPreparedFrame();
            } else if (!a.finishPreparedFrame(step)) {
                a.evaluateFrame(step);
            }
        },
        [](Animator& a) { a.discardPreparedFrame(); });
    forEachLive(players_, [&](Animation& a) { a.advance(dt); });
}

void AnimationSystem::fixedStep(float dt) {
    forEachLive(animators_, [&](Animator& a) {
        if (a.updateMode == AnimatorUpdateMode::AnimatePhysics) a.evaluateFrame(dt);
    });
}

void AnimationSystem::componentRemoved(Component& c) {
    // The Animators of the object hold a list of its components that take root motion.
    const GameObject& go = c.gameObject();
    for (size_t i = 0; i < go.componentCount(); ++i) {
        Component& other = go.componentAt(i);
        if (typeid(other) == typeid(Animator)) static_cast<Animator&>(other).componentsChanged();
    }
}

bool AnimationSystem::mayHandleAnimatorMove(const Component& c) const {
    return !noAnimatorMove_.count(&typeid(c));
}

void AnimationSystem::markNoAnimatorMove(const Component& c) {
    noAnimatorMove_.insert(&typeid(c));
}

}  // namespace hp
