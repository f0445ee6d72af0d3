// The Bullet side of physics: two Bullet worlds mirroring the scene's colliders and bodies, the fixed
// step, trigger reports and the queries.
//
// The collision world ("query world") holds one static Bullet object per enabled collider, at the
// collider's world pose with its scaled shape; rays, sweeps, overlaps and trigger pairs are computed
// there, so every result names exactly one collider. The dynamics world holds the solid (non-trigger)
// static colliders as static objects and one btRigidBody per enabled Rigidbody whose compound shape
// gathers the solid colliders attached to it. Triggers take no part in the dynamics.
//
// Mirroring is lazy: membership changes mark the structure dirty, and a sync (at every fixed step, and
// before a query when the structure changed or any transform moved since the last sync) brings shapes
// and poses up to date. A sync looks only at the colliders on or below the transforms that changed
// since the last one (Transform::takeChanged); a structure change, or a change log that was not kept,
// makes it look at every collider. Edits of a collider's own fields (centre, size, radius, trigger
// flag) are looked for at every fixed step. Bullet objects that leave are freed at the next sync, once
// nothing refers to them.
//
// Queries find their candidates in a grid of the query objects' broadphase boxes (QueryGrid, kept by
// the sync) when they are short, and in the broadphase's two trees, walked with a stack of the query's
// own, when they are long. The sync gives a moved collider's box to the grid at once and to the
// broadphase only when its trees are read (a long query, Bullet's own walk, a large trigger), so a
// collider moved several times between those readers updates Bullet once. Trigger pairs are found from
// each trigger's box the same way. Rays and sweeps are bounded by the union of the colliders' boxes. Each
// candidate then gets the single-object test that Bullet's world walk would give it (rayTestSingle,
// objectQuerySingle, or the closest-points algorithm of a dispatcher of the calling thread's own), so answers
// do not depend on the search that found the candidates, nor on the order (ties go to the lower collider
// serial). Once the world is synced a query writes nothing shared but the broadphase's catching up
// (done once, under a lock, by the first query that needs it), and threads may query at once.
// `gridQueries` = false sends queries through Bullet's own world walk instead: the reference the tests
// compare with.

#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/ColliderGeometry.h"
#include "platform/physics/QueryGrid.h"

namespace hp {

HP_ENGINE_SYSTEM(PhysicsWorld, 100);

namespace {

// Broadphase groups of the query world: solids only pair with triggers there (trigger reports need no
// solid-solid pairs; queries do not use pairs at all).
constexpr int kTriggerGroup = 1 << 6;
constexpr int kSolidGroup = 1 << 7;

btVector3 toBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 toHp(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
btQuaternion toBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion toHp(const btQuaternion& q) {
    return glm::normalize(Quaternion(static_cast<float>(q.w()), static_cast<float>(q.x()),
                                     static_cast<float>(q.y()), static_cast<float>(q.z())));
}
btTransform makePose(const Vector3& p, const Quaternion& q) {
    return btTransform(toBt(q), toBt(p));
}

bool near(const btTransform& a, const btTransform& b) {
    const btScalar eps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    for (int i = 0; i < 3; ++i)
        if ((a.getBasis()[i] - b.getBasis()[i]).length2() > eps * eps) return false;
    return true;
}

/// Bullet's damping factor d per second ((1 - d)^dt per step) that matches a drag coefficient applied
/// as v /= 1 + drag * dt each step.
btScalar bulletDamping(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0;
    double keep = std::pow(1.0 + static_cast<double>(drag) * dt, -1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

/// What a stand-in for a destroyed collider copies (see Physics.h).
struct ColliderSnapshot {
    enum class Type { Box, Sphere, Capsule, Terrain } type = Type::Box;
    bool isTrigger = false;
    Vector3 center{0.0f};
    Vector3 size{1.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    std::string name;
    std::string tag;
    int layer = 0;
    Vector3 position{0.0f};
    Quaternion rotation = QuatIdentity;
    Vector3 scale{1.0f};
};

ColliderSnapshot snapshotOf(const Collider& c) {
    ColliderSnapshot s;
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        s.type = ColliderSnapshot::Type::Box;
        s.size = box->size;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        s.type = ColliderSnapshot::Type::Sphere;
        s.radius = sphere->radius;
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        s.type = ColliderSnapshot::Type::Capsule;
        s.radius = capsule->radius;
        s.height = capsule->height;
        s.direction = capsule->direction;
    } else {
        s.type = ColliderSnapshot::Type::Terrain;
    }
    s.isTrigger = c.isTrigger;
    s.center = c.center;
    s.name = c.gameObject().name();
    s.tag = c.gameObject().tag();
    s.layer = c.gameObject().layer();
    s.position = c.transform().position();
    s.rotation = c.transform().rotation();
    s.scale = c.transform().lossyScale();
    return s;
}

/// A collider's own fields as the last sync saw them.
struct ColliderFields {
    bool isTrigger = false;
    Vector3 center{0.0f};
    Vector3 size{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 0;
    bool operator==(const ColliderFields&) const = default;
};

ColliderFields fieldsOf(const Collider& c, ColliderGeometry::Kind kind) {
    ColliderFields f;
    f.isTrigger = c.isTrigger;
    f.center = c.center;
    switch (kind) {
        case ColliderGeometry::Kind::Box:
            f.size = static_cast<const BoxCollider&>(c).size;
            break;
        case ColliderGeometry::Kind::Sphere:
            f.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case ColliderGeometry::Kind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            f.radius = capsule.radius;
            f.height = capsule.height;
            f.direction = capsule.direction;
            break;
        }
        case ColliderGeometry::Kind::Terrain:
            break;
    }
    return f;
}

}  // namespace

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;  // valid while the entry is registered
    uint64_t serial = 0;
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::Box;
    bool hasGeometry = false;
    ColliderGeometry geometry;
    bool isTrigger = false;
    // Terrain source and the heights Bullet reads (kept alive with the shape).
    Vector3 terrainSize{0.0f};
    int terrainResolution = 0;
    std::vector<float> terrainHeights;
    TerrainGrid grid;

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> queryObject;
    bool inQueryWorld = false;
    uint32_t gridHandle = QueryGrid::kNone;  // its box in the query grid while in the query world
    QueryGrid::Box gridBox{};                // that box
    bool treeBehind = false;  // moved since the broadphase last took its box (listed in Impl::behind)
    bool bounded = false;     // its box counts towards Impl's world bounds
    btVector3 boundLo{0, 0, 0}, boundHi{0, 0, 0};
    std::unique_ptr<btCollisionObject> staticObject;
    bool inDynamics = false;
    BodyEntry* body = nullptr;  // body whose compound holds the shape
    ColliderFields fields;      // the collider's fields at the last sync of this entry
    uint64_t visit = 0;         // the sync pass that last found it below a moved transform
};

struct BodyEntry {
    Rigidbody* rb = nullptr;  // valid while the entry is registered
    struct Child {
        ColliderEntry* entry;
        btCollisionShape* shape;
        btTransform local;
    };
    std::vector<Child> children;          // what the compound holds
    std::vector<ColliderEntry*> members;  // solid colliders attached to it, by serial
    bool dirty = true;                    // members or their shapes or poses changed
    bool queued = false;                  // in Impl::dirtyBodies
    uint64_t joined = 0;                  // joining order
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body without solid colliders
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool kinematic = false;
    float mass = -1.0f;
    Vector3 writtenPosition{0.0f};
    Quaternion writtenRotation = QuatIdentity;
    bool written = false;
    Vector3 stepStart{0.0f};
    bool targetMove = false;  // this step's pose came from MovePosition / MoveRotation
};

struct PhysicsWorld::Impl {
    Impl(Engine& e, PhysicsWorld& w) : engine(e), owner(w) {
        dynamics.setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
    }
    ~Impl();

    Engine& engine;
    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher queryDispatcher{&config};
    btDbvtBroadphase queryBroadphase;
    btCollisionWorld queryWorld{&queryDispatcher, &queryBroadphase, &config};
    QueryGrid grid;  // the query objects' broadphase boxes, for short queries
    btCollisionDispatcher dynamicsDispatcher{&config};
    btDbvtBroadphase dynamicsBroadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dynamicsDispatcher, &dynamicsBroadphase, &solver, &config};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // by serial (creation order)
    std::unordered_map<const Collider*, ColliderEntry*> colliderIndex;
    // Registered colliders by their object's registry slot (a slot holds one object at a time, and an
    // object's colliders leave before it does).
    std::vector<std::vector<ColliderEntry*>> bySlot;
    std::vector<std::unique_ptr<BodyEntry>> bodies;  // in joining order
    std::unordered_map<const Rigidbody*, BodyEntry*> bodyIndex;
    std::vector<BodyEntry*> bodyBySlot;  // the same by the body's registry slot (the sync's lookup)
    // Bodies marked dirty since the last sync (a sync looks at these, not at every body).
    std::vector<BodyEntry*> dirtyBodies;
    uint64_t bodiesJoined = 0;
    std::vector<Ref<Terrain>> terrains;  // enabled terrains, in enabling order

    // Left the world; freed at the end of the next sync.
    std::vector<std::unique_ptr<ColliderEntry>> deadColliders;
    std::vector<std::unique_ptr<BodyEntry>> deadBodies;
    std::vector<std::unique_ptr<btCollisionShape>> deadShapes;

    bool structureDirty = false;
    uint64_t revision = 0;  // bumped by every membership change and fixed step
    uint64_t seenTransformChanges = ~uint64_t(0);
    uint64_t seenChangeLogEpoch = ~uint64_t(0);
    uint64_t syncPass = 0;
    // Scratch of the sync, kept to reuse their storage.
    std::vector<ColliderEntry*> moved;
    std::vector<const Transform*> stack;
    std::vector<BodyEntry::Child> wanted;

    // The query broadphase takes a moved collider's box only when something reads the broadphase (its
    // trees, its pairs): `behind` lists the colliders it is behind for, `treeBehind` says the list is not
    // empty. Threads that query at once bring it up to date under `treeLock`, the first one for all.
    mutable std::vector<ColliderEntry*> behind;
    mutable std::atomic<bool> treeBehind{false};
    mutable std::mutex treeLock;
    // The union of the colliders' boxes (each grown by the contact threshold), which bounds every ray
    // and sweep. Kept up to date as boxes move while the union stays put; otherwise marked stale and
    // made again from every box by the next query that reads it.
    mutable btVector3 boundsLo{0, 0, 0}, boundsHi{0, 0, 0};
    mutable std::atomic<bool> boundsStale{false};
    mutable std::mutex boundsLock;
    size_t boundedCount = 0;

    // Trigger overlaps reported so far, by the two colliders' serials (lower first).
    struct Pair {
        Ref<Collider> a, b;
    };
    std::map<std::pair<uint64_t, uint64_t>, Pair> overlaps;
    std::map<uint64_t, ColliderSnapshot> snapshots;  // colliders that left while overlapping

    static ColliderEntry* entryOf(const btCollisionObject* o) {
        return o ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
    }
    /// Whether a query with this mask and trigger setting sees the collider of `e`.
    static bool accepts(const ColliderEntry* e, int layerMask, bool hitTriggers) {
        if (!e || !e->collider) return false;
        return accepts(e->collider->gameObject(), e->collider->isTrigger, layerMask, hitTriggers);
    }
    /// The same for the collider of a grid key.
    static bool accepts(const QueryGrid::Key& k, int layerMask, bool hitTriggers) {
        return accepts(*k.object, k.collider->isTrigger, layerMask, hitTriggers);
    }
    static bool accepts(const GameObject& object, const bool& isTrigger, int layerMask, bool hitTriggers) {
        int layer = object.layer();
        if (layer < 0 || layer > 31 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) return false;
        return hitTriggers || !isTrigger;
    }

    void sync(bool full);
    std::vector<ColliderEntry*>* collidersOn(const GameObject& o) {
        uint32_t slot = o.id().index;
        return slot < bySlot.size() && !bySlot[slot].empty() ? &bySlot[slot] : nullptr;
    }
    /// Gives the query broadphase the boxes of the colliders that moved since it last took them. Safe
    /// while other threads query.
    void catchUpTree() const;
    void setBound(ColliderEntry& e, const btVector3& lo, const btVector3& hi);
    void dropBound(ColliderEntry& e);
    void indexPut(ColliderEntry& e, const QueryGrid::Box& box);
    void indexDrop(ColliderEntry& e);
    template <class F>
    void forEachOnSegment(const btVector3& from, const btVector3& to, const btVector3& extentMin,
                          const btVector3& extentMax, F&& f) const;
    template <class F>
    void forEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const;
    void syncCollider(ColliderEntry& e, bool full, bool relink);
    void detach(ColliderEntry& e);
    void setBody(ColliderEntry& e, BodyEntry* body);
    void rebuildShape(ColliderEntry& e);
    btTransform shapePose(const ColliderEntry& e) const;
    btTransform localInBody(const ColliderEntry& e, const BodyEntry& b) const;
    /// Whether b's compound already holds its members' shapes at their poses (fills `wanted`).
    bool compoundCurrent(const BodyEntry& b);
    void syncBody(BodyEntry& b);
    void markDirty(BodyEntry& b) {
        b.dirty = true;
        if (b.queued) return;
        b.queued = true;
        dirtyBodies.push_back(&b);
    }
    void applyKind(BodyEntry& b);
    void addBody(BodyEntry& b);
    void preStep(BodyEntry& b, float dt);
    void postStep(BodyEntry& b);
    void updateTriggers();
    void deliver(Collider& self, Collider& other, bool enter);
    bool touching(ColliderEntry& a, ColliderEntry& b);
    float reach(const Vector3& origin) const;
};

PhysicsWorld::Impl::~Impl() {
    for (auto* list : {&colliders, &deadColliders}) {
        for (auto& e : *list) {
            if (e->inQueryWorld) queryWorld.removeCollisionObject(e->queryObject.get());
            if (e->inDynamics) dynamics.removeCollisionObject(e->staticObject.get());
            e->inQueryWorld = e->inDynamics = false;
        }
    }
    for (auto* list : {&bodies, &deadBodies}) {
        for (auto& b : *list) {
            if (b->inWorld) dynamics.removeRigidBody(b->body.get());
            b->inWorld = false;
        }
    }
    // Bodies (and their compounds) go before the collider shapes their compounds point at.
    bodies.clear();
    deadBodies.clear();
}

// ---- membership ----

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine, *this)) {
    Transform::addChangeReader();
}
PhysicsWorld::~PhysicsWorld() {
    Transform::removeChangeReader();
}

