// Physics components, their geometry, the Physics query facade and their reflection. The Bullet side
// lives in PhysicsWorld.cpp.

#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/ColliderGeometry.h"
#include "platform/physics/PhysicsWorld.h"

namespace hp {

namespace {

// The last serial handed out. The constructor increments it first, so the first collider gets 1
// and 0 belongs to none.
uint64_t g_colliderSerial = 0;

float maxComponent(const Vector3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// axis must be 0, 1 or 2, because it indexes the vector directly; geometryOf clamps a capsule's
// direction for this reason.
Vector3 unitAxis(int axis) {
    Vector3 a(0.0f);
    a[axis] = 1.0f;
    return a;
}

// At least two samples per side are needed to form one cell. The resolution is tested first, so a
// negative one is never converted to size_t, and the product is taken in size_t because a large
// resolution squared would overflow int.
bool gridFits(const Terrain& t) {
    return t.resolution >= 2 && t.heights.size() == static_cast<size_t>(t.resolution) * t.resolution;
}

/// Height in metres above the terrain's object at local (x, z), bilinear over the grid.
float localHeight(const Terrain& t, float x, float z) {
    // Every later index relies on this check; a grid that does not fit reads as flat, in line with
    // terrainGrid().
    if (!gridFits(t)) return 0.0f;
    const int n = t.resolution;
    // Positions beyond the footprint are clamped to its edge, and a side of zero or negative
    // length uses the first sample instead of dividing by it. With n = 3, size.x = 10 and x = 7.5,
    // u is 0.75 and fx is 1.5, so the cell starts at column 1 and tx is 0.5.
    float u = t.size.x > 0.0f ? Mathf::Clamp01(x / t.size.x) : 0.0f;
    float v = t.size.z > 0.0f ? Mathf::Clamp01(z / t.size.z) : 0.0f;
    float fx = u * static_cast<float>(n - 1);
    float fz = v * static_cast<float>(n - 1);
    // At the far edge fx equals n - 1, and x0 + 1 would run off the grid. Limiting x0 to n - 2
    // keeps the last cell and lets tx become 1, which yields the last sample exactly.
    int x0 = std::min(static_cast<int>(fx), n - 2);
    int z0 = std::min(static_cast<int>(fz), n - 2);
    float tx = fx - static_cast<float>(x0);
    float tz = fz - static_cast<float>(z0);
    // Rows run along z and columns along x: with n = 3, column 1 of row 2 is element 7.
    auto at = [&](int ix, int iz) { return t.heights[static_cast<size_t>(iz) * n + ix]; };
    float h0 = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
    float h1 = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
    // Blends along x on two rows, then along z between them. Stored heights are relative and
    // become metres through size.y.
    return (h0 + (h1 - h0) * tz) * t.size.y;
}

}  // namespace

// ---- geometry ----

ColliderGeometry::Kind kindOf(const Collider& c) {
    // Whatever is not a box, sphere or capsule counts as terrain. A new collider type must be
    // added here and in the switches over Kind, or it gets terrain geometry, or none when its
    // object has no Terrain.
    if (dynamic_cast<const BoxCollider*>(&c)) return ColliderGeometry::Kind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ColliderGeometry::Kind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ColliderGeometry::Kind::Capsule;
    return ColliderGeometry::Kind::Terrain;
}

std::optional<ColliderGeometry> geometryOf(const Collider& c) {
    return geometryOf(c, kindOf(c));
}

// The kind must be the collider's real one, since the static_casts below trust it without a check.
std::optional<ColliderGeometry> geometryOf(const Collider& c, ColliderGeometry::Kind kind) {
    const Transform& t = c.transform();
    ColliderGeometry g;
    g.kind = kind;
    if (kind == ColliderGeometry::Kind::Terrain) {
        const Terrain* terrain = c.GetComponent<Terrain>();
        if (!terrain) return std::nullopt;
        // A terrain takes only its object's position; rotation, scale and the collider's center
        // are left out, as they are in SampleHeight().
        g.position = t.position();
        g.terrain = terrain;
        return g;
    }
    // Mirrored objects have negative scales; the absolute value keeps extents and radii from
    // turning negative.
    const Vector3 scale = glm::abs(t.lossyScale());
    g.position = t.TransformPoint(c.center);
    g.rotation = t.rotation();
    switch (kind) {
        case ColliderGeometry::Kind::Box:
            // A size of 2 with a scale of 3 gives a half extent of 3.
            g.halfExtents = glm::abs(static_cast<const BoxCollider&>(c).size) * scale * 0.5f;
            break;
        case ColliderGeometry::Kind::Sphere:
            // A sphere stays round under uneven scale by using the largest factor: radius 0.5 with
            // scale (1, 2, 3) becomes 1.5.
            g.radius = std::fabs(static_cast<const SphereCollider&>(c).radius) * maxComponent(scale);
            break;
        case ColliderGeometry::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            g.axis = Mathf::Clamp(capsule.direction, 0, 2);
            // The radius grows with the larger of the two scales across the axis, picked by
            // stepping round the axes modulo 3. For a y capsule of radius 0.5 and height 2 with
            // scale (1, 3, 2), the radius is 0.5 * 2 = 1, the half height is 3 and the half
            // segment is 2.
            float radial = std::max(scale[(g.axis + 1) % 3], scale[(g.axis + 2) % 3]);
            g.radius = std::fabs(capsule.radius) * radial;
            float halfHeight = std::fabs(capsule.height) * scale[g.axis] * 0.5f;
            // The height includes both caps. When it is less than the diameter, the segment
            // shrinks to zero and the capsule becomes a sphere.
            g.halfSegment = std::max(0.0f, halfHeight - g.radius);
            break;
        }
        case ColliderGeometry::Kind::Terrain:
            break;
    }
    return g;
}

Vector3 closestPoint(const ColliderGeometry& g, const Vector3& p) {
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            // In the box's own frame the nearest point is a clamp per axis: with half extents of
            // 1, local (3, 0.5, 0) becomes (1, 0.5, 0).
            Vector3 local = glm::inverse(g.rotation) * (p - g.position);
            Vector3 clamped = glm::clamp(local, -g.halfExtents, g.halfExtents);
            // Clamping leaves values in range untouched, so the exact comparison detects an inside
            // point. Returning p itself avoids the rounding of rotating it there and back.
            if (clamped == local) return p;
            return g.position + g.rotation * clamped;
        }
        case ColliderGeometry::Kind::Sphere: {
            Vector3 d = p - g.position;
            float len = glm::length(d);
            // Also covers a point exactly at the centre, where the division below would be by
            // zero.
            if (len <= g.radius) return p;
            return g.position + d / len * g.radius;
        }
        case ColliderGeometry::Kind::Capsule: {
            Vector3 axis = g.rotation * unitAxis(g.axis);
            // Finds the nearest point q on the segment between the cap centres, then treats the
            // rest as a sphere around q. For an upright capsule at the origin with half segment 2
            // and radius 1, the point (4, 5, 0) gives q = (0, 2, 0), a distance of 5 and the
            // result (0.8, 2.6, 0).
            float s = Mathf::Clamp(glm::dot(p - g.position, axis), -g.halfSegment, g.halfSegment);
            Vector3 q = g.position + axis * s;
            Vector3 d = p - q;
            float len = glm::length(d);
            if (len <= g.radius) return p;
            return q + d / len * g.radius;
        }
        case ColliderGeometry::Kind::Terrain: {
            const Terrain& t = *g.terrain;
            // The point is first moved onto the terrain's footprint; a negative size counts as an
            // empty side.
            float x = Mathf::Clamp(p.x - g.position.x, 0.0f, std::max(0.0f, t.size.x));
            float z = Mathf::Clamp(p.z - g.position.z, 0.0f, std::max(0.0f, t.size.z));
            float y = g.position.y + localHeight(t, x, z);
            // Holds for a point that clamping did not move and that lies on or below the surface,
            // which counts as inside. Any other point gets the surface point at the clamped x and
            // z.
            bool above = x == p.x - g.position.x && z == p.z - g.position.z && p.y <= y;
            if (above) return p;
            return {g.position.x + x, y, g.position.z + z};
        }
    }
    return p;
}

