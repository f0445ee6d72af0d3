#pragma once
// Physics components and queries (implemented on Bullet in PhysicsWorld.cpp; no Bullet type appears here).
//
// Colliders are components; an object with a Rigidbody moves as a body (a kinematic one follows its
// transform), the rest are static. Transforms are copied into the physics world at every fixed step
// and dynamic bodies' results copied back. Trigger reports: a pair in which one collider is a trigger
// and at least one of the two objects has a Rigidbody (kinematic counts) reports OnTriggerEnter once
// when they start to overlap and OnTriggerExit once when they stop, to the components of both objects —
// including when a collider is disabled, its object hidden or destroyed while inside the volume (the
// exit is then reported at the next fixed step, with the other collider still readable).
// Units: metres, seconds, kilograms, degrees; layer masks are bit masks of layer indices (LayerMask).
//
// Details of the model:
//  - A collider belongs to the nearest enabled Rigidbody on its object or an ancestor (attachedRigidbody);
//    colliders of one body never collide or report triggers with each other.
//  - Reports go, inside the fixed step, to every enabled component of each collider's object (and of
//    its Rigidbody's object when that is another one) whose object is active, exits before enters.
//    Two triggers report too; two static colliders never do.
//  - A collider destroyed while overlapping is reported to the other side as a read-only stand-in
//    collider (same type, fields, name, tag and layer, on an object outside every scene) that is
//    removed right after the report.
//  - Queries skip disabled colliders, colliders whose object is hidden and, for rays, colliders that
//    contain the ray's origin; SphereCast skips colliders the sphere overlaps at its start, while
//    SphereCastAll reports them at distance 0 with point (0, 0, 0) and the normal against the sweep.
//  - Shape fields (size, radius, center, isTrigger, terrain heights) edited after a collider joined are
//    picked up at the next fixed step or SyncTransforms(); transform changes are seen by the next query.
//  - Queries from several threads: after SyncTransforms(), and for as long as no transform moves, no
//    collider, body or terrain joins, leaves or is edited and no physics setting changes, the queries
//    (Raycast, RaycastAny, RaycastAll, SphereCast, SphereCastAll, SphereCastFirst, OverlapSphere,
//    CheckSphere) may be called from any number of threads at once and give the answers they give one
//    at a time. Their collider filters must only read. Anything that changes the scene in that time
//    makes the next query bring the physics world up to date inside the query, which is not safe then.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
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
    /// The enabled Rigidbody on this object or the nearest ancestor, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    /// World-space axis-aligned bounds of the shape (min, max).
    std::pair<Vector3, Vector3> bounds() const;
    /// World-space point of the shape closest to `p` (p itself when inside).
    Vector3 ClosestPoint(const Vector3& p) const;

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    uint64_t serial_;  // creation order (ties in query results)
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

/// The collision surface of the Terrain on the same object (added by the Terrain when missing). Its
/// `center` is not used; without a Terrain on its object it collides with nothing.
class TerrainCollider final : public Collider {};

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
    float mass = 1.0f;          ///< kilograms (values ≤ 0 act as a tiny mass)
    float drag = 0.0f;          ///< linear drag: the velocity is divided by 1 + drag × dt each fixed step
    float angularDrag = 0.05f;  ///< the same for the angular velocity
    bool useGravity = true;     ///< Physics::gravity() applies
    bool isKinematic = false;   ///< follows its transform: no gravity, forces or collisions move it
    RigidbodyConstraints constraints = RigidbodyConstraints::None;  ///< frozen world axes (flags)
    CollisionDetectionMode collisionDetectionMode =
        CollisionDetectionMode::Discrete;  ///< non-Discrete: swept

    /// Linear velocity in m/s (world), as of the last fixed step or as last set.
    Vector3 velocity() const;
    /// Sets the linear velocity (m/s, world); the body moves with it from the next fixed step. Frozen
    /// position axes keep no velocity. No effect on the motion of a kinematic body.
    void setVelocity(const Vector3& v);
    /// Angular velocity in degrees per second about the world axes.
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& v);
    /// Adds a force (world) applied at the next fixed step: Force in newtons (continuous over the step),
    /// Acceleration in m/s² (mass ignored), Impulse in N·s, VelocityChange in m/s (mass ignored).
    /// Ignored by kinematic bodies.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Moves the body to a world position / rotation at the next fixed step. A kinematic body moved
    /// this way pushes dynamic bodies with its speed; one moved through its transform jumps there and
    /// only pushes overlapped bodies out. A dynamic body is placed there.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);
    /// World position of the body (its object's position).
    Vector3 position() const;
    /// True when the body came to rest and the simulation stopped moving it (until touched or woken).
    bool IsSleeping() const;
    /// Makes a sleeping body move again at the next fixed step.
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    Vector3 velocity_{0.0f};
    Vector3 angularVelocity_{0.0f};  // degrees per second
    Vector3 pendingForce_{0.0f};
    Vector3 pendingImpulse_{0.0f};
    Vector3 pendingAcceleration_{0.0f};
    Vector3 pendingVelocityChange_{0.0f};
    std::optional<Vector3> pendingPosition_;
    std::optional<Quaternion> pendingRotation_;
    bool velocityWritten_ = false;
    bool angularVelocityWritten_ = false;
    bool wakeRequested_ = false;
    bool sleeping_ = false;
};