PhysicsWorld* PhysicsWorld::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::add(Collider& c) {
    Impl& m = *impl_;
    if (m.colliderIndex.count(&c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->serial = c.serial_;
    e->kind = kindOf(c);
    m.colliderIndex[&c] = e.get();
    uint32_t slot = c.gameObject().id().index;
    if (slot >= m.bySlot.size()) m.bySlot.resize(std::max<size_t>(slot + 1, m.bySlot.size() * 2));
    m.bySlot[slot].push_back(e.get());
    auto at = std::upper_bound(m.colliders.begin(), m.colliders.end(), e->serial,
                               [](uint64_t s, const auto& x) { return s < x->serial; });
    m.colliders.insert(at, std::move(e));
    m.structureDirty = true;
    ++m.revision;
}

void PhysicsWorld::remove(Collider& c) {
    Impl& m = *impl_;
    auto it = m.colliderIndex.find(&c);
    if (it == m.colliderIndex.end()) return;
    ColliderEntry* e = it->second;
    m.colliderIndex.erase(it);
    if (auto* on = m.collidersOn(c.gameObject())) std::erase(*on, e);
    for (auto& [key, pair] : m.overlaps) {
        if (key.first == e->serial || key.second == e->serial) {
            m.snapshots[e->serial] = snapshotOf(c);
            break;
        }
    }
    // Queries stop seeing it at once; the dynamics side lets go at the next sync.
    if (e->inQueryWorld) m.queryWorld.removeCollisionObject(e->queryObject.get());
    e->inQueryWorld = false;
    m.indexDrop(*e);
    m.dropBound(*e);
    std::erase(m.behind, e);  // listed at most until the broadphase next catches up
    e->treeBehind = false;
    e->collider = nullptr;
    auto pos =
        std::find_if(m.colliders.begin(), m.colliders.end(), [&](const auto& x) { return x.get() == e; });
    m.deadColliders.push_back(std::move(*pos));
    m.colliders.erase(pos);
    m.structureDirty = true;
    ++m.revision;
}

void PhysicsWorld::add(Rigidbody& rb) {
    Impl& m = *impl_;
    if (m.bodyIndex.count(&rb)) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->joined = m.bodiesJoined++;
    m.markDirty(*b);
    m.bodyIndex[&rb] = b.get();
    uint32_t slot = rb.id().index;
    if (slot >= m.bodyBySlot.size()) m.bodyBySlot.resize(std::max<size_t>(slot + 1, m.bodyBySlot.size() * 2));
    m.bodyBySlot[slot] = b.get();
    m.bodies.push_back(std::move(b));
    m.structureDirty = true;
    ++m.revision;
}

void PhysicsWorld::remove(Rigidbody& rb) {
    Impl& m = *impl_;
    auto it = m.bodyIndex.find(&rb);
    if (it == m.bodyIndex.end()) return;
    BodyEntry* b = it->second;
    m.bodyIndex.erase(it);
    m.bodyBySlot[rb.id().index] = nullptr;
    b->rb = nullptr;
    auto pos = std::find_if(m.bodies.begin(), m.bodies.end(), [&](const auto& x) { return x.get() == b; });
    m.deadBodies.push_back(std::move(*pos));
    m.bodies.erase(pos);
    m.structureDirty = true;
    ++m.revision;
}

void PhysicsWorld::add(Terrain& t) {
    Impl& m = *impl_;
    for (auto& r : m.terrains)
        if (r.get() == &t) return;
    m.terrains.emplace_back(&t);
    m.structureDirty = true;
    ++m.revision;
}

void PhysicsWorld::remove(Terrain& t) {
    Impl& m = *impl_;
    std::erase_if(m.terrains, [&](const Ref<Terrain>& r) { return !r || r.get() == &t; });
    m.structureDirty = true;
    ++m.revision;
}

Terrain* PhysicsWorld::activeTerrain() const {
    for (auto& r : impl_->terrains)
        if (Terrain* t = r.get(); t && t->isActiveAndEnabled()) return t;
    return nullptr;
}

void PhysicsWorld::componentRemoved(Component& c) {
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        remove(*col);
    } else if (auto* rb = dynamic_cast<Rigidbody*>(&c)) {
        remove(*rb);
    } else if (auto* t = dynamic_cast<Terrain*>(&c)) {
        remove(*t);
    }
}

size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}