std::pair<Vector3, Vector3> boundsOf(const ColliderGeometry& g) {
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            glm::mat3 r = glm::mat3_cast(g.rotation);
            Vector3 ext(0.0f);
            // The columns of r are the box's axes in the world; adding their absolute values, each
            // times its half extent, gives the furthest reach on every world axis. A cube with
            // half extents of 1 turned 45 degrees about y reaches about 1.414 in x and z, and 1 in
            // y.
            for (int i = 0; i < 3; ++i) ext += glm::abs(r[i]) * g.halfExtents[i];
            return {g.position - ext, g.position + ext};
        }
        case ColliderGeometry::Kind::Sphere:
            return {g.position - Vector3(g.radius), g.position + Vector3(g.radius)};
        case ColliderGeometry::Kind::Capsule: {
            // The segment's reach depends on its direction, while the radius adds equally on every
            // axis: an upright capsule with half segment 2 and radius 1 gives (1, 3, 1).
            Vector3 ext = glm::abs(g.rotation * unitAxis(g.axis)) * g.halfSegment + Vector3(g.radius);
            return {g.position - ext, g.position + ext};
        }
        case ColliderGeometry::Kind::Terrain: {
            // Builds a scaled copy of all heights to find their range, so the cost grows with the
            // square of the resolution.
            TerrainGrid grid = terrainGrid(*g.terrain);
            Vector3 lo = g.position + Vector3(0.0f, grid.minHeight, 0.0f);
            Vector3 hi = g.position + Vector3(g.terrain->size.x, grid.maxHeight, g.terrain->size.z);
            // Sorted per axis, because a negative size.x or size.z would put hi below lo.
            return {glm::min(lo, hi), glm::max(lo, hi)};
        }
    }
    return {g.position, g.position};
}