/// A height field terrain: `heights` is a row-major grid of `resolution` × `resolution` samples in
/// [0, 1] scaled by size.y, spanning size.x × size.z from the object's position (its minimum corner).
class Terrain final : public Component {
public:
    Vector3 size{100.0f, 10.0f, 100.0f};
    int resolution = 2;
    std::vector<float> heights;  ///< resolution² samples; empty = flat at the object's height
    /// World height (y) of the terrain surface under a world position (bilinear; clamped to the edges).
    /// A grid whose `heights` do not hold resolution² values (resolution ≥ 2) samples as flat. The
    /// collision surface splits each cell into two triangles along its (x, z)–(x + 1, z + 1) diagonal,
    /// so inside a cell whose corners are not coplanar a ray may hit slightly off the sampled height.
    float SampleHeight(const Vector3& worldPosition) const;
    /// The terrain that game code samples (the first enabled one, in the order they were enabled), or
    /// nullptr when there is none.
    static Terrain* activeTerrain();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

/// Result of a ray or sweep query.
struct RaycastHit {
    Vector3 point{0.0f};    ///< world point of contact
    Vector3 normal{0.0f};   ///< surface normal at the point (unit, facing the query)
    float distance = 0.0f;  ///< along the ray / distance the sphere's centre travelled, metres
    Ref<Collider> collider;
    /// The hit collider's transform (empty when it is gone).
    Ref<Transform> transform() const;
    /// The hit collider's attached Rigidbody (empty for a static collider).
    Ref<Rigidbody> rigidbody() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

/// A caller's test of a collider for one query: refers to the callable, which must outlive the call.
/// It is called while the world is searched, so it may only read: no physics query, no scene change.
class ColliderFilter {
public:
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, ColliderFilter> &&
             std::is_invocable_r_v<bool, const F&, const Collider&>)
        ColliderFilter(const F& f)  // NOLINT: converts from any callable
        : target_(&f),
          call_([](const void* t, const Collider& c) -> bool { return (*static_cast<const F*>(t))(c); }) {}
    bool operator()(const Collider& c) const { return call_(target_, c); }

private:
    const void* target_;
    bool (*call_)(const void*, const Collider&);
};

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

    /// Nearest hit of a ray from `origin` along `direction` (normalised here) within `maxDistance`
    /// (metres); nullopt when nothing is hit or the direction is zero.
    static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                             float maxDistance = 1e30f, int layerMask = DefaultRaycastLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Whether Raycast with the same arguments would hit anything; stops at the first collider found.
    static bool RaycastAny(const Vector3& origin, const Vector3& direction, float maxDistance = 1e30f,
                           int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Every hit of the ray, one per collider, nearest first (ties in collider creation order).
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = 1e30f, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Nearest hit of a sphere of `radius` (metres) swept from `origin` along `direction` over
    /// `maxDistance`; colliders the sphere overlaps at the start are not reported.
    static std::optional<RaycastHit> SphereCast(
        const Vector3& origin, float radius, const Vector3& direction, float maxDistance = 1e30f,
        int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Every collider the swept sphere touches, nearest first (ties in collider creation order).
    static std::vector<RaycastHit> SphereCastAll(
        const Vector3& origin, float radius, const Vector3& direction, float maxDistance = 1e30f,
        int layerMask = AllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// The first of SphereCastAll's hits (same arguments, same order) whose collider `accept` takes,
    /// without collecting the others: colliders `accept` refuses are not tested against the sphere.
    static std::optional<RaycastHit> SphereCastFirst(
        const Vector3& origin, float radius, const Vector3& direction, float maxDistance, int layerMask,
        ColliderFilter accept, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping (or touching) a sphere, in creation order.
    static std::vector<Ref<Collider>> OverlapSphere(
        const Vector3& center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// True when any collider overlaps the sphere.
    static bool CheckSphere(const Vector3& center, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Writes the transforms of the scene into the physics world now (after teleporting objects, and
    /// before queries from several threads: see the notes at the top).
    static void SyncTransforms();
    /// Brings the physics world up to date as the next query would (only what moved since the last
    /// query): what a query would have done first, done now, so that queries from several threads
    /// may follow.
    static void PrepareQueries();
    /// Changes whenever a collider, body or terrain joins or leaves the physics world and at every
    /// fixed step. While it and Transform::changeCount() stay the same, a query gives the answer it
    /// gave before.
    static uint64_t StructureRevision();
};

}  // namespace hp