// ---- sync ----

void PhysicsWorld::syncTransforms() {
    impl_->sync(true);
}

void PhysicsWorld::prepareQueries() {
    impl_->sync(false);
}

uint64_t PhysicsWorld::structureRevision() const {
    return impl_->revision;
}

void PhysicsWorld::Impl::sync(bool full) {
    uint64_t changes = Transform::changeCount();
    if (!full && !structureDirty && changes == seenTransformChanges) return;
    // Which body a collider belongs to changes with membership and the hierarchy; between fixed steps
    // only membership changes are looked at (a re-parented collider moves to its new body at the step).
    bool relink = full || structureDirty;

    // Let go of what left: static objects and bodies out of the dynamics world.
    for (auto& d : deadColliders) {
        if (d->inDynamics) dynamics.removeCollisionObject(d->staticObject.get());
        d->inDynamics = false;
        setBody(*d, nullptr);
    }
    for (auto& b : deadBodies) {
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        b->inWorld = false;
        for (ColliderEntry* m : b->members) m->body = nullptr;
        b->members.clear();
    }

    // What moved since the last sync: the transforms listed as changed and everything below them.
    bool everything =
        structureDirty || !Transform::changeLogKept() || Transform::changeLogEpoch() != seenChangeLogEpoch;
    std::vector<ObjectId> changed = Transform::takeChanged();
    seenChangeLogEpoch = Transform::changeLogEpoch();
    if (everything) {
        for (auto& e : colliders) syncCollider(*e, full, relink);
    } else {
        ++syncPass;
        moved.clear();
        for (ObjectId id : changed) {
            auto* t = static_cast<const Transform*>(Object::resolve(id));
            if (t) stack.push_back(t);
            while (!stack.empty()) {
                const Transform* x = stack.back();
                stack.pop_back();
                if (auto* on = collidersOn(x->gameObject())) {
                    for (ColliderEntry* e : *on) {
                        if (e->visit == syncPass) continue;
                        e->visit = syncPass;
                        moved.push_back(e);
                    }
                }
                for (size_t i = 0; i < x->childCount(); ++i) stack.push_back(x->GetChild(i));
            }
        }
        if (full) {
            // Every collider in order, as a whole walk would: the moved ones, terrains (their heights are
            // compared) and those whose own fields were edited; the rest would find nothing to do.
            for (auto& e : colliders) {
                if (e->visit == syncPass || e->kind == ColliderGeometry::Kind::Terrain ||
                    !(fieldsOf(*e->collider, e->kind) == e->fields))
                    syncCollider(*e, true, true);
            }
        } else {
            if (moved.size() > 1)
                std::sort(moved.begin(), moved.end(), [](const ColliderEntry* x, const ColliderEntry* y) {
                    return x->serial < y->serial;
                });
            for (ColliderEntry* e : moved) syncCollider(*e, false, false);
        }
    }
    // The dirty bodies whose compound must be made again, in joining order, as a walk over all of them
    // would meet them (a body is dirty until its first sync; bodies that left are skipped). Most only
    // moved with their colliders: looking at those changes nothing, so they are looked at unsorted.
    size_t rebuild = 0;
    for (size_t i = 0; i < dirtyBodies.size(); ++i) {
        BodyEntry* b = dirtyBodies[i];
        b->queued = false;
        if (!b->rb || !b->dirty) continue;
        if (compoundCurrent(*b)) {
            b->dirty = false;
        } else {
            dirtyBodies[rebuild++] = b;
        }
    }
    dirtyBodies.resize(rebuild);
    if (dirtyBodies.size() > 1)
        std::sort(dirtyBodies.begin(), dirtyBodies.end(),
                  [](const BodyEntry* x, const BodyEntry* y) { return x->joined < y->joined; });
    for (BodyEntry* b : dirtyBodies) syncBody(*b);
    dirtyBodies.clear();

    // Nothing refers to these any more.
    deadBodies.clear();
    deadColliders.clear();
    deadShapes.clear();
    structureDirty = false;
    seenTransformChanges = Transform::changeCount();
}

namespace {
// What the grid keeps beside a collider's box: the entry and what queries filter on.
QueryGrid::Key keyOf(ColliderEntry& e) {
    return {&e, &e.collider->gameObject(), e.collider, e.serial};
}
QueryGrid::Box boxOf(const btVector3& lo, const btVector3& hi) {
    return {{static_cast<float>(lo.x()), static_cast<float>(lo.y()), static_cast<float>(lo.z())},
            {static_cast<float>(hi.x()), static_cast<float>(hi.y()), static_cast<float>(hi.z())}};
}
}  // namespace

// The grid holds each query object's box exactly as the broadphase has it or will have it once it
// catches up (the box Bullet's own walk tests), so both searches offer the same colliders to the shape
// tests.
void PhysicsWorld::Impl::indexPut(ColliderEntry& e, const QueryGrid::Box& box) {
    e.gridBox = box;
    if (e.gridHandle == QueryGrid::kNone) {
        e.gridHandle = grid.insert(keyOf(e), box);
    } else {
        grid.update(e.gridHandle, box);
    }
}

void PhysicsWorld::Impl::indexDrop(ColliderEntry& e) {
    if (e.gridHandle == QueryGrid::kNone) return;
    grid.erase(e.gridHandle);
    e.gridHandle = QueryGrid::kNone;
}

namespace {
// What the broadphase would keep for a query object updated at its pose (btCollisionWorld::updateSingleAabb:
// the shape's box grown by the contact threshold).
void movedBox(const ColliderEntry& e, btVector3& lo, btVector3& hi) {
    const btCollisionObject& o = *e.queryObject;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
}
}  // namespace

