/*
 * Forwards object queries to the owner and turns changes of the enabled flag into Awake, OnEnable
 * and OnDisable calls. Sequences are started and stopped through the current engine's scheduler,
 * while the component keeps shared pointers to its own runs.
 */
#include "platform/core/Component.h"

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace hp {

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return owner_->CompareTag(t);
}

namespace {
bool defaultAnimatorMoveRan = false;  // main thread only
}  // namespace

void Component::OnAnimatorMove() {
    defaultAnimatorMoveRan = true;
}

// Detects an override by whether the default ran and set the flag. The outer value is put back so
// a nested call made inside the handler does not disturb the caller's answer.
bool Component::invokeAnimatorMove() {
    const bool outer = defaultAnimatorMoveRan;  // a handler may evaluate another Animator
    defaultAnimatorMoveRan = false;
    OnAnimatorMove();
    const bool overridden = !defaultAnimatorMoveRan;
    defaultAnimatorMoveRan = outer;
    if (!overridden) noHooks_ |= kNoAnimatorMove;
    return overridden;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool value) {
    if (!canDisable() || enabled_ == value) return;
    enabled_ = value;
    // The flag is already stored here, so a component on a hidden object gets its OnEnable once
    // the object is shown.
    if (asset_ || pendingDestroy_ || !owner_->activeInHierarchy()) return;
    Engine& e = Engine::current();
    if (e.hooksHeld()) return;
    if (value) {
        if (!awoken_) {
            awoken_ = true;
            Engine::guarded("Awake", *this, [&] { Awake(); });
        }
        // Tested again because Awake may have disabled the component or hidden its object.
        if (enabled_ && !enableCalled_ && owner_->activeInHierarchy()) {
            enableCalled_ = true;
            Engine::guarded("OnEnable", *this, [&] { OnEnable(); });
        }
    } else if (enableCalled_) {
        enableCalled_ = false;
        Engine::guarded("OnDisable", *this, [&] { OnDisable(); });
    }
}

SequenceHandle Behaviour::StartSequence(Sequence seq) {
    return Engine::current().sequences().start(*this, std::move(seq));
}

void Behaviour::StopSequence(const SequenceHandle& handle) {
    auto run = handle.run().lock();
    // A handle whose run is gone or belongs to another component is ignored.
    if (run && run->owner == id()) Engine::current().sequences().stop(*run);
}

void Behaviour::StopAllSequences() {
    // Iterates over a copy, so the loop does not depend on what stopping a run does to sequences_.
    auto runs = sequences_;
    for (auto& r : runs) Engine::current().sequences().stop(*r);
    sequences_.clear();
}

size_t Behaviour::runningSequences() const {
    size_t n = 0;
    for (auto& r : sequences_)
        if (!r->finished && !r->cancelled) ++n;
    return n;
}

}  // namespace hp
