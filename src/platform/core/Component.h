#pragma once
// Components: the units of behaviour attached to a GameObject.
//
// The engine calls a component's hooks in a fixed order (see Engine.h for the frame):
//   Awake        once, when the component is created on an active object or its object first becomes
//                active in the hierarchy (whether or not the component is enabled);
//   OnEnable     each time it becomes enabled while its object is active in the hierarchy;
//   Start        once, before its first Update, in the first frame after it was created;
//   FixedUpdate  once per fixed step; Update and LateUpdate once per frame; OnGUI once per frame;
//   OnDisable    each time it stops being enabled-and-active (also before destruction);
//   OnDestroy    once, when it (or its object) is removed at the end of the frame, if Awake ran;
//   OnTriggerEnter/OnTriggerExit   physics reports for trigger volumes;
//   OnAnimatorMove                 root motion from an animation controller on the same object;
//   OnApplicationPause(paused)     when the platform pauses the whole application (true: a full-screen
//                                  advertisement or another app covers it; no frame runs game code
//                                  until it resumes) and when it resumes (false);
//   OnApplicationQuit              once when the program ends; OnValidate when a tool changes settings.
// Per-frame hooks run only for components that are enabled, whose object is active in the hierarchy
// and that have started.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace hp {

class GameObject;
class Transform;
class Collider;
class TypeInfo;
class Sequence;
struct SequenceRun;
class SequenceHandle;

class Component : public Object {
public:
    /// The object this component is attached to (it always has one).
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    /// Whether the component is enabled; components that cannot be disabled always report true.
    bool enabled() const { return enabled_; }
    /// Enables or disables the component (OnEnable / OnDisable when its object is active).
    void setEnabled(bool value);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// The first component of type T on the same object, or nullptr.
    template <class T>
    T* GetComponent() const;

    /// True once Start has run.
    bool started() const { return started_; }
    /// Calls OnAnimatorMove; false when the call reached only the default above (the type does not
    /// override it), which is then noted on the component.
    bool invokeAnimatorMove();
    /// False once a call of OnAnimatorMove reached only the default.
    bool mayHandleAnimatorMove() const { return !(noHooks_ & kNoAnimatorMove); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults of the four per-frame hooks note on the component that its type does not override
    // them, and the engine's passes skip it for that hook from then on. An override must not call them.
    virtual void FixedUpdate() { noHooks_ |= kNoFixedUpdate; }
    virtual void Update() { noHooks_ |= kNoUpdate; }
    virtual void LateUpdate() { noHooks_ |= kNoLateUpdate; }
    virtual void OnGUI() { noHooks_ |= kNoOnGUI; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    /// Root motion of an Animator on this object. Overriding it takes over moving the object (see
    /// anim/Animator.h); an override must not call this default.
    virtual void OnAnimatorMove();
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnValidate() {}

protected:
    Component() = default;
    /// False for components (like Transform) whose enabled flag is fixed.
    virtual bool canDisable() const { return true; }

private:
    friend class GameObject;
    friend class Engine;
    friend class Behaviour;
    friend class SequenceScheduler;
    GameObject* owner_ = nullptr;  // non-owning: the object owns this component
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
    bool asset_ = false;         // part of a loaded template: never receives hooks
    uint8_t noHooks_ = 0;        // per-frame hooks found not overridden (kNo... bits)
    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoOnGUI = 8,
                             kNoAnimatorMove = 16;
    uint64_t bornFrame_ = 0;
    size_t engineSlot_ = 0;        // index in the engine's component list
    uint64_t creationSerial_ = 0;  // creation order among the engine's components (0 = not attached)

protected:
    // Sequences started on this component (Behaviour manages them).
    std::vector<std::shared_ptr<SequenceRun>> sequences_;
};

}  // namespace hp