void PhysicsWorld::Impl::catchUpTree() const {
    if (!treeBehind.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(treeLock);
    if (!treeBehind.load(std::memory_order_relaxed)) return;
    // In the order the syncs first found them moved: the same for the same sequence of moves and
    // queries, so Bullet's trees and pairs come out the same run after run. (Answers do not depend on
    // the trees' shape: every candidate gets its exact test, and ties go to the lower serial.)
    auto& world = const_cast<btCollisionWorld&>(queryWorld);
    for (ColliderEntry* e : behind) {
        if (e->treeBehind && e->inQueryWorld) world.updateSingleAabb(e->queryObject.get());
        e->treeBehind = false;
    }
    behind.clear();
    treeBehind.store(false, std::memory_order_release);
}

namespace {
bool onFace(const btVector3& lo, const btVector3& hi, const btVector3& boundsLo, const btVector3& boundsHi) {
    for (int i = 0; i < 3; ++i)
        if (lo[i] <= boundsLo[i] || hi[i] >= boundsHi[i]) return true;
    return false;
}
}  // namespace

// The world bounds follow a box that moves: a box that grows them is merged in; a box that leaves a face
// of them may shrink them, which only a walk over every box finds (made when a query reads them).
void PhysicsWorld::Impl::setBound(ColliderEntry& e, const btVector3& lo, const btVector3& hi) {
    bool wasBounded = e.bounded;
    bool stale = boundsStale.load(std::memory_order_relaxed);
    if (wasBounded && !stale && onFace(e.boundLo, e.boundHi, boundsLo, boundsHi)) stale = true;
    e.boundLo = lo;
    e.boundHi = hi;
    e.bounded = true;
    if (!wasBounded) ++boundedCount;
    if (!stale) {
        if (boundedCount == 1) {
            boundsLo = lo;
            boundsHi = hi;
        } else {
            boundsLo.setMin(lo);
            boundsHi.setMax(hi);
        }
    }
    boundsStale.store(stale, std::memory_order_release);
}

void PhysicsWorld::Impl::dropBound(ColliderEntry& e) {
    if (!e.bounded) return;
    e.bounded = false;
    --boundedCount;
    if (boundedCount == 0 || onFace(e.boundLo, e.boundHi, boundsLo, boundsHi))
        boundsStale.store(true, std::memory_order_release);
}

void PhysicsWorld::Impl::setBody(ColliderEntry& e, BodyEntry* body) {
    if (e.body == body) {
        if (body) markDirty(*body);
        return;
    }
    if (e.body) {
        std::erase(e.body->members, &e);
        markDirty(*e.body);
    }
    e.body = body;
    if (body) {
        auto at = std::upper_bound(body->members.begin(), body->members.end(), e.serial,
                                   [](uint64_t s, const ColliderEntry* x) { return s < x->serial; });
        body->members.insert(at, &e);
        markDirty(*body);
    }
}

btTransform PhysicsWorld::Impl::shapePose(const ColliderEntry& e) const {
    const ColliderGeometry& g = e.geometry;
    if (g.kind == ColliderGeometry::Kind::Terrain) {
        // Bullet centres a height field on its bounds.
        Vector3 centre =
            g.position + Vector3(e.terrainSize.x * 0.5f, (e.grid.minHeight + e.grid.maxHeight) * 0.5f,
                                 e.terrainSize.z * 0.5f);
        return makePose(centre, QuatIdentity);
    }
    return makePose(g.position, g.rotation);
}

/// Pose of a collider's shape in its body's frame, from local transforms only (no large-coordinate noise).
btTransform PhysicsWorld::Impl::localInBody(const ColliderEntry& e, const BodyEntry& b) const {
    const Transform* bodyTransform = &b.rb->transform();
    Vector3 p = e.collider->center;
    Quaternion q = QuatIdentity;
    for (const Transform* t = &e.collider->transform(); t && t != bodyTransform; t = t->parent()) {
        p = t->localRotation() * (t->localScale() * p) + t->localPosition();
        q = t->localRotation() * q;
    }
    p *= bodyTransform->lossyScale();
    return makePose(p, glm::normalize(q));
}

void PhysicsWorld::Impl::detach(ColliderEntry& e) {
    if (e.inQueryWorld) queryWorld.removeCollisionObject(e.queryObject.get());
    indexDrop(e);
    dropBound(e);
    if (e.inDynamics) dynamics.removeCollisionObject(e.staticObject.get());
    e.inQueryWorld = e.inDynamics = false;
    setBody(e, nullptr);
    e.hasGeometry = false;
}

void PhysicsWorld::Impl::rebuildShape(ColliderEntry& e) {
    if (e.shape) deadShapes.push_back(std::move(e.shape));
    const ColliderGeometry& g = e.geometry;
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            e.shape = std::make_unique<btBoxShape>(toBt(g.halfExtents));
            break;
        case ColliderGeometry::Kind::Sphere:
            e.shape = std::make_unique<btSphereShape>(g.radius);
            break;
        case ColliderGeometry::Kind::Capsule: {
            btScalar h = 2.0f * g.halfSegment;
            if (g.axis == 0) {
                e.shape = std::make_unique<btCapsuleShapeX>(g.radius, h);
            } else if (g.axis == 2) {
                e.shape = std::make_unique<btCapsuleShapeZ>(g.radius, h);
            } else {
                e.shape = std::make_unique<btCapsuleShape>(g.radius, h);
            }
            break;
        }
        case ColliderGeometry::Kind::Terrain: {
            const Terrain& t = *g.terrain;
            e.terrainSize = t.size;
            e.terrainResolution = t.resolution;
            e.terrainHeights = t.heights;
            e.grid = terrainGrid(t);
            const int n = e.grid.resolution;
            // Quads split along the (x, z) → (x + 1, z + 1) diagonal, as the navigation baker splits them.
            auto hf = std::make_unique<btHeightfieldTerrainShape>(
                n, n, e.grid.heights.data(), e.grid.minHeight, e.grid.maxHeight, 1, /*flipQuadEdges=*/true);
            float cell = static_cast<float>(n - 1);
            hf->setLocalScaling(
                btVector3(std::max(t.size.x, 1e-4f) / cell, 1, std::max(t.size.z, 1e-4f) / cell));
            e.shape = std::move(hf);
            break;
        }
    }
}

