/*
 * Creates a named object, places it, adds its collider and returns a reference, so that a test can
 * go on adding bodies, probes or tags to it. makeBox and makeSphere add no Rigidbody, which leaves
 * the object static until a test gives it one; makeCharacter brings its own, kinematic by default.
 * hitName turns a raycast result into text for comparison.
 */
#pragma once
// Builders for small physics scenes in tests: objects with one collider (and optionally a body).

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"

namespace hp::test {

inline GameObject& makeBox(const std::string& name, const Vector3& position, const Vector3& size,
                           bool trigger = false) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(position);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
}

inline GameObject& makeSphere(const std::string& name, const Vector3& position, float radius,
                              bool trigger = false) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(position);
    auto& s = o.AddComponent<SphereCollider>();
    s.radius = radius;
    s.isTrigger = trigger;
    return o;
}

/// A character as the game builds them: capsule (centre (0, 1, 0), radius 0.5, height 2) on a body.
inline GameObject& makeCharacter(const std::string& name, const Vector3& position, bool kinematic = true) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(position);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.isKinematic = kinematic;
    rb.constraints = RigidbodyConstraints::FreezeRotationY;
    auto& cap = o.AddComponent<CapsuleCollider>();
    // The object's position is at the feet: centre 1 and height 2 make the capsule span y 0 to 2
    // above it.
    cap.center = Vector3(0, 1, 0);
    cap.radius = 0.5f;
    cap.height = 2.0f;
    return o;
}

// Gives "none" both for a missed ray and for a hit whose collider reference is empty.
inline std::string hitName(const std::optional<RaycastHit>& hit) {
    return hit && hit->collider ? hit->collider->name() : "none";
}

}  // namespace hp::test