// Empty heights are accepted as a deliberate flat terrain, so OnEnable() warns only about a count
// that does not fit.
bool terrainGridValid(const Terrain& t) {
    return t.heights.empty() || gridFits(t);
}

TerrainGrid terrainGrid(const Terrain& t) {
    TerrainGrid grid;
    if (!gridFits(t)) {
        // Four zeros match the default resolution of 2, and the default height range of 0 to 0 is
        // right for them.
        grid.heights.assign(4, 0.0f);
        return grid;
    }
    grid.resolution = t.resolution;
    grid.heights.resize(t.heights.size());
    // Scaling comes before the search for the range, so a negative size.y cannot swap the minimum
    // and the maximum.
    for (size_t i = 0; i < t.heights.size(); ++i) grid.heights[i] = t.heights[i] * t.size.y;
    // Both iterators can be dereferenced, since a fitting grid has at least four values.
    auto [lo, hi] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    grid.minHeight = *lo;
    grid.maxHeight = *hi;
    return grid;
}

// ---- Collider ----

Collider::Collider() : serial_(++g_colliderSerial) {}

// Searches the collider's own object first, then its parents up to the root, and returns the first
// enabled body. A disabled body does not end the search, so a collider can belong to a body
// further up. The walk is repeated on each call and follows changes in the hierarchy.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
            if (rb->enabled()) return rb;
    }
    return nullptr;
}

// Computed from the current transform rather than from the physics world, so it needs no
// SyncTransforms() first. A terrain collider without a Terrain gives an empty box at its object's
// position.
std::pair<Vector3, Vector3> Collider::bounds() const {
    auto g = geometryOf(*this);
    if (!g) {
        Vector3 p = transform().position();
        return {p, p};
    }
    return boundsOf(*g);
}

Vector3 Collider::ClosestPoint(const Vector3& p) const {
    auto g = geometryOf(*this);
    return g ? closestPoint(*g, p) : p;
}

// Without a current world nothing is registered, and this class does not retry until it is enabled
// again.
void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->add(*this);
}
void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->remove(*this);
}
// Removes the collider even if OnDisable() already has, so the world's remove must accept one it
// no longer holds.
void Collider::OnDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->remove(*this);
}

// ---- Rigidbody ----