void PhysicsWorld::Impl::syncCollider(ColliderEntry& e, bool full, bool relink) {
    Collider& c = *e.collider;
    e.fields = fieldsOf(c, e.kind);
    std::optional<ColliderGeometry> g = geometryOf(c, e.kind);
    if (!g) {
        detach(e);
        return;
    }
    bool shapeChanged = !e.hasGeometry || !e.shape || e.geometry.kind != g->kind;
    if (!shapeChanged) {
        const ColliderGeometry& o = e.geometry;
        switch (g->kind) {
            case ColliderGeometry::Kind::Box:
                shapeChanged = o.halfExtents != g->halfExtents;
                break;
            case ColliderGeometry::Kind::Sphere:
                shapeChanged = o.radius != g->radius;
                break;
            case ColliderGeometry::Kind::Capsule:
                shapeChanged = o.radius != g->radius || o.halfSegment != g->halfSegment || o.axis != g->axis;
                break;
            case ColliderGeometry::Kind::Terrain: {
                const Terrain& t = *g->terrain;
                shapeChanged = o.terrain != g->terrain || e.terrainSize != t.size ||
                               e.terrainResolution != t.resolution ||
                               e.terrainHeights.size() != t.heights.size() ||
                               (full && e.terrainHeights != t.heights);
                break;
            }
        }
    }
    bool poseChanged =
        !e.hasGeometry || e.geometry.position != g->position || e.geometry.rotation != g->rotation;
    bool triggerChanged = e.isTrigger != c.isTrigger;
    if (!shapeChanged && !poseChanged && !triggerChanged && !relink) return;
    e.geometry = *g;
    e.isTrigger = c.isTrigger;
    e.hasGeometry = true;
    if (shapeChanged) rebuildShape(e);
    btTransform pose = shapePose(e);

    // Query world.
    if (!e.queryObject) {
        e.queryObject = std::make_unique<btCollisionObject>();
        e.queryObject->setUserPointer(&e);
        e.queryObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    if (shapeChanged || triggerChanged || !e.inQueryWorld) {
        if (e.inQueryWorld) queryWorld.removeCollisionObject(e.queryObject.get());
        e.queryObject->setCollisionShape(e.shape.get());
        e.queryObject->setWorldTransform(pose);
        queryWorld.addCollisionObject(e.queryObject.get(), e.isTrigger ? kTriggerGroup : kSolidGroup,
                                      e.isTrigger ? btBroadphaseProxy::AllFilter : kTriggerGroup);
        e.inQueryWorld = true;
        e.treeBehind = false;  // the new proxy has its box
        const btBroadphaseProxy* p = e.queryObject->getBroadphaseHandle();
        indexPut(e, boxOf(p->m_aabbMin, p->m_aabbMax));
        btVector3 lo, hi;
        movedBox(e, lo, hi);
        setBound(e, lo, hi);
    } else if (poseChanged) {
        e.queryObject->setWorldTransform(pose);
        // The box the broadphase would take (see catchUpTree): the grid gets it now, the broadphase when
        // something reads it.
        btVector3 lo, hi;
        movedBox(e, lo, hi);
        indexPut(e, boxOf(lo, hi));
        setBound(e, lo, hi);
        if (!e.treeBehind) {
            e.treeBehind = true;
            behind.push_back(&e);
            treeBehind.store(true, std::memory_order_release);
        }
    }

    // Dynamics world: solids belong to their body's compound, or stand as static objects.
    BodyEntry* body = e.body;
    if (relink || triggerChanged || shapeChanged) {
        body = nullptr;
        if (!e.isTrigger && g->kind != ColliderGeometry::Kind::Terrain) {
            if (Rigidbody* rb = c.attachedRigidbody()) {
                uint32_t slot = rb->id().index;
                if (slot < bodyBySlot.size() && bodyBySlot[slot] && bodyBySlot[slot]->rb == rb)
                    body = bodyBySlot[slot];
            }
        }
    }
    setBody(e, body);
    bool wantStatic = !e.isTrigger && !body;
    if (wantStatic) {
        if (!e.staticObject) {
            e.staticObject = std::make_unique<btCollisionObject>();
            e.staticObject->setUserPointer(&e);
            e.staticObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
        if (!e.inDynamics || shapeChanged) {
            if (e.inDynamics) dynamics.removeCollisionObject(e.staticObject.get());
            e.staticObject->setCollisionShape(e.shape.get());
            e.staticObject->setWorldTransform(pose);
            dynamics.addCollisionObject(e.staticObject.get(), btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            e.inDynamics = true;
        } else if (poseChanged) {
            e.staticObject->setWorldTransform(pose);
            dynamics.updateSingleAabb(e.staticObject.get());
        }
    } else if (e.inDynamics) {
        dynamics.removeCollisionObject(e.staticObject.get());
        e.inDynamics = false;
    }
}

bool PhysicsWorld::Impl::compoundCurrent(const BodyEntry& b) {
    wanted.clear();
    for (ColliderEntry* m : b.members) wanted.push_back({m, m->shape.get(), localInBody(*m, b)});
    bool same = b.body && wanted.size() == b.children.size();
    for (size_t i = 0; same && i < wanted.size(); ++i) {
        const auto& w = wanted[i];
        const auto& h = b.children[i];
        same = w.entry == h.entry && w.shape == h.shape && near(w.local, h.local);
    }
    return same;
}

void PhysicsWorld::Impl::syncBody(BodyEntry& b) {
    b.dirty = false;
    if (compoundCurrent(b)) return;

    Transform& t = b.rb->transform();
    btTransform bodyPose = makePose(t.position(), t.rotation());
    if (b.inWorld) dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;

    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = nullptr;
    if (wanted.empty()) {
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b.placeholder.get();
    } else {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(wanted.size()));
        for (const auto& w : wanted) compound->addChildShape(w.local, w.shape);
        shape = compound.get();
    }
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setWorldTransform(bodyPose);
        b.body->setInterpolationWorldTransform(bodyPose);
        b.kinematic = !b.rb->isKinematic;  // forces applyKind below to set everything
    } else {
        b.body->setCollisionShape(shape);
    }
    if (b.compound) deadShapes.push_back(std::move(b.compound));
    b.compound = std::move(compound);
    b.children.assign(wanted.begin(), wanted.end());
    b.mass = -1.0f;
    applyKind(b);
    addBody(b);
}

void PhysicsWorld::Impl::applyKind(BodyEntry& b) {
    btRigidBody& body = *b.body;
    Rigidbody& rb = *b.rb;
    b.kinematic = rb.isKinematic;
    if (b.kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btScalar mass = std::max(rb.mass, 1e-6f);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        body.setLinearVelocity(toBt(rb.velocity_));
        body.setAngularVelocity(toBt(glm::radians(rb.angularVelocity_)));
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    b.mass = rb.mass;
}

void PhysicsWorld::Impl::addBody(BodyEntry& b) {
    if (b.children.empty()) {
        // Nothing solid: it moves but touches nothing.
        dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, 0);
    } else {
        dynamics.addRigidBody(b.body.get());
    }
    b.inWorld = true;
}

// ---- the fixed step ----

void PhysicsWorld::fixedStep(float dt) {
    Impl& m = *impl_;
    ++m.revision;
    // Pending moves go into the transforms first, so everything below sees them.
    for (auto& b : m.bodies) {
        Rigidbody& rb = *b->rb;
        b->targetMove = rb.pendingPosition_ || rb.pendingRotation_;
        if (rb.pendingPosition_) rb.transform().setPosition(*rb.pendingPosition_);
        if (rb.pendingRotation_) rb.transform().setRotation(*rb.pendingRotation_);
        rb.pendingPosition_.reset();
        rb.pendingRotation_.reset();
    }
    m.sync(true);
    for (auto& b : m.bodies) m.preStep(*b, dt);
    if (dt > 0.0f) m.dynamics.stepSimulation(dt, 0);
    for (auto& b : m.bodies) m.postStep(*b);
    m.sync(false);
    m.updateTriggers();
}

void PhysicsWorld::Impl::preStep(BodyEntry& b, float dt) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    Transform& t = rb.transform();
    if (rb.isKinematic != b.kinematic) {
        dynamics.removeRigidBody(&body);
        b.inWorld = false;
        applyKind(b);
        addBody(b);
    }
    btTransform pose = makePose(t.position(), t.rotation());
    Vector3 force = rb.pendingForce_;
    Vector3 impulse = rb.pendingImpulse_;
    Vector3 acceleration = rb.pendingAcceleration_;
    Vector3 velocityChange = rb.pendingVelocityChange_;
    rb.pendingForce_ = rb.pendingImpulse_ = rb.pendingAcceleration_ = rb.pendingVelocityChange_ =
        Vector3(0.0f);
    bool wake = rb.wakeRequested_;
    rb.wakeRequested_ = false;

    if (b.kinematic) {
        // Bullet derives a kinematic body's velocity from its previous pose: a move by MovePosition
        // sweeps and pushes, a move of the transform is a jump (overlapped bodies are only pushed out).
        body.setWorldTransform(pose);
        if (!b.targetMove) body.setInterpolationWorldTransform(pose);
        rb.velocityWritten_ = rb.angularVelocityWritten_ = false;
        b.stepStart = t.position();
        return;
    }
    if (!b.written || t.position() != b.writtenPosition || t.rotation() != b.writtenRotation) {
        // Placed by game code (or new): the body jumps there.
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
    }
    b.stepStart = t.position();
    if (rb.mass != b.mass) {
        btScalar mass = std::max(rb.mass, 1e-6f);
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        b.mass = rb.mass;
    }
    const RigidbodyConstraints c = rb.constraints;
    btVector3 linear(hasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                     hasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                     hasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
    btVector3 angular(hasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                      hasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                      hasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
    body.setLinearFactor(linear);
    body.setAngularFactor(angular);
    body.setDamping(bulletDamping(rb.drag, dt), bulletDamping(rb.angularDrag, dt));
    body.setGravity(rb.useGravity ? toBt(owner.gravity) : btVector3(0, 0, 0));
    if (rb.collisionDetectionMode != CollisionDetectionMode::Discrete && !b.children.empty()) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        btScalar r = std::max<btScalar>(0.01f, std::min(half.x(), std::min(half.y(), half.z())));
        body.setCcdMotionThreshold(r);
        body.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        body.setCcdMotionThreshold(0);
    }
    if (rb.velocityWritten_) {
        body.setLinearVelocity(toBt(rb.velocity_) * linear);
        wake = true;
    }
    if (rb.angularVelocityWritten_) {
        body.setAngularVelocity(toBt(glm::radians(rb.angularVelocity_)) * angular);
        wake = true;
    }
    rb.velocityWritten_ = rb.angularVelocityWritten_ = false;
    btScalar mass = std::max(rb.mass, 1e-6f);
    btVector3 f = toBt(force) + toBt(acceleration) * mass;
    btVector3 i = toBt(impulse) + toBt(velocityChange) * mass;
    if (!f.isZero() || !i.isZero()) {
        body.applyCentralForce(f);
        body.applyCentralImpulse(i);
        wake = true;
    }
    if (wake) body.activate(true);
}

void PhysicsWorld::Impl::postStep(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
        rb.sleeping_ = false;
        return;
    }
    Transform& t = rb.transform();
    bool sleeping = body.getActivationState() == ISLAND_SLEEPING;
    if (!sleeping || !b.written) {
        btTransform wt = body.getWorldTransform();
        Vector3 p = toHp(wt.getOrigin());
        const RigidbodyConstraints c = rb.constraints;
        bool clamp = false;
        const RigidbodyConstraints axes[3] = {RigidbodyConstraints::FreezePositionX,
                                              RigidbodyConstraints::FreezePositionY,
                                              RigidbodyConstraints::FreezePositionZ};
        for (int i = 0; i < 3; ++i) {
            if (hasFlag(c, axes[i]) && p[i] != b.stepStart[i]) {
                p[i] = b.stepStart[i];
                clamp = true;
            }
        }
        if (clamp) {
            wt.setOrigin(toBt(p));
            body.setWorldTransform(wt);
        }
        Quaternion q = toHp(wt.getRotation());
        if (p != t.position()) t.setPosition(p);
        if (q != t.rotation()) t.setRotation(q);
    }
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.written = true;
    rb.velocity_ = toHp(body.getLinearVelocity());
    rb.angularVelocity_ = glm::degrees(toHp(body.getAngularVelocity()));
    rb.sleeping_ = sleeping;
}

// ---- triggers ----

namespace {

// The colliders of tree leaves, in the order the walk meets them.
struct LeafCollector : btDbvt::ICollide {
    std::vector<ColliderEntry*>* out = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        if (ColliderEntry* e =
                PhysicsWorld::Impl::entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            out->push_back(e);
    }
};

}  // namespace

namespace {

struct TouchCallback : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 0) touching = true;
        return 0;
    }
};

}  // namespace

bool PhysicsWorld::Impl::touching(ColliderEntry& a, ColliderEntry& b) {
    TouchCallback cb;
    queryWorld.contactPairTest(a.queryObject.get(), b.queryObject.get(), cb);
    return cb.touching;
}

