#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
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

template <class T, class Fn>
void AnimationSystem::forEachLive(std::vector<Ref<T>>& list, Fn&& fn) {
    // Entries added during the pass wait for the next one; destroyed ones are dropped here.
    const size_t n = list.size();
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        T* t = list[i].get();
        if (!t) {
            holes = true;
            continue;
        }
        if (t->pendingDestroy() || !t->isActiveAndEnabled() || t->gameObject().isAsset()) continue;
        fn(*t);
    }
    if (holes) std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

void AnimationSystem::animate(float dt) {
    const float unscaled = engine_.time().unscaledDeltaTime;
    forEachLive(animators_, [&](Animator& a) {
        if (a.updateMode == AnimatorUpdateMode::Normal)
            a.evaluateFrame(dt);
        else if (a.updateMode == AnimatorUpdateMode::UnscaledTime)
            a.evaluateFrame(unscaled);
    });
    forEachLive(players_, [&](Animation& a) { a.advance(dt); });
}

void AnimationSystem::fixedStep(float dt) {
    forEachLive(animators_, [&](Animator& a) {
        if (a.updateMode == AnimatorUpdateMode::AnimatePhysics) a.evaluateFrame(dt);
    });
}

bool AnimationSystem::mayHandleAnimatorMove(const Component& c) const {
    return !noAnimatorMove_.count(&typeid(c));
}

void AnimationSystem::markNoAnimatorMove(const Component& c) {
    noAnimatorMove_.insert(&typeid(c));
}

}  // namespace hp