Vector3 Rigidbody::velocity() const {
    return velocity_;
}
// The value is readable through velocity() at once, while the flag marks it as set from outside.
// The flag is raised even when the value is unchanged.
void Rigidbody::setVelocity(const Vector3& v) {
    velocity_ = v;
    velocityWritten_ = true;
}
Vector3 Rigidbody::angularVelocity() const {
    return angularVelocity_;
}
void Rigidbody::setAngularVelocity(const Vector3& v) {
    angularVelocity_ = v;
    angularVelocityWritten_ = true;
}

// Each mode has its own sum, so calls add up: two Force calls of (1, 0, 0) leave (2, 0, 0)
// pending. Nothing is applied here, and velocity() and IsSleeping() return the same as before the
// call.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration_ += force;
            break;
        case ForceMode::Impulse:
            pendingImpulse_ += force;
            break;
        case ForceMode::VelocityChange:
            pendingVelocityChange_ += force;
            break;
    }
}

// Keeps only the latest target, so a second call replaces the first instead of adding to it.
// position() reads the transform and does not show the pending target.
void Rigidbody::MovePosition(const Vector3& p) {
    pendingPosition_ = p;
}
void Rigidbody::MoveRotation(const Quaternion& q) {
    // Normalized here so that a quaternion with accumulated rounding error is not stored as a
    // rotation that also scales.
    pendingRotation_ = glm::normalize(q);
}
Vector3 Rigidbody::position() const {
    return transform().position();
}
bool Rigidbody::IsSleeping() const {
    return sleeping_;
}
// Clears the sleeping state immediately, so IsSleeping() is false right after the call; the
// request itself is kept in a separate flag.
void Rigidbody::WakeUp() {
    wakeRequested_ = true;
    sleeping_ = false;
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->add(*this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->remove(*this);
}
void Rigidbody::OnDestroy() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->remove(*this);
}

// ---- Terrain ----

float Terrain::SampleHeight(const Vector3& worldPosition) const {
    // Only the object's position matters, not its rotation or scale. With the object at y = 10, a
    // size.y of 20 and a stored height of 0.25, the result is 15. Outside the footprint the edge
    // height applies, and an unusable grid gives the object's own y.
    Vector3 origin = transform().position();
    return origin.y + localHeight(*this, worldPosition.x - origin.x, worldPosition.z - origin.z);
}

Terrain* Terrain::activeTerrain() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->activeTerrain() : nullptr;
}

// Gives the terrain a collider on the same object, which is where geometryOf() looks for the
// Terrain. One that is already present is kept, along with its settings.
void Terrain::Awake() {
    if (!GetComponent<TerrainCollider>()) gameObject().AddComponent<TerrainCollider>();
}

void Terrain::OnEnable() {
    // Only reports the problem; the terrain is still registered. Heights changed later are checked
    // again on every sample through gridFits(), but without a message.
    if (!terrainGridValid(*this)) {
        log::Warning("Terrain '{}': {} heights do not fill a {} x {} grid; the terrain is flat", name(),
                     heights.size(), resolution, resolution);
    }
    if (PhysicsWorld* w = PhysicsWorld::current()) w->add(*this);
}
void Terrain::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->remove(*this);
}

// ---- RaycastHit ----

Ref<Transform> RaycastHit::transform() const {
    // The collider reference can be empty, and then the result is empty too.
    Collider* c = collider.get();
    return c ? Ref<Transform>(c->transform()) : Ref<Transform>();
}
Ref<Rigidbody> RaycastHit::rigidbody() const {
    // Looked up when asked, not when the hit was made, so changes to bodies or parents since the
    // query show in the result.
    Collider* c = collider.get();
    return c ? Ref<Rigidbody>(c->attachedRigidbody()) : Ref<Rigidbody>();
}

// ---- Physics ----