// The pairs are those of the broadphase's pair rules (a trigger with anything, never two solids), found
// from each trigger's box in the grid (or in the caught-up trees when the box is too large for it): every
// pair whose boxes overlap, a superset of the pairs that touch, which the contact test then picks. The
// test takes the two objects in the order the broadphase pairs them (the older proxy first).
void PhysicsWorld::Impl::updateTriggers() {
    std::map<std::pair<uint64_t, uint64_t>, Pair> current;
    auto consider = [&](ColliderEntry* ea, ColliderEntry* eb) {
        if (!ea->collider || !eb->collider || !ea->inQueryWorld || !eb->inQueryWorld) return;
        Collider& a = *ea->collider;
        Collider& b = *eb->collider;
        if (!a.isTrigger && !b.isTrigger) return;
        Rigidbody* ra = a.attachedRigidbody();
        Rigidbody* rb = b.attachedRigidbody();
        if ((!ra && !rb) || ra == rb) return;
        bool aFirst = ea->queryObject->getBroadphaseHandle()->m_uniqueId <
                      eb->queryObject->getBroadphaseHandle()->m_uniqueId;
        if (!(aFirst ? touching(*ea, *eb) : touching(*eb, *ea))) return;
        if (ea->serial < eb->serial) {
            current[{ea->serial, eb->serial}] = {Ref<Collider>(a), Ref<Collider>(b)};
        } else {
            current[{eb->serial, ea->serial}] = {Ref<Collider>(b), Ref<Collider>(a)};
        }
    };
    std::vector<ColliderEntry*> found;
    for (auto& owned : colliders) {
        ColliderEntry* t = owned.get();
        if (!t->inQueryWorld || !t->isTrigger) continue;
        // A pair of triggers is taken from the later one's side.
        auto pairWith = [&](ColliderEntry* o) {
            if (o != t && !(o->isTrigger && o->serial > t->serial)) consider(t, o);
        };
        bool inGrid = grid.query(t->gridBox, [&](const QueryGrid::Key& k) {
            pairWith(static_cast<ColliderEntry*>(k.payload));
            return true;
        });
        if (inGrid) continue;
        catchUpTree();
        found.clear();
        LeafCollector collect;
        collect.out = &found;
        btDbvtVolume volume =
            btDbvtVolume::FromMM(btVector3(t->gridBox.lo[0], t->gridBox.lo[1], t->gridBox.lo[2]),
                                 btVector3(t->gridBox.hi[0], t->gridBox.hi[1], t->gridBox.hi[2]));
        for (const btDbvt& set : queryBroadphase.m_sets) set.collideTV(set.m_root, volume, collect);
        for (ColliderEntry* o : found) pairWith(o);
    }
    // The broadphase's own pairs are not read; when its trees are up to date it drops those that no
    // longer overlap, so that they do not pile up.
    if (!treeBehind.load(std::memory_order_relaxed))
        queryBroadphase.calculateOverlappingPairs(&queryDispatcher);

    struct Event {
        std::pair<uint64_t, uint64_t> key;
        Pair pair;
        bool enter;
    };
    std::vector<Event> events;
    for (auto& [key, pair] : overlaps)
        if (!current.count(key)) events.push_back({key, pair, false});
    for (auto& [key, pair] : current)
        if (!overlaps.count(key)) events.push_back({key, pair, true});
    overlaps = std::move(current);

    // Stand-ins for colliders destroyed while overlapping, made once per step.
    std::map<uint64_t, ObjectId> standIns;
    auto standIn = [&](uint64_t serial) -> Collider* {
        if (auto it = standIns.find(serial); it != standIns.end()) {
            auto* o = static_cast<GameObject*>(Object::resolve(it->second));
            return o ? o->GetComponent<Collider>() : nullptr;
        }
        auto snap = snapshots.find(serial);
        if (snap == snapshots.end()) return nullptr;
        const ColliderSnapshot& s = snap->second;
        GameObject& o = engine.createObject(s.name, 0, true);
        o.setTag(s.tag);
        o.setLayer(s.layer);
        o.transform().setPosition(s.position);
        o.transform().setRotation(s.rotation);
        o.transform().setLocalScale(s.scale);
        switch (s.type) {
            case ColliderSnapshot::Type::Box:
                o.AddComponent<BoxCollider>().size = s.size;
                break;
            case ColliderSnapshot::Type::Sphere:
                o.AddComponent<SphereCollider>().radius = s.radius;
                break;
            case ColliderSnapshot::Type::Capsule: {
                auto& cap = o.AddComponent<CapsuleCollider>();
                cap.radius = s.radius;
                cap.height = s.height;
                cap.direction = s.direction;
                break;
            }
            case ColliderSnapshot::Type::Terrain:
                o.AddComponent<TerrainCollider>();
                break;
        }
        Collider* c = o.GetComponent<Collider>();
        c->isTrigger = s.isTrigger;
        c->center = s.center;
        standIns[serial] = o.id();
        return c;
    };

    for (const Event& ev : events) {
        Collider* a = ev.pair.a.get();
        Collider* b = ev.pair.b.get();
        if (ev.enter) {
            if (a && b) {
                deliver(*a, *b, true);
                deliver(*b, *a, true);
            }
            continue;
        }
        if (!a && !b) continue;
        Collider* otherOfB = a ? a : standIn(ev.key.first);
        Collider* otherOfA = b ? b : standIn(ev.key.second);
        if (a && otherOfA) deliver(*a, *otherOfA, false);
        if (b && otherOfB) deliver(*b, *otherOfB, false);
    }

    for (auto& [serial, id] : standIns)
        if (auto* o = static_cast<GameObject*>(Object::resolve(id))) engine.destroyNow(*o);
    std::erase_if(snapshots, [&](const auto& s) {
        for (auto& [key, pair] : overlaps)
            if (key.first == s.first || key.second == s.first) return false;
        return true;
    });
}

void PhysicsWorld::Impl::deliver(Collider& self, Collider& other, bool enter) {
    std::vector<Ref<Component>> targets;
    GameObject& own = self.gameObject();
    for (size_t i = 0; i < own.componentCount(); ++i) targets.emplace_back(&own.componentAt(i));
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &own) {
        GameObject& bodyObject = rb->gameObject();
        for (size_t i = 0; i < bodyObject.componentCount(); ++i)
            targets.emplace_back(&bodyObject.componentAt(i));
    }
    Ref<Collider> otherRef(other);
    for (const Ref<Component>& r : targets) {
        Component* c = r.get();
        if (!c || c->pendingDestroy() || !c->isActiveAndEnabled() || !otherRef) continue;
        if (enter) {
            Engine::guarded("OnTriggerEnter", *c, [&] { c->OnTriggerEnter(other); });
        } else {
            Engine::guarded("OnTriggerExit", *c, [&] { c->OnTriggerExit(other); });
        }
    }
}

// ---- queries ----

float PhysicsWorld::Impl::reach(const Vector3& origin) const {
    if (boundsStale.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(boundsLock);
        if (boundsStale.load(std::memory_order_relaxed)) {
            bool first = true;
            for (const auto& e : colliders) {
                if (!e->bounded) continue;
                if (first) {
                    boundsLo = e->boundLo;
                    boundsHi = e->boundHi;
                    first = false;
                } else {
                    boundsLo.setMin(e->boundLo);
                    boundsHi.setMax(e->boundHi);
                }
            }
            if (first) boundsLo = boundsHi = btVector3(0, 0, 0);
            boundsStale.store(false, std::memory_order_release);
        }
    }
    btVector3 lo = boundsLo, hi = boundsHi;
    Vector3 a = toHp(lo), b = toHp(hi);
    float far = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Vector3 corner((i & 1) ? a.x : b.x, (i & 2) ? a.y : b.y, (i & 4) ? a.z : b.z);
        far = std::max(far, glm::length(corner - origin));
    }
    return far + 1.0f;
}

// Candidates of a ray (extent zero) or of a shape swept along a segment (its box around its centre
// `extentMin`..`extentMax`): every query object whose box the swept box overlaps, once each, until f
// returns false. From the grid when the segment is short; otherwise from the broadphase trees, walked
// as the broadphase walks them for a ray test but with a stack of this call's own, so that threads can
// walk at once.
template <class F>
void PhysicsWorld::Impl::forEachOnSegment(const btVector3& from, const btVector3& to,
                                          const btVector3& extentMin, const btVector3& extentMax,
                                          F&& f) const {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    if (grid.query(boxOf(lo + extentMin, hi + extentMax),
                   [&](const QueryGrid::Key& k) { return f(static_cast<ColliderEntry*>(k.payload), k); }))
        return;
    btVector3 segment = to - from;
    btVector3 dir = segment.fuzzyZero() ? btVector3(0, 0, 0) : segment.normalized();
    btVector3 inverse;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inverse[i] < 0;
    }
    btScalar lambda = dir.dot(segment);
    catchUpTree();
    std::vector<ColliderEntry*> found;
    LeafCollector collect;
    collect.out = &found;
    btAlignedObjectArray<const btDbvtNode*> stack;
    for (const btDbvt& set : queryBroadphase.m_sets)
        set.rayTestInternal(set.m_root, from, to, inverse, signs, lambda, extentMin, extentMax, stack,
                            collect);
    for (ColliderEntry* e : found)
        if (!f(e, keyOf(*e))) return;
}

/// Every query object whose box overlaps [lo, hi], once each, until f returns false.
template <class F>
void PhysicsWorld::Impl::forEachInBox(const btVector3& lo, const btVector3& hi, F&& f) const {
    if (grid.query(boxOf(lo, hi),
                   [&](const QueryGrid::Key& k) { return f(static_cast<ColliderEntry*>(k.payload), k); }))
        return;
    catchUpTree();
    std::vector<ColliderEntry*> found;
    LeafCollector collect;
    collect.out = &found;
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& set : queryBroadphase.m_sets) set.collideTV(set.m_root, volume, collect);
    for (ColliderEntry* e : found)
        if (!f(e, keyOf(*e))) return;
}

namespace {

// The narrowphase of the overlap queries, one per thread: a dispatcher hands out and takes back its
// collision algorithms and contact manifolds from pools of its own.
struct ThreadNarrowphase {
    static btDefaultCollisionConstructionInfo smallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 32;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
        return info;
    }
    btDefaultCollisionConfiguration config{smallPools()};
    btCollisionDispatcher dispatcher{&config};

