/*
 * Keeps the process-wide list of agents and gives each agent its common body. The constructor
 * appends the agent and the destructor empties its slot, so the list stays in construction order,
 * and a later constructor call closes the gaps once there are enough of them. The version counters
 * let users of the list notice that it changed or that slots moved.
 */
#include "population/agents/Gajo.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Resources.h"
#include "population/world/WalkerAI.h"

using namespace hp;

namespace {
// A function-local static is built on first use, so the list exists even for an agent constructed
// during static initialisation.
std::vector<Gajo*>& agents() {
    static std::vector<Gajo*> list;
    return list;
}
size_t holes = 0;
}  // namespace

Gajo::Gajo() {
    auto& list = agents();
    // Compaction keeps the order; it runs when at least half of the slots are empty.
    if (holes > 64 && holes * 2 > list.size()) {
        // The write index never passes the read position, so no unread entry is overwritten. As an
        // example of the condition, 65 holes in 129 slots start a pass (130 > 129), while 65 in
        // 130 do not.
        size_t k = 0;
        for (Gajo* g : list) {
            if (!g) continue;
            // The destructor finds its entry through this number, so it has to move along with the
            // pointer.
            g->registrySlot_ = k;
            list[k++] = g;
        }
        list.resize(k);
        holes = 0;
        ++registryCompactions_;
    }
    registrySlot_ = list.size();
    // Appending may reallocate the vector, so a loop holding iterators into registry() must not
    // create agents.
    list.push_back(this);
    ++registryVersion_;
}

Gajo::~Gajo() {
    auto& list = agents();
    if (registrySlot_ < list.size() && list[registrySlot_] == this) {
        // Erasing would shift the later agents and make their slot numbers wrong, so the entry is
        // only nulled.
        list[registrySlot_] = nullptr;
        ++holes;
    }
    ++registryVersion_;
}

void Gajo::Awake() {
    awoken_ = true;
    ++registryVersion_;
}

const std::vector<Gajo*>& Gajo::registry() {
    return agents();
}

void Gajo::initializeGajo() {
    GameObject& go = gameObject();
    Transform& t = transform();
    // Without an active terrain the object keeps its height (the scene's anchors then carry it).
    if (Terrain* terrain = Terrain::activeTerrain()) {
        Vector3 p = t.position();
        p.y = terrain->SampleHeight(p);
        t.setPosition(p);
    }
    if (!go.GetComponent<NavMeshAgent>()) go.AddComponent<NavMeshAgent>();

    Rigidbody* body = go.GetComponent<Rigidbody>();
    if (!body) body = &go.AddComponent<Rigidbody>();
    body->drag = 0.0f;
    body->mass = 1.0f;
    body->angularDrag = 0.05f;
    body->useGravity = true;
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    body->isKinematic = true;
    body->constraints = RigidbodyConstraints::FreezeRotationY;

    // Collider and walker are added without looking for existing ones, so this method should run
    // once per object. Height 2 around centre 1 spans 0 to 2, which puts the object's origin at
    // the capsule's foot.
    CapsuleCollider& capsule = go.AddComponent<CapsuleCollider>();
    capsule.isTrigger = false;
    capsule.center = Vector3(0.0f, 1.0f, 0.0f);
    capsule.radius = 0.5f;
    capsule.height = 2.0f;

    // The walker records the animation controller when it wires up, so the controller exists first.
    Animator* animator = go.GetComponent<Animator>();
    if (!animator) animator = &go.AddComponent<Animator>();

    WalkerAI& w = go.AddComponent<WalkerAI>();
    walker = &w;
    w.myawake();

    if (auto controller =
            Resources::Load<RuntimeAnimatorController>("Hivewalk/Animators/LocomotionController"))
        animator->setRuntimeAnimatorController(controller);
    animator->applyRootMotion = true;
    animator->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    animator->updateMode = AnimatorUpdateMode::Normal;
    anim = animator;

    int layer = LayerMask::NameToLayer("Gajos");
    if (layer >= 0) go.setLayer(layer);
}

HP_REFLECT(Gajo)
    .field("walker", &Gajo::walker)
    .field("anim", &Gajo::anim)
    .op("initializeGajo", &Gajo::initializeGajo);