namespace {

// The query's own choice wins; only UseGlobal falls through to the world's setting. The world must
// exist, so callers check it before they evaluate this.
bool hitsTriggers(const PhysicsWorld& w, QueryTriggerInteraction q) {
    switch (q) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return w.queriesHitTriggers;
}

/// Unit direction, or nullopt for a zero or non-finite one.
std::optional<Vector3> unitDirection(const Vector3& d) {
    float len = glm::length(d);
    // Written as a negated comparison so that NaN fails as well. The finite test also rejects very
    // long vectors whose squared length overflows float: (1e20, 0, 0) has an infinite length here.
    if (!(len > 1e-12f) || !std::isfinite(len)) return std::nullopt;
    return d / len;
}

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Without a world, reads give these defaults and setGravity() has no effect, so a value set too
// early is lost.
Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->gravity : Vector3(0.0f, -9.81f, 0.0f);
}
void Physics::setGravity(const Vector3& g) {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->gravity = g;
}
bool Physics::queriesHitTriggers() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->queriesHitTriggers : true;
}
void Physics::setQueriesHitTriggers(bool v) {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->queriesHitTriggers = v;
}

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    // The negated comparison also refuses a NaN distance, while an infinite one passes. Since the
    // direction is normalized, its length does not stretch the ray: (0, 0, 10) with a distance of
    // 5 reaches 5 units.
    if (!w || !dir || !finite(origin) || !(maxDistance > 0.0f)) return std::nullopt;
    return w->raycastNearest(origin, *dir, maxDistance, layerMask, hitsTriggers(*w, q));
}

bool Physics::RaycastAny(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                         QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    if (!w || !dir || !finite(origin) || !(maxDistance > 0.0f)) return false;
    return w->raycastAny(origin, *dir, maxDistance, layerMask, hitsTriggers(*w, q));
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    if (!w || !dir || !finite(origin) || !(maxDistance > 0.0f)) return {};
    return w->raycast(origin, *dir, maxDistance, layerMask, hitsTriggers(*w, q), true);
}

std::optional<RaycastHit> Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                              float maxDistance, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    // A distance of zero is refused here, unlike in SphereCastAll() and SphereCastFirst(), which
    // accept it.
    if (!w || !dir || !finite(origin) || !(maxDistance > 0.0f) || !std::isfinite(radius)) return std::nullopt;
    auto hits = w->sphereCast(origin, radius, *dir, maxDistance, layerMask, hitsTriggers(*w, q), false);
    if (hits.empty()) return std::nullopt;
    // Takes the front entry as the answer, so this relies on the world putting the hit to report
    // first.
    return hits.front();
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    // Zero distance is allowed, which tests the sphere at its starting place; a usable direction
    // is still required.
    if (!w || !dir || !finite(origin) || !(maxDistance >= 0.0f) || !std::isfinite(radius)) return {};
    return w->sphereCast(origin, radius, *dir, maxDistance, layerMask, hitsTriggers(*w, q), true);
}

std::optional<RaycastHit> Physics::SphereCastFirst(const Vector3& origin, float radius,
                                                   const Vector3& direction, float maxDistance, int layerMask,
                                                   ColliderFilter accept, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    auto dir = unitDirection(direction);
    if (!w || !dir || !finite(origin) || !(maxDistance >= 0.0f) || !std::isfinite(radius))
        return std::nullopt;
    // accept is passed on to the world, so the filter takes part in choosing the hit instead of
    // being applied to a finished result.
    return w->sphereCastFirst(origin, radius, *dir, maxDistance, layerMask, hitsTriggers(*w, q), accept);
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                                  QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    // A radius of zero is valid; a negative or NaN radius gives an empty result.
    if (!w || !finite(center) || !(radius >= 0.0f)) return {};
    return w->overlapSphere(center, radius, layerMask, hitsTriggers(*w, q), false);
}

bool Physics::CheckSphere(const Vector3& center, float radius, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::current();
    if (!w || !finite(center) || !(radius >= 0.0f)) return false;
    // Passes true where OverlapSphere() passes false, and uses only whether the result is empty.
    return !w->overlapSphere(center, radius, layerMask, hitsTriggers(*w, q), true).empty();
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->syncTransforms();
}

void Physics::PrepareQueries() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->prepareQueries();
}

// Returns 0 when there is no world.
uint64_t Physics::StructureRevision() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->structureRevision() : 0;
}

// ---- reflection ----

