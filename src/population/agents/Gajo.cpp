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