    static ThreadNarrowphase& mine() {
        thread_local ThreadNarrowphase n;
        return n;
    }
};

// Whether the contact test of two objects finds a point at distance 0 or less.
struct TouchResult : btManifoldResult {
    bool touching = false;
    TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (!(depth > 0)) touching = true;
    }
};

bool touches(const btCollisionObject& probe, const btCollisionObject& o, const btDispatcherInfo& info) {
    btCollisionObjectWrapper a(nullptr, probe.getCollisionShape(), &probe, probe.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper b(nullptr, o.getCollisionShape(), &o, o.getWorldTransform(), -1, -1);
    btCollisionDispatcher& dispatcher = ThreadNarrowphase::mine().dispatcher;
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&a, &b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return false;
    TouchResult result(&a, &b);
    algorithm->processCollision(&a, &b, info, &result);
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.touching;
}

// A ray that starts inside a collider does not hit it.
bool holds(const ColliderEntry& e, const Vector3& p) {
    return SqrMagnitude(closestPoint(e.geometry, p) - p) < 1e-10f;
}

// One collider's nearest contact with a ray or sweep, and the rule that picks the query's first one:
// the smaller distance (fraction × length as the hit reports it), then the earlier collider. A collider
// reported several times keeps its smallest fraction (the first report of it on a tie).
struct Nearest {
    const btCollisionObject* object = nullptr;
    uint64_t serial = 0;
    btScalar fraction = 0;
    float distance = 0.0f;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};

    void offer(const btCollisionObject* o, btScalar f, float length, const btVector3& p, const btVector3& n) {
        if (object == o) {
            if (f < fraction) *this = {o, serial, f, static_cast<float>(f) * length, p, n};
            return;
        }
        float d = static_cast<float>(f) * length;
        uint64_t s = PhysicsWorld::Impl::entryOf(o)->serial;
        if (!object || d < distance || (d == distance && s < serial)) *this = {o, s, f, d, p, n};
    }
};

struct RayHitsCallback : btCollisionWorld::RayResultCallback {
    enum class Keep { Every, Nearest, Any };
    Keep keep = Keep::Every;
    int layerMask = 0;
    bool hitTriggers = true;
    Vector3 origin{0.0f};
    float length = 0.0f;
    struct Hit {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;  // Keep::Every
    Nearest nearest;        // Keep::Nearest
    bool any = false;       // Keep::Any

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ColliderEntry* e = PhysicsWorld::Impl::entryOf(o);
        return PhysicsWorld::Impl::accepts(e, layerMask, hitTriggers) && passes(*e);
    }
    /// The test after layer and trigger: a collider holding the origin is never reported, so it is not
    /// tested either.
    bool passes(const ColliderEntry& e) const { return !holds(e, origin); }
    bool passes(const QueryGrid::Key& k) const {
        return passes(*static_cast<const ColliderEntry*>(k.payload));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        switch (keep) {
            case Keep::Any:
                any = true;
                m_closestHitFraction = 0;  // the world stops testing further colliders
                return 0;
            case Keep::Nearest:
                nearest.offer(r.m_collisionObject, r.m_hitFraction, length, btVector3(0, 0, 0), n);
                return m_closestHitFraction;
            case Keep::Every:
                break;
        }
        for (Hit& h : hits) {
            if (h.object == r.m_collisionObject) {
                if (r.m_hitFraction < h.fraction) h = {r.m_collisionObject, r.m_hitFraction, n};
                return m_closestHitFraction;
            }
        }
        hits.push_back({r.m_collisionObject, r.m_hitFraction, n});
        return m_closestHitFraction;  // keep looking: every collider on the ray is wanted
    }
};

struct SweepHitsCallback : btCollisionWorld::ConvexResultCallback {
    int layerMask = 0;
    bool hitTriggers = true;
    struct Hit {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 point;
        btVector3 normal;
    };
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return PhysicsWorld::Impl::accepts(PhysicsWorld::Impl::entryOf(o), layerMask, hitTriggers);
    }
    bool passes(const ColliderEntry&) const { return true; }
    bool passes(const QueryGrid::Key&) const { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        for (Hit& h : hits) {
            if (h.object == r.m_hitCollisionObject) {
                if (r.m_hitFraction < h.fraction)
                    h = {r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, n};
                return m_closestHitFraction;
            }
        }
        hits.push_back({r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, n});
        return m_closestHitFraction;
    }
};

// The sweep of sphereCastFirst: only colliders the caller's filter takes and, once a start overlap
// is the answer so far, only those created before it (they come first on a tie at distance 0).
struct FirstSweepCallback : btCollisionWorld::ConvexResultCallback {
    int layerMask = 0;
    bool hitTriggers = true;
    const ColliderFilter* accept = nullptr;
    uint64_t before = UINT64_MAX;  // serials from here on cannot come first
    float length = 0.0f;
    Nearest nearest;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ColliderEntry* e = PhysicsWorld::Impl::entryOf(o);
        return PhysicsWorld::Impl::accepts(e, layerMask, hitTriggers) && passes(*e);
    }
    bool passes(const ColliderEntry& e) const {
        return passes(QueryGrid::Key{nullptr, nullptr, e.collider, e.serial});
    }
    bool passes(const QueryGrid::Key& k) const { return k.serial < before && (*accept)(*k.collider); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        nearest.offer(r.m_hitCollisionObject, r.m_hitFraction, length, r.m_hitPointLocal, n);
        return m_closestHitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    int layerMask = 0;
    bool hitTriggers = true;
    const ColliderFilter* accept = nullptr;  // optional further test
    std::vector<ColliderEntry*>* found = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ColliderEntry* e = PhysicsWorld::Impl::entryOf(o);
        return PhysicsWorld::Impl::accepts(e, layerMask, hitTriggers) && passes(*e);
    }
    bool passes(const ColliderEntry& e) const { return !accept || (*accept)(*e.collider); }
    bool passes(const QueryGrid::Key& k) const { return !accept || (*accept)(*k.collider); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObject* o =
            w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = PhysicsWorld::Impl::entryOf(o);
        if (e && std::find(found->begin(), found->end(), e) == found->end()) found->push_back(e);
        return 0;
    }
};

/// Entries of the colliders overlapping the sphere (and taken by `accept` when given), in creation order.
void overlapEntries(const PhysicsWorld::Impl& m, const Vector3& center, float radius, int layerMask,
                    bool hitTriggers, const ColliderFilter* accept, std::vector<ColliderEntry*>& out) {
    out.clear();
    btSphereShape shape(std::max(radius, 0.0f));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(makePose(center, QuatIdentity));
    OverlapCallback cb;
    cb.probe = &probe;
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.accept = accept;
    cb.found = &out;
    if (!m.owner.gridQueries) {
        m.catchUpTree();
        const_cast<btCollisionWorld&>(m.queryWorld).contactTest(&probe, cb);
    } else {
        btVector3 lo, hi;
        shape.getAabb(probe.getWorldTransform(), lo, hi);
        m.forEachInBox(lo, hi, [&](ColliderEntry* e, const QueryGrid::Key& k) {
            if (!PhysicsWorld::Impl::accepts(k, layerMask, hitTriggers) || !cb.passes(k)) return true;
            if (touches(probe, *e->queryObject, m.queryWorld.getDispatchInfo())) out.push_back(e);
            return true;
        });
    }
    std::sort(out.begin(), out.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
}

void sortHits(std::vector<std::pair<uint64_t, RaycastHit>>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) {
        if (x.second.distance != y.second.distance) return x.second.distance < y.second.distance;
        return x.first < y.first;
    });
}

std::vector<RaycastHit> finish(std::vector<std::pair<uint64_t, RaycastHit>>& hits, bool all) {
    sortHits(hits);
    std::vector<RaycastHit> out;
    for (auto& h : hits) {
        out.push_back(h.second);
        if (!all) break;
    }
    return out;
}

Vector3 facing(Vector3 n, const Vector3& direction) {
    n = Normalized(n);
    return glm::dot(n, direction) > 0.0f ? -n : n;
}

}  // namespace

namespace {
// Casts the ray of a raycast query into the world; false when the world holds no collider.
bool castRay(PhysicsWorld::Impl& m, const Vector3& origin, const Vector3& direction, float maxDistance,
             int layerMask, bool hitTriggers, RayHitsCallback& cb) {
    m.sync(false);
    if (m.colliders.empty()) return false;
    cb.length = std::min(maxDistance, m.reach(origin));
    cb.origin = origin;
    cb.layerMask = layerMask;
    cb.hitTriggers = hitTriggers;
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact on curved shapes
    btVector3 from = toBt(origin), to = toBt(origin + direction * cb.length);
    if (!m.owner.gridQueries) {
        m.catchUpTree();
        m.queryWorld.rayTest(from, to, cb);
        return true;
    }
    btTransform fromPose = btTransform::getIdentity(), toPose = btTransform::getIdentity();
    fromPose.setOrigin(from);
    toPose.setOrigin(to);
    const btVector3 none(0, 0, 0);
    m.forEachOnSegment(from, to, none, none, [&](ColliderEntry* e, const QueryGrid::Key& k) {
        if (cb.m_closestHitFraction == btScalar(0)) return false;  // RaycastAny has its answer
        if (!PhysicsWorld::Impl::accepts(k, layerMask, hitTriggers) || !cb.passes(k)) return true;
        btCollisionObject* o = e->queryObject.get();
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(), o->getWorldTransform(),
                                        cb);
        return true;
    });
    return true;
}

