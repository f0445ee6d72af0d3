#pragma once
// Base of everything a scene holds (objects and components) and the generation-checked handle
// `Ref<T>` through which game code and scene data refer to them.
//
// Every live Object has a slot in one process-wide registry. A `Ref<T>` stores the slot index and
// the generation it was taken at; once the target is destroyed the slot's generation moves on and
// every Ref to it reads as empty ("a destroyed object equals none"). Refs are cheap values: copy
// them, store them in fields, compare them. A raw pointer obtained from a Ref is valid only until
// the end of the calling code's current step: never keep it across a frame.

#include <cstdint>
#include <string>
#include <type_traits>

namespace hp {

/// Slot index + generation; index 0 is never used, so a zeroed id is "none".
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// The handle of this object; valid until it is destroyed.
    ObjectId id() const { return id_; }
    /// Name: a GameObject's own name; a component reports its object's name.
    virtual const std::string& name() const = 0;
    /// True once Destroy() was called on it (it is still reachable until the end of the frame).
    bool pendingDestroy() const { return pendingDestroy_; }

    /// Resolves an id to the live object, or nullptr when the id is none or stale.
    static Object* resolve(ObjectId id);
    /// Number of live objects in the registry (diagnostics and leak checks in tests).
    static size_t liveCount();

protected:
    friend class Engine;
    friend class GameObject;
    bool pendingDestroy_ = false;

private:
    ObjectId id_;
};

/// Weak handle to an Object of type T (GameObject, Transform or any component type).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
    Ref(T& r) : id_(static_cast<const Object&>(r).id()) {}
    /// Upcast from a Ref of a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or nullptr when empty or destroyed.
    T* get() const {
        Object* o = Object::resolve(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    ObjectId id() const { return id_; }
    /// Builds a Ref from a raw id; the caller guarantees the id names a T (reflection uses this).
    static Ref fromId(ObjectId id) {
        Ref r;
        r.id_ = id;
        return r;
    }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

/// Downcast with a type check: empty when the target is not a U.
template <class U, class T>
Ref<U> ref_cast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

}  // namespace hp
