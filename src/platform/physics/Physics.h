#pragma once
// Physics components and queries (implemented on Bullet in Physics.cpp; no Bullet type appears here).
//
// Colliders are components; an object with a Rigidbody moves as a body (a kinematic one follows its
// transform), the rest are static. Transforms are copied into the physics world at every fixed step
// and dynamic bodies' results copied back. Trigger reports: a pair in which one collider is a trigger
// and at least one of the two objects has a Rigidbody (kinematic counts) reports OnTriggerEnter once
// when they start to overlap and OnTriggerExit once when they stop, to the components of both objects —
// including when a collider is disabled, its object hidden or destroyed while inside the volume (the
// exit is then reported at the next fixed step, with the other collider still readable).
// Units: metres, seconds, kilograms; layer masks are bit masks of layer indices (LayerMask).

#include <optional>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {

class Rigidbody;
class Terrain;

/// Base of every collider. `enabled` switches it out of the world.
class Collider : public Component {
public:
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in local space.
    Vector3 center{0.0f};
    /// The Rigidbody on this object or the nearest ancestor, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    /// World-space axis-aligned bounds of the shape (min, max).
    std::pair<Vector3, Vector3> bounds() const;
    /// World-space point of the shape closest to `p` (p itself when inside).
    Vector3 ClosestPoint(const Vector3& p) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

/// An oriented box of `size` (local axes) around `center`.
class BoxCollider final : public Collider {
public:
    Vector3 size{1.0f};
};

/// A sphere of `radius` (scaled by the largest axis of the object's scale).
class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
};

/// A capsule of total `height` and `radius` along `direction` (0 = x, 1 = y, 2 = z).
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool hasFlag(RigidbodyConstraints set, RigidbodyConstraints f) {
    return (static_cast<int>(set) & static_cast<int>(f)) != 0;
}

/// A body that moves its object (or, when kinematic, follows it and pushes others).
class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    /// Linear velocity in m/s (world).
    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& v);
    /// Adds a force (world) applied at the next fixed step.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Moves a kinematic body to a world position/rotation at the next fixed step.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);
    Vector3 position() const;
    bool IsSleeping() const;
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    Vector3 velocity_{0.0f};
    Vector3 angularVelocity_{0.0f};
    Vector3 pendingForce_{0.0f};
    Vector3 pendingImpulse_{0.0f};
};

/// A height field terrain: `heights` is a row-major grid of `resolution` × `resolution` samples in
/// [0, 1] scaled by size.y, spanning size.x × size.z from the object's position (its minimum corner).
class Terrain final : public Component {
public:
    Vector3 size{100.0f, 10.0f, 100.0f};
    int resolution = 2;
    std::vector<float> heights;  ///< resolution² samples; empty = flat at the object's height
    /// World height (y) of the terrain surface under a world position (bilinear; clamped to the edges).
    float SampleHeight(const Vector3& worldPosition) const;
    /// The terrain that game code samples (the first enabled one), or nullptr.
    static Terrain* activeTerrain();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Result of a ray or sweep query.
struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<Transform> transform() const;
    Ref<Rigidbody> rigidbody() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

/// Queries against every enabled collider in the loaded scenes.
class Physics {
public:
    static constexpr int DefaultRaycastLayers = ~(1 << 2);  ///< every layer but "Ignore Raycast"
    static constexpr int AllLayers = ~0;
    /// Gravity in m/s² (default (0, -9.81, 0)).
    static Vector3 gravity();
    static void setGravity(const Vector3& g);
    /// Whether queries hit triggers by default (true).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool v);

    /// Nearest hit of a ray from `origin` along `direction` (normalised here) within `maxDistance`.
    static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                             float maxDistance = 1e30f, int layerMask = DefaultRaycastLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Every hit of the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = 1e30f, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Nearest hit of a sphere of `radius` swept from `origin` along `direction` over `maxDistance`.
    static std::optional<RaycastHit> SphereCast(
        const Vector3& origin, float radius, const Vector3& direction, float maxDistance = 1e30f,
        int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Every collider the swept sphere touches, nearest first (ties in collider creation order).
    static std::vector<RaycastHit> SphereCastAll(
        const Vector3& origin, float radius, const Vector3& direction, float maxDistance = 1e30f,
        int layerMask = AllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping a sphere, in creation order.
    static std::vector<Ref<Collider>> OverlapSphere(
        const Vector3& center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Writes the transforms of the scene into the physics world now (after teleporting objects).
    static void SyncTransforms();
};

}  // namespace hp