// Sweeps a sphere of `radius` from `origin` along `direction` for `length` through the query world:
// Bullet's own walk, or each candidate's single-object test.
template <class Callback>
void sweep(const PhysicsWorld::Impl& m, const Vector3& origin, float radius, const Vector3& direction,
           float length, Callback& cb) {
    btSphereShape probe(radius);
    btTransform from = makePose(origin, QuatIdentity);
    btTransform to = makePose(origin + direction * length, QuatIdentity);
    if (!m.owner.gridQueries) {
        m.catchUpTree();
        m.queryWorld.convexSweepTest(&probe, from, to, cb);
        return;
    }
    btVector3 extentMin, extentMax;
    probe.getAabb(btTransform::getIdentity(), extentMin, extentMax);
    m.forEachOnSegment(from.getOrigin(), to.getOrigin(), extentMin, extentMax,
                       [&](ColliderEntry* e, const QueryGrid::Key& k) {
                           if (!PhysicsWorld::Impl::accepts(k, cb.layerMask, cb.hitTriggers) || !cb.passes(k))
                               return true;
                           btCollisionObject* o = e->queryObject.get();
                           btCollisionWorld::objectQuerySingle(&probe, from, to, o, o->getCollisionShape(),
                                                               o->getWorldTransform(), cb, 0);
                           return true;
                       });
}
}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction,
                                              float maxDistance, int layerMask, bool hitTriggers, bool all) {
    RayHitsCallback cb;
    if (!castRay(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, cb)) return {};
    std::vector<std::pair<uint64_t, RaycastHit>> hits;
    for (const auto& h : cb.hits) {
        ColliderEntry* e = Impl::entryOf(h.object);
        if (!e || !e->collider) continue;
        RaycastHit hit;
        hit.distance = static_cast<float>(h.fraction) * cb.length;
        hit.point = origin + direction * hit.distance;
        hit.normal = facing(toHp(h.normal), direction);
        hit.collider = Ref<Collider>(e->collider);
        hits.push_back({e->serial, hit});
    }
    return finish(hits, all);
}

std::optional<RaycastHit> PhysicsWorld::raycastNearest(const Vector3& origin, const Vector3& direction,
                                                       float maxDistance, int layerMask, bool hitTriggers) {
    RayHitsCallback cb;
    cb.keep = RayHitsCallback::Keep::Nearest;
    if (!castRay(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, cb) || !cb.nearest.object)
        return std::nullopt;
    RaycastHit hit;
    hit.distance = cb.nearest.distance;
    hit.point = origin + direction * hit.distance;
    hit.normal = facing(toHp(cb.nearest.normal), direction);
    hit.collider = Ref<Collider>(Impl::entryOf(cb.nearest.object)->collider);
    return hit;
}

bool PhysicsWorld::raycastAny(const Vector3& origin, const Vector3& direction, float maxDistance,
                              int layerMask, bool hitTriggers) {
    RayHitsCallback cb;
    cb.keep = RayHitsCallback::Keep::Any;
    return castRay(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, cb) && cb.any;
}

std::vector<RaycastHit> PhysicsWorld::sphereCast(const Vector3& origin, float radius,
                                                 const Vector3& direction, float maxDistance, int layerMask,
                                                 bool hitTriggers, bool all) {
    Impl& m = *impl_;
    if (!(radius > 1e-6f)) return raycast(origin, direction, maxDistance, layerMask, hitTriggers, all);
    m.sync(false);
    if (m.colliders.empty()) return {};

    std::vector<std::pair<uint64_t, RaycastHit>> hits;
    std::vector<ColliderEntry*> atStart;
    overlapEntries(m, origin, radius, layerMask, hitTriggers, nullptr, atStart);
    // Looked up once per sweep hit: sorted addresses rather than a scan of the handles (a sphere in a
    // crowd starts inside many colliders).
    std::vector<const Collider*> inside;
    inside.reserve(atStart.size());
    for (const ColliderEntry* e : atStart) inside.push_back(e->collider);
    std::sort(inside.begin(), inside.end());
    auto startsInside = [&](const Collider* c) {
        return std::binary_search(inside.begin(), inside.end(), c);
    };
    if (all) {
        for (const ColliderEntry* e : atStart) {
            RaycastHit hit;
            hit.normal = -direction;
            hit.collider = Ref<Collider>(e->collider);
            hits.push_back({e->serial, hit});
        }
    }
    float length = std::min(maxDistance, m.reach(origin) + radius);
    if (length > 1e-6f) {
        SweepHitsCallback cb;
        cb.layerMask = layerMask;
        cb.hitTriggers = hitTriggers;
        sweep(m, origin, radius, direction, length, cb);
        for (const auto& h : cb.hits) {
            ColliderEntry* e = Impl::entryOf(h.object);
            if (!e || !e->collider || startsInside(e->collider)) continue;
            RaycastHit hit;
            hit.distance = static_cast<float>(h.fraction) * length;
            hit.point = toHp(h.point);
            hit.normal = facing(toHp(h.normal), direction);
            hit.collider = Ref<Collider>(e->collider);
            hits.push_back({e->serial, hit});
        }
    }
    return finish(hits, all);
}

std::optional<RaycastHit> PhysicsWorld::sphereCastFirst(const Vector3& origin, float radius,
                                                        const Vector3& direction, float maxDistance,
                                                        int layerMask, bool hitTriggers,
                                                        ColliderFilter accept) {
    Impl& m = *impl_;
    if (!(radius > 1e-6f)) {
        for (RaycastHit& h : raycast(origin, direction, maxDistance, layerMask, hitTriggers, true))
            if (Collider* c = h.collider.get(); c && accept(*c)) return h;
        return std::nullopt;
    }
    m.sync(false);
    if (m.colliders.empty()) return std::nullopt;

    // Start overlaps are hits at distance 0: the earliest one the filter takes is the answer unless an
    // earlier collider touches the sweep at distance 0 too. The filter's colliders that start inside
    // are never sweep hits, and once one is found no later collider can come first.
    // The filter runs while the world is searched; a query from inside it is refused (filters only read,
    // and Bullet's own world walk cannot take another query then: its tree walks share their stacks).
    // The overlap list is kept per thread between calls (no allocation per query).
    thread_local std::vector<ColliderEntry*> atStart;
    thread_local bool searching = false;
    if (searching) {
        log::Error(
            "Physics: SphereCastFirst called from inside its collider filter; that query finds nothing");
        return std::nullopt;
    }
    struct Searching {
        bool& flag;
        explicit Searching(bool& f) : flag(f) { flag = true; }
        ~Searching() { flag = false; }
    } searchingNow(searching);
    overlapEntries(m, origin, radius, layerMask, hitTriggers, &accept, atStart);
    const ColliderEntry* first = atStart.empty() ? nullptr : atStart.front();
    Nearest swept;
    float length = std::min(maxDistance, m.reach(origin) + radius);
    if (length > 1e-6f) {
        FirstSweepCallback cb;
        cb.layerMask = layerMask;
        cb.hitTriggers = hitTriggers;
        cb.accept = &accept;
        cb.before = first ? first->serial : UINT64_MAX;
        cb.length = length;
        sweep(m, origin, radius, direction, length, cb);
        swept = cb.nearest;
    }
    bool sweepFirst = swept.object && (!first || swept.distance < 0.0f ||
                                       (swept.distance == 0.0f && swept.serial < first->serial));
    RaycastHit hit;
    if (sweepFirst) {
        hit.distance = swept.distance;
        hit.point = toHp(swept.point);
        hit.normal = facing(toHp(swept.normal), direction);
        hit.collider = Ref<Collider>(Impl::entryOf(swept.object)->collider);
        return hit;
    }
    if (!first) return std::nullopt;
    hit.normal = -direction;
    hit.collider = Ref<Collider>(first->collider);
    return hit;
}

std::vector<Ref<Collider>> PhysicsWorld::overlapSphere(const Vector3& center, float radius, int layerMask,
                                                       bool hitTriggers, bool firstOnly) {
    Impl& m = *impl_;
    m.sync(false);
    if (m.colliders.empty()) return {};
    std::vector<ColliderEntry*> found;
    overlapEntries(m, center, radius, layerMask, hitTriggers, nullptr, found);
    std::vector<Ref<Collider>> out;
    for (ColliderEntry* e : found) {
        out.emplace_back(e->collider);
        if (firstOnly) break;
    }
    return out;
}

}  // namespace hp