HP_ENUM(ForceMode)
    .value("Force", ForceMode::Force)
    .value("Acceleration", ForceMode::Acceleration)
    .value("Impulse", ForceMode::Impulse)
    .value("VelocityChange", ForceMode::VelocityChange);

HP_ENUM(CollisionDetectionMode)
    .value("Discrete", CollisionDetectionMode::Discrete)
    .value("Continuous", CollisionDetectionMode::Continuous)
    .value("ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic)
    .value("ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative);

HP_ENUM(RigidbodyConstraints)
    .value("None", RigidbodyConstraints::None)
    .value("FreezePositionX", RigidbodyConstraints::FreezePositionX)
    .value("FreezePositionY", RigidbodyConstraints::FreezePositionY)
    .value("FreezePositionZ", RigidbodyConstraints::FreezePositionZ)
    .value("FreezeRotationX", RigidbodyConstraints::FreezeRotationX)
    .value("FreezeRotationY", RigidbodyConstraints::FreezeRotationY)
    .value("FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ)
    .value("FreezePosition", RigidbodyConstraints::FreezePosition)
    .value("FreezeRotation", RigidbodyConstraints::FreezeRotation)
    .value("FreezeAll", RigidbodyConstraints::FreezeAll);

HP_ENUM(QueryTriggerInteraction)
    .value("UseGlobal", QueryTriggerInteraction::UseGlobal)
    .value("Ignore", QueryTriggerInteraction::Ignore)
    .value("Collide", QueryTriggerInteraction::Collide);

// attachedRigidbody has a getter only, because it is found by searching the parents and is not
// stored.
HP_REFLECT(Collider)
    .field("isTrigger", &Collider::isTrigger)
    .field("center", &Collider::center)
    .property("attachedRigidbody", [](Collider& c) { return Ref<Rigidbody>(c.attachedRigidbody()); });

HP_REFLECT(BoxCollider).base<Collider>().field("size", &BoxCollider::size);

HP_REFLECT(SphereCollider).base<Collider>().field("radius", &SphereCollider::radius);

HP_REFLECT(CapsuleCollider)
    .base<Collider>()
    .field("radius", &CapsuleCollider::radius)
    .field("height", &CapsuleCollider::height)
    .field("direction", &CapsuleCollider::direction);

HP_REFLECT(TerrainCollider).base<Collider>();

// Both velocities go through their setters, so a reflected write also raises the written flag;
// binding the members directly would skip it. position is read-only here, and moving goes through
// MovePosition.
HP_REFLECT(Rigidbody)
    .field("mass", &Rigidbody::mass)
    .field("drag", &Rigidbody::drag)
    .field("angularDrag", &Rigidbody::angularDrag)
    .field("useGravity", &Rigidbody::useGravity)
    .field("isKinematic", &Rigidbody::isKinematic)
    .field("constraints", &Rigidbody::constraints)
    .field("collisionDetectionMode", &Rigidbody::collisionDetectionMode)
    .property(
        "velocity", [](Rigidbody& rb) { return rb.velocity(); },
        [](Rigidbody& rb, Vector3 v) { rb.setVelocity(v); })
    .property(
        "angularVelocity", [](Rigidbody& rb) { return rb.angularVelocity(); },
        [](Rigidbody& rb, Vector3 v) { rb.setAngularVelocity(v); })
    .property("position", [](Rigidbody& rb) { return rb.position(); })
    .op("IsSleeping", &Rigidbody::IsSleeping)
    .op("WakeUp", &Rigidbody::WakeUp)
    .op("MovePosition", &Rigidbody::MovePosition);

// Writes to these fields run no check; the grid is tested again whenever heights are read.
HP_REFLECT(Terrain)
    .field("size", &Terrain::size)
    .field("resolution", &Terrain::resolution)
    .field("heights", &Terrain::heights)
    .op("SampleHeight", &Terrain::SampleHeight);

HP_REFLECT(Physics)
    .staticProperty(
        "gravity", [] { return Physics::gravity(); }, [](Vector3 g) { Physics::setGravity(g); })
    .staticProperty(
        "queriesHitTriggers", [] { return Physics::queriesHitTriggers(); },
        [](bool v) { Physics::setQueriesHitTriggers(v); });

}  // namespace hp
