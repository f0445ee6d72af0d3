#pragma once
// The physics system of an engine (one per Engine, registered as HP_ENGINE_SYSTEM(PhysicsWorld, 100)):
// a Bullet collision world holding one object per enabled collider (queries and trigger overlaps) and a
// Bullet dynamics world holding the static solids and one body per enabled Rigidbody.
//
// Each fixed step: shapes and transforms of static colliders and kinematic bodies are copied in (and
// dynamic bodies whose transform was moved by game code are placed there), the dynamics advance one
// step (gravity, drag, forces, frozen axes), dynamic bodies' poses and velocities are copied back, then
// trigger overlaps are compared with the previous step's and the enter/exit reports delivered.
// Game code reaches it through the components and the Physics queries (Physics.h).

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace hp {

class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    /// The physics system of the current engine, or nullptr when no engine runs.
    static PhysicsWorld* current();

    void fixedStep(float dt) override;
    void componentRemoved(Component& c) override;

    // ---- membership (called by the components' hooks) ----
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void add(Terrain& t);
    void remove(Terrain& t);
    /// First enabled terrain, or nullptr.
    Terrain* activeTerrain() const;

    // ---- queries (see Physics for the contract) ----
    /// Ray hits sorted nearest first; only the nearest when `all` is false. `direction` unit length.
    std::vector<RaycastHit> raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                    int layerMask, bool hitTriggers, bool all);
    /// The hit raycast(..., false) returns, without collecting the other hits.
    std::optional<RaycastHit> raycastNearest(const Vector3& origin, const Vector3& direction,
                                             float maxDistance, int layerMask, bool hitTriggers);
    /// Whether raycast(..., false) returns a hit; the ray stops at the first collider it finds.
    bool raycastAny(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                    bool hitTriggers);
    /// Sphere sweep hits sorted nearest first (start overlaps at 0 when `all`); only the nearest when
    /// `all` is false. `direction` unit length.
    std::vector<RaycastHit> sphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                       float maxDistance, int layerMask, bool hitTriggers, bool all);
    /// The first of sphereCast(..., true)'s hits whose collider `accept` takes. Colliders it refuses
    /// are left out before any shape test, and once a start overlap is found the sweep only looks at
    /// colliders that could still come before it (earlier ones touching at distance 0).
    std::optional<RaycastHit> sphereCastFirst(const Vector3& origin, float radius, const Vector3& direction,
                                              float maxDistance, int layerMask, bool hitTriggers,
                                              ColliderFilter accept);
    /// Colliders overlapping the sphere in creation order; stops at the first when `firstOnly`.
    std::vector<Ref<Collider>> overlapSphere(const Vector3& center, float radius, int layerMask,
                                             bool hitTriggers, bool firstOnly);
    /// Brings shapes and poses of the Bullet worlds up to date with the scene now. Until the scene
    /// changes again, the queries above only read (threads may share them; see Physics.h).
    void syncTransforms();
    /// The sync a query runs first (the moved transforms only), run now.
    void prepareQueries();
    /// See Physics::StructureRevision.
    uint64_t structureRevision() const;

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    /// Where queries find their candidate colliders: a grid of the colliders' boxes (true), or Bullet's
    /// own walk of its tree of every collider (false: the reference the grid is tested against, and
    /// not safe for threads). Both give the same answers.
    bool gridQueries = true;

    /// Colliders and bodies currently in the world (diagnostics and tests).
    size_t colliderCount() const;
    size_t bodyCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hp
