/*
 * Couples a mesh agent that plans a path with an animated body that follows it, one engine hook
 * per phase. FixedUpdate() opens podeAndar for a moving agent and closes it again on a contact;
 * Update() and LateUpdate() steer only while it is open, and locomotionMode decides whether the
 * agent counts as moving. init() has to precede Start(), which derives its thresholds from the
 * radius init() read. Physics questions of the whole crowd may be answered on worker threads
 * before a pass, and each hook checks that its answer still fits before using it.
 */
#include "population/world/Navigation.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/JobPool.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/world/WalkerAI.h"

using namespace hp;

namespace {
bool finite3(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Vector equality as the engine model compares positions (squared distance below 1e-10).
bool sameish(const Vector3& a, const Vector3& b) {
    // A squared distance of 1e-10 is a distance of 0.00001, so points less than a hundredth of a
    // millimetre apart count as equal.
    return SqrMagnitude(a - b) < 1e-10f;
}
// Parameter hashes of the locomotion controller, computed once.
const int kWalkingSpeed = Animator::StringToHash("value_WalkingSpeed");
const int kRun = Animator::StringToHash("run");
const int kWalk = Animator::StringToHash("walk");
const int kVelX = Animator::StringToHash("velx");
const int kVelY = Animator::StringToHash("vely");
const int kStepRight = Animator::StringToHash("step_right");
const int kStepLeft = Animator::StringToHash("step_left");
const int kNothingToDo = Animator::StringToHash("nothingToDo");
const int kTurningRight = Animator::StringToHash("turning-right");
const int kTurningLeft = Animator::StringToHash("turning-left");
// The same bits (a cached answer is used only for exactly the question it answered).
bool sameBits(const Vector3& a, const Vector3& b) {
    // Comparing bytes makes a NaN equal to the same NaN and 0.0 different from -0.0. A mismatch
    // costs only a fresh query.
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// ---- prepared answers ----
//
// Every walking agent asks the physics world one contact sweep per fixed step (FixedUpdate) and one to
// three obstacle rays per frame (LateUpdate). Nothing in those passes moves a transform or changes the
// physics world, so the answers can be asked for the whole crowd at once before the pass, spread over
// the worker pool (the physics world takes queries from several threads once it is up to date), and
// each agent's hook takes its own. A hook uses a prepared answer only when it asks exactly the
// prepared question (same position, velocity and radius, bit for bit) of an unchanged world (no
// transform moved, no collider joined or left since the preparation); otherwise it asks itself, as it
// always did. The answers are the ones the hooks would get, so a run is the same with one worker thread
// or many, and the hooks still run one after another in their usual order (the random draw of a
// contact included). With one worker thread nothing is prepared.
struct Preparation {
    uint64_t pass = 0;  // numbers the preparations (0: none yet)
    uint64_t transforms = 0;
    uint64_t physics = 0;
    bool triggers = true;
    static Preparation now(uint64_t pass) {
        return {pass, Transform::changeCount(), Physics::StructureRevision(), Physics::queriesHitTriggers()};
    }
    // A slot stamped 7 is refused once the latest preparation is 8, even in an unchanged world.
    // Zero is refused outright, so a slot that was never filled or is already spent cannot match.
    bool holds(uint64_t p) const {
        return p != 0 && p == pass && Transform::changeCount() == transforms &&
               Physics::StructureRevision() == physics && Physics::queriesHitTriggers() == triggers;
    }
};
// Contacts and rays draw their numbers from this one counter. It is incremented before use, so the
// first preparation is 1 and 0 stays free to mean none.
uint64_t g_preparations = 0;
Preparation g_contacts, g_rays;
constexpr size_t kPreparedGrain = 16;  // agents per range of the worker pool

/// Runs the preparations of the crowd's queries before the passes that ask them.
class CrowdQueries final : public EngineSystem {
public:
    explicit CrowdQueries(Engine&) {}
    void beforeFixedUpdate() override { Navigation::prepareContacts(); }
    void beforeLateUpdate() override { Navigation::prepareObstacleRays(); }
};

// AnimatorStateInfo::IsName with the name's hash already known.
bool isState(const AnimatorStateInfo& info, int hash) {
    // The constants above hash bare state names such as "turning-right", which match the short
    // name; hashes with the "Base Layer." prefix match the full path. The test for 0 keeps an
    // unset hash from matching an empty state.
    return hash != 0 && (hash == info.fullPathHash || hash == info.shortNameHash);
}
}  // namespace

HP_ENGINE_SYSTEM(CrowdQueries, 250);

WalkerAI* Navigation::parent() const {
    return _parent.get();
}
NavMeshAgent* Navigation::agent() const {
    return _agent.get();
}
// The animator is reached through the walker, so without a walker this is null and the animation
// steps are skipped by their callers.
Animator* Navigation::animator() const {
    WalkerAI* w = _parent.get();
    return w ? w->Animacao() : nullptr;
}

void Navigation::Awake() {
    // The navigation needs a mesh agent on its object.
    if (!GetComponent<NavMeshAgent>()) gameObject().AddComponent<NavMeshAgent>();
    // The mesh agent has to exist by now: init() returns early without one and leaves RAIO at 0.
    init();
}

void Navigation::init() {
    _agent = GetComponent<NavMeshAgent>();
    NavMeshAgent* a = _agent.get();
    if (!a) return;
    // Both values use the radius the agent arrives with, before Start() sets it to 0.5. An agent
    // arriving with 0.4 gets a stopping distance of 0.5 and keeps RAIO at 0.4.
    PERTO_MAS_DIALOGO_SER_POSSIVEL = 1.25f * a->radius;
    RAIO = a->radius;
    layer = LayerMask::NameToLayer("Gajos");
}

void Navigation::Start() {
    NavMeshAgent* a = agent();
    mask = LayerMask::GetMask({"Gajos"});
    DISTANCE_PERSONAL_SPACE = 4.0f * RAIO;
    if (a) {
        a->baseOffset = -0.1f;
        a->agentTypeID = 0;
        a->acceleration = 8.0f;
        a->radius = 0.5f;
        a->height = 2.0f;
        a->obstacleAvoidanceType = ObstacleAvoidanceType::HighQuality;
        a->avoidancePriority = 50;
        a->areaMask = NavMesh::AllAreas;
        a->stoppingDistance = PERTO_MAS_DIALOGO_SER_POSSIVEL;
        // moveGajo() works on the gap between the planned position and the body. If the agent
        // wrote the transform itself, that gap would vanish.
        a->updatePosition = false;
        a->autoBraking = true;
        a->autoRepath = true;
        // Reads the height assigned above, giving 2 × 2 = 4; placed earlier it would use the
        // agent's previous height.
        a->speed = 2.0f * a->height;
        a->angularSpeed = 20.0f;
        a->updateRotation = true;
        a->updateUpAxis = true;
    }
    // RAIO is 0 when init() found no agent, hence the guard against dividing by it. With RAIO at
    // 0.5 the two thresholds are 0.001 and 0.002.
    VELOCIDADE_MINIMA = RAIO > 0.0f ? 0.0005f / RAIO : 0.0f;
    VELOCIDADE_MINIMA_VEZES2 = 2.0f * VELOCIDADE_MINIMA;
    RAIO_CONGESTAO = 7.0f * RAIO;
    // moveGajo() divides the frame time by this ratio, so it must not be 0; the fallback equals
    // the configured 0.5 / 2.
    RACIO_ALTURA_RAIO = a ? a->radius / a->height : 0.25f;
    // A negative index, meaning the layer was not found, becomes 0 so that later state queries use
    // the first layer.
    if (Animator* anim = animator()) layerIndex = std::max(0, anim->GetLayerIndex("Base Layer"));
    walkBackAnimation = Animator::StringToHash("Base Layer.WalkBack");
    restartAnimation = Animator::StringToHash("Base Layer.Restart");
    rotateLeftAnimation = Animator::StringToHash("Base Layer.turning-left");
    rotateRightAnimation = Animator::StringToHash("Base Layer.turning-right");
    float r = a ? a->radius : 0.5f;
    rayOrigin = transform().position() + Vec3::up * 2.0f * r;
    // With the configured radius of 0.5 this is 0.125; moveGajo() takes half of it, 0.0625, as the
    // offset below which the body counts as having arrived at its planned position.
    radius = 0.25f * r;
    distance = 0.5f * r;
}

void Navigation::startWalking() {
    if (NavMeshAgent* a = agent()) {
        a->setIsStopped(false);
        a->updateRotation = true;
    }
    locomotionMode = LocomotionMode::MODE_WALKING;
    if (Animator* anim = animator()) {
        anim->setEnabled(true);
        anim->speed = 1.0f;
        anim->SetFloat(kWalkingSpeed, 1.0f);
        anim->SetBool(kRun, false);
        anim->SetBool(kWalk, true);
    }
}

// The animator's speed is left alone, so a slowdown set while walking carries over into the run
// until something else changes it.
void Navigation::startRunning() {
    if (NavMeshAgent* a = agent()) a->setIsStopped(false);
    locomotionMode = LocomotionMode::MODE_RUNNING;
    if (Animator* anim = animator()) {
        anim->setEnabled(true);
        anim->SetFloat(kWalkingSpeed, 1.0f);
        anim->SetBool(kWalk, false);
        anim->SetBool(kRun, true);
    }
}

void Navigation::stopMoving() {
    if (NavMeshAgent* a = agent()) {
        a->setIsStopped(false);
        a->updateRotation = false;
    }
    // From here moving() is false and FixedUpdate() returns before touching podeAndar, which
    // therefore keeps its last value. Update() can start the agent again only if that value was
    // true.
    locomotionMode = LocomotionMode::MODE_STOPPED;
    if (Animator* anim = animator()) {
        anim->SetBool(kRun, false);
        anim->SetBool(kWalk, false);
    }
}

void Navigation::makeOneRotationStep(Vector3 relativePos) {
    // With forward (0,0,1) and a target at (1,0,0) the cross product has y = 1, a right turn. A
    // target exactly ahead or behind gives 0 and falls to the left turn.
    if (Cross(transform().forward(), relativePos).y > 0.0f)
        stepRight();
    else
        stepLeft();
}

void Navigation::stepRight() {
    Animator* anim = animator();
    if (!anim) return;
    AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(layerIndex);
    // While the right turn is still in its first pass, say at 0.5, no new trigger is set;
    // otherwise one would stay pending and turn the body again afterwards.
    if (isState(info, kTurningRight) && info.normalizedTime <= 1.0f) return;
    anim->SetTrigger(kStepRight);
}

void Navigation::stepLeft() {
    Animator* anim = animator();
    if (!anim) return;
    AnimatorStateInfo info = anim->GetCurrentAnimatorStateInfo(layerIndex);
    // Only the left turn is checked, so a left step can still be requested while the right turn
    // plays.
    if (isState(info, kTurningLeft) && info.normalizedTime <= 1.0f) return;
    anim->SetTrigger(kStepLeft);
}

bool Navigation::ContainsParam(Animator* anim, const std::string& name) {
    if (!anim) return false;
    for (const auto& p : anim->parameters())
        if (p.name == name) return true;
    return false;
}

void Navigation::ResetParameters(Animator* anim) {
    if (!anim) return;
    for (const auto& p : anim->parameters()) {
        switch (p.type) {
            case AnimatorControllerParameterType::Float:
                anim->SetFloat(p.name, p.defaultFloat);
                break;
            case AnimatorControllerParameterType::Int:
                anim->SetInteger(p.name, p.defaultInt);
                break;
            case AnimatorControllerParameterType::Bool:
                anim->SetBool(p.name, p.defaultBool);
                break;
            case AnimatorControllerParameterType::Trigger:
                break;
        }
    }
}

void Navigation::QuitGame() {
    Application::Quit();
}

// With both references gone, the four per-step hooks return early and the crowd preparations pass
// this agent over.
void Navigation::die() {
    _parent.reset();
    _agent.reset();
}

// ---- fixed step: neighbour contact ----
std::optional<RaycastHit> Navigation::contactSweep(const Vector3& pos, const Vector3& vel, float r) const {
    // The contact is the first collider of the sweep (start overlaps first) on this agent's layer
    // that is not one of its own. Only that layer is asked for, and colliders that cannot be the
    // contact are not tested at all.
    const GameObject& self = gameObject();
    // A layer of 8 becomes the mask 256; the & 31 keeps the shift within the width of an int.
    int ownLayer = 1 << (self.layer() & 31);
    // This filter tells the agent's own colliders by object name, so agents need distinct names to
    // register as each other's contacts. It also runs on worker threads and must only read.
    auto neighbour = [&self](const Collider& c) {
        const GameObject& other = c.gameObject();
        return other.layer() == self.layer() && other.name() != self.name();
    };
    // For a radius of 0.5 the sphere measures 0.25 and reaches 0.75 along the velocity.
    return Physics::SphereCastFirst(pos, 0.5f * r, vel, 1.5f * r, ownLayer, neighbour);
}

template <class Prepared, class Question, class Ask>
uint64_t Navigation::prepareAll(Prepared Navigation::*slot, Question question, Ask ask) {
    if (JobPool::shared().threadCount() < 2) return 0;
    std::vector<Navigation*> crowd = FindObjectsOfType<Navigation>();
    std::vector<Navigation*> asking;
    asking.reserve(crowd.size());
    // Every slot loses its stamp first, including those of agents that have nothing to ask now, so
    // an answer left uncollected earlier cannot be picked up. The questions are also filled in
    // here, on the calling thread.
    for (Navigation* n : crowd) {
        (n->*slot).pass = 0;
        if (question(*n, n->*slot)) asking.push_back(n);
    }
    if (asking.empty()) return 0;
    // Has to come before the parallel part, because the workers may query the physics world
    // together only once it is up to date.
    Physics::PrepareQueries();
    // Each index writes only to its own agent's slot, so the ranges need no lock between them.
    JobPool::shared().parallelFor(
        asking.size(),
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) ask(*asking[i], asking[i]->*slot);
        },
        kPreparedGrain);
    // Stamping comes after the answers are in, so a slot with a valid number always holds a
    // finished answer.
    uint64_t pass = ++g_preparations;
    for (Navigation* n : asking) (n->*slot).pass = pass;
    return pass;
}

void Navigation::prepareContacts() {
    uint64_t pass = prepareAll(
        &Navigation::preparedContact_,
        [](Navigation& n, PreparedContact& p) {
            // Applies the same conditions as the early returns of FixedUpdate(), so no sweep is
            // spent on an agent whose hook would not ask for it.
            NavMeshAgent* a = n.moving() ? n.agent() : nullptr;
            if (!a) return false;
            p.pos = n.transform().position();
            p.vel = a->velocity();
            p.r = a->radius;
            return true;
        },
        [](const Navigation& n, PreparedContact& p) { p.hit = n.contactSweep(p.pos, p.vel, p.r); });
    if (pass) g_contacts = Preparation::now(pass);
}

void Navigation::FixedUpdate() {
    if (!moving()) return;
    NavMeshAgent* a = agent();
    if (!a) return;
    // The way is assumed free until a contact is found. This is also what reopens the flag after
    // moveGajo() has closed it, so that pause lasts until the next fixed step.
    podeAndar = true;
    Vector3 push(0.0f);
    Vector3 pos = transform().position();
    Vector3 vel = a->velocity();
    float r = a->radius;
    PreparedContact& p = preparedContact_;
    // The position, velocity and radius are read again here and compared with the prepared ones; a
    // single difference leads to a sweep of the agent's own.
    std::optional<RaycastHit> hit =
        g_contacts.holds(p.pass) && sameBits(p.pos, pos) && sameBits(p.vel, vel) && sameBits(p.r, r)
            ? std::move(p.hit)
            : contactSweep(pos, vel, r);
    // The hit may just have been moved out of the slot, so the slot is marked as spent before
    // anything can take it a second time.
    p.pass = 0;
    Collider* c = hit ? hit->collider.get() : nullptr;
    if (!c) return;
    podeAndar = false;
    GameObject& other = c->gameObject();
    Vector3 otherPos = other.transform().position();
    Vector3 d = pos - otherPos;
    // Sums a push away from the neighbour's centre, one away from the contact point and one along
    // the neighbour's heading. With this agent at the origin, r = 0.5, the neighbour at (1,0,0)
    // facing +z and the contact at (0.5,0,0), that is (-2,0,0) + (-0.5,0,0) + (0,0,1) =
    // (-2.5,0,1).
    push = 2.0f * d + (pos - hit->point) + other.transform().forward() * 2.0f * r;
    // Normalizing leaves the push only its direction; the length becomes 2r, which is 1 for a
    // radius of 0.5.
    Vector3 w = Normalized(push + Normalized(vel)) * r * 2.0f;
    // Draws from 0 to 10 turn the sidestep by -15 degrees, higher ones by +15. A number is drawn
    // only on a contact, so results depend on the order in which the agents' hooks run.
    float angle = Random::range(0, 100) < 11 ? -15.0f : 15.0f;
    w = AngleAxis(angle, Vec3::up) * w;
    // With w of length 1 and a fixed step of 0.02 s the agent is shifted by 1 × 0.02 × 0.9 =
    // 0.018.
    Vector3 step = w * (Time::fixedDeltaTime() * 0.9f);
    a->setNextPosition(pos + step);
    a->setVelocity(step);
    makeOneRotationStep(-w);
}

// ---- frame update ----
void Navigation::Update() {
    NavMeshAgent* a = agent();
    if (!a) return;
    if (moving() && podeAndar) {
        try {
            // The mesh check goes first because it may move the body and set a new destination,
            // and hasPath() should be asked after that.
            if (verifyPositionInNavmesh() && a->hasPath())
                moveGajo();
            else
                stopAndRestart();
        } catch (const std::exception& e) {
            log::Error("{} ({})", e.what(), gameObject().name());
            log::Error("Erro exception");
        }
        return;
    }
    WalkerAI* w = parent();
    GajoCitizen* owner = w ? w->Owner() : nullptr;
    InteractionHandler* handler = owner && owner->behavior ? owner->handler() : nullptr;
    // A moving agent with podeAndar set has already returned above, so this restart concerns only
    // agents that are stopped or marked OUTSIDE_NAVMESH, and only while no interaction is running.
    if (handler && !handler->isInteracting && podeAndar) {
        startWalking();
        Vector3 toTarget = a->destination() - transform().position();
        // Only a target well behind the body, more than 120 degrees off, calls for a turning step;
        // finite3() keeps an infinite destination out of the angle.
        if (finite3(toTarget) && Angle(transform().forward(), toTarget) > 120.0f)
            makeOneRotationStep(toTarget);
    }
}

bool Navigation::verifyPositionInNavmesh() {
    NavMeshAgent* a = agent();
    inNavMesh = NavMesh::SamplePosition(transform().position(), hitNav, 1.0f, NavMesh::AllAreas);
    if (a && (a->isOnNavMesh() || a->isOnOffMeshLink())) {
        // The mesh agent is on the mesh but the body is more than 1.0 away from it. inNavMesh
        // stays false for this frame even after the pull-back, so Update() goes on to
        // stopAndRestart() instead of moveGajo().
        if (!inNavMesh) fixThoseOutsideNavmesh();
    } else {
        log::Error("Please define a navmesh! / Place the population anchors on the soil");
        Application::Quit();
    }
    return inNavMesh;
}

void Navigation::fixThoseOutsideNavmesh() {
    NavMeshAgent* a = agent();
    if (a && NavMesh::FindClosestEdge(transform().position(), hitNav, NavMesh::AllAreas) &&
        finite3(hitNav.position)) {
        transform().setPosition(hitNav.position);
        if (WalkerAI* w = parent()) a->SetDestination(w->target());
        // The index is kept before it advances, so the comparison below runs only in the call that
        // has just filled the fifth slot.
        int slot = indexListaCorrigidos;
        if (indexListaCorrigidos <= 4)
            listaPontosCorrigidos[static_cast<size_t>(indexListaCorrigidos)] = hitNav.position;
        ++indexListaCorrigidos;
        if (slot == 4) {
            bool same = true;
            for (const Vector3& p : listaPontosCorrigidos)
                same = same && sameish(p, listaPontosCorrigidos[0]);
            // Five pull-backs to the same point mean the correction is getting nowhere. The new
            // mode makes moving() false, which ends the steering until startWalking() or
            // startRunning() sets another mode.
            if (same) locomotionMode = LocomotionMode::OUTSIDE_NAVMESH;
        }
    }
    // Five corrections fill slots 0 to 4 and leave the index at 5; the next one stores nothing,
    // raises it to 6 and wraps it to 0. A call that finds no edge does not advance it.
    if (indexListaCorrigidos > 5) indexListaCorrigidos = 0;
}

void Navigation::moveGajo() {
    NavMeshAgent* a = agent();
    Animator* anim = animator();
    Transform& t = transform();
    Vector3 pos = t.position();
    Vector3 delta = a->nextPosition() - pos;
    // Expresses the gap in the body's own axes: for a body facing +x, a gap of (1,0,0) becomes
    // (0,1), straight ahead.
    Vector2 local(Dot(delta, t.right()), Dot(delta, t.forward()));
    float dt = Time::deltaTime();
    // At 0.02 s per frame and a ratio of 0.25 the smoothed offset moves 8% of the way to the new
    // one; the cap at 1 stops a frame longer than 0.25 s from overshooting.
    smoothDeltaPosition = glm::mix(smoothDeltaPosition, local, std::min(1.0f, dt / RACIO_ALTURA_RAIO));
    // A frame of almost no duration keeps the previous velocity instead of dividing by nearly
    // zero.
    if (dt > 0.00001f) velocity = smoothDeltaPosition / dt;
    float speedNow = glm::length(velocity);
    bool shouldMove = speedNow > VELOCIDADE_MINIMA && a->remainingDistance() > RAIO;
    if (anim) {
        if (locomotionMode == LocomotionMode::MODE_WALKING) {
            anim->SetBool(kWalk, shouldMove);
            // With RAIO at 0.5 the steps are below 0.001, below 0.002 and below 0.5. All three
            // slow values lie under the 0.4 that LateUpdate() tests, so a slow walker gets its
            // turning steps from the last branch there.
            if (speedNow < VELOCIDADE_MINIMA)
                anim->speed = 0.05f;
            else if (speedNow < VELOCIDADE_MINIMA_VEZES2)
                anim->speed = 0.1f;
            else if (shouldMove && speedNow < RAIO)
                anim->speed = 0.15f;
            else
                anim->speed = 1.0f;
        } else if (locomotionMode == LocomotionMode::MODE_RUNNING) {
            anim->SetBool(kRun, shouldMove);
            // Below RAIO the clip plays at the measured speed, 0.3 for 0.3; from RAIO upwards the
            // animator keeps the speed it had.
            if (shouldMove && speedNow < RAIO) anim->speed = speedNow;
        }
        anim->SetFloat(kVelX, velocity.x);
        anim->SetFloat(kVelY, velocity.y);
    }
    // When the body lags by more than RAIO the plan is drawn back towards it, a gap of 1 shrinking
    // to 0.09. Otherwise the gap is only scaled, and at scale 1 the planned position stays where
    // it was.
    if (glm::length(smoothDeltaPosition) > RAIO)
        a->setNextPosition(pos + 0.09f * delta);
    else
        a->setNextPosition(pos + delta * t.localScale().x);
    // The body has practically caught up with its plan, so it takes a turning step and pauses
    // until the next fixed step reopens podeAndar.
    if (glm::length(smoothDeltaPosition) < 0.5f * radius) {
        stepRight();
        podeAndar = false;
    }
}

void Navigation::stopAndRestart() {
    NavMeshAgent* a = agent();
    WalkerAI* w = parent();
    Vector3 target = w ? w->target() : Vector3(0.0f);
    // The zero vector stands for no target, which is also what a missing walker yields. The agent
    // itself is not checked here because Update() has done so before calling.
    if (target != Vector3(0.0f)) {
        a->SetDestination(target);
        a->setIsStopped(false);
        stepRight();
        return;
    }
    // Without a target the agent halts and blends into the restart state over 0.1, turning only if
    // its old destination lies far behind.
    a->setIsStopped(true);
    if (Animator* anim = animator()) anim->CrossFade(restartAnimation, 0.1f, layerIndex);
    Vector3 toTarget = a->destination() - transform().position();
    if (finite3(toTarget) && Angle(transform().forward(), toTarget) > 120.0f) makeOneRotationStep(toTarget);
}

// ---- root motion ----
void Navigation::OnAnimatorMove() {
    // Only MODE_STOPPED blocks root motion, so an agent marked OUTSIDE_NAVMESH can still be
    // carried by its clip.
    if (locomotionMode == LocomotionMode::MODE_STOPPED) return;
    Animator* anim = animator();
    if (!anim || !(anim->GetFloat(kWalkingSpeed) > 0.0f)) return;
    Vector3 root = anim->rootPosition();
    NavMeshHit hit;
    NavMesh::SamplePosition(root, hit, 1.0f, NavMesh::AllAreas);
    // An infinite height means no mesh was found within 1.0 of the root; the body then stays put
    // for this frame.
    if (std::isinf(hit.position.y)) return;
    transform().setPosition(Vector3(root.x, hit.position.y, root.z));
}

// ---- late update: obstacles and turning ----
Navigation::Rays Navigation::obstacleRays(const Vector3& origin, const Vector3& vel, float len) {
    // The flags start as false, so an unasked ray looks like a free one. Readers have to test
    // ahead, then right, then left, as LateUpdate() does.
    Rays r;
    r.ahead = Physics::RaycastAny(origin, vel, len, Physics::AllLayers);
    if (r.ahead)
        r.right = Physics::RaycastAny(origin, AngleAxis(30.0f, Vec3::up) * vel, len, Physics::AllLayers);
    if (r.right)
        r.left = Physics::RaycastAny(origin, AngleAxis(-30.0f, Vec3::up) * vel, len, Physics::AllLayers);
    return r;
}

void Navigation::prepareObstacleRays() {
    uint64_t pass = prepareAll(
        &Navigation::preparedRays_,
        [](Navigation& n, PreparedRays& p) {
            NavMeshAgent* a = n.agent();
            // Repeats the conditions under which LateUpdate() casts its rays, using the podeAndar
            // value that Update() left behind.
            if (!a || !n.animator() || !n.moving() || !n.podeAndar) return false;
            p.origin = n.transform().position() + Vector3(0, 1, 0);
            p.vel = a->velocity();
            p.len = 1.25f * a->radius;
            return true;
        },
        [](const Navigation&, PreparedRays& p) { p.rays = obstacleRays(p.origin, p.vel, p.len); });
    if (pass) g_rays = Preparation::now(pass);
}

void Navigation::LateUpdate() {
    NavMeshAgent* a = agent();
    Animator* anim = animator();
    if (!a || !anim) return;
    if (moving() && podeAndar) {
        Vector3 origin = transform().position() + Vector3(0, 1, 0);
        Vector3 vel = a->velocity();
        float len = 1.25f * a->radius;
        PreparedRays& p = preparedRays_;
        Rays rays =
            g_rays.holds(p.pass) && sameBits(p.origin, origin) && sameBits(p.vel, vel) && sameBits(p.len, len)
                ? p.rays
                : obstacleRays(origin, vel, len);
        p.pass = 0;
        if (rays.ahead) {
            Vector3 right = AngleAxis(30.0f, Vec3::up) * vel;
            Vector3 left = AngleAxis(-30.0f, Vec3::up) * vel;
            // The right side is tried first and wins when both are free, since the left ray is
            // cast only if the right one is blocked.
            if (!rays.right) {
                a->setVelocity(right);  // same speed along the free direction
            } else if (!rays.left) {
                a->setVelocity(left);
            } else {
                // All three directions are blocked. The agent stays stopped until startWalking(),
                // startRunning(), stopMoving() or stopAndRestart() releases it; while walking,
                // moveGajo() sets the animation speed anew, so this cut does not build up there.
                a->setIsStopped(true);
                a->setVelocity(Vector3(0.0f));
                anim->speed *= 0.9f;
            }
        }
    }
    if (anim->speed > 1.0f) anim->speed = 1.0f;
    // The agent's speed here is its configured maximum, 4 after Start(), not its current velocity,
    // so normally the animation speed alone decides.
    if (anim->speed >= 0.4f && a->speed >= 0.4f) {
        WalkerAI* w = parent();
        Vector3 fwd = w ? w->transform().forward() : transform().forward();
        if (podeAndar && locomotionMode != LocomotionMode::MODE_STOPPED && Angle(fwd, a->velocity()) > 30.0f)
            makeOneRotationStep(a->velocity());
        return;
    }
    // Reached when the animation is slow: the body turns on the spot if the controller has the
    // step parameter, and otherwise gets the idle trigger.
    if (moving() && podeAndar) {
        if (ContainsParam(anim, "step_right"))
            stepRight();
        else
            anim->SetTrigger(kNothingToDo);
    }
}

HP_ENUM_NAMED(Navigation::LocomotionMode, "Navigation.LocomotionMode")
    .value("MODE_WALKING", Navigation::LocomotionMode::MODE_WALKING)
    .value("MODE_RUNNING", Navigation::LocomotionMode::MODE_RUNNING)
    .value("MODE_STOPPED", Navigation::LocomotionMode::MODE_STOPPED)
    .value("OUTSIDE_NAVMESH", Navigation::LocomotionMode::OUTSIDE_NAVMESH);

// The names are plain strings, so renaming a C++ member leaves its key here unchanged.
HP_REFLECT(Navigation)
    .field("locomotionMode", &Navigation::locomotionMode)
    .field("_parent", &Navigation::_parent)
    .field("_agent", &Navigation::_agent)
    .field("smoothDeltaPosition", &Navigation::smoothDeltaPosition)
    .field("velocity", &Navigation::velocity)
    .field("layer", &Navigation::layer)
    .field("DISTANCE_PERSONAL_SPACE", &Navigation::DISTANCE_PERSONAL_SPACE)
    .field("mask", &Navigation::mask)
    .field("walkBackAnimation", &Navigation::walkBackAnimation)
    .field("restartAnimation", &Navigation::restartAnimation)
    .field("rotateLeftAnimation", &Navigation::rotateLeftAnimation)
    .field("rotateRightAnimation", &Navigation::rotateRightAnimation)
    .field("layerIndex", &Navigation::layerIndex)
    .field("RAIO", &Navigation::RAIO)
    .field("VELOCIDADE_MINIMA", &Navigation::VELOCIDADE_MINIMA)
    .field("VELOCIDADE_MINIMA_VEZES2", &Navigation::VELOCIDADE_MINIMA_VEZES2)
    .field("RAIO_CONGESTAO", &Navigation::RAIO_CONGESTAO)
    .field("RACIO_ALTURA_RAIO", &Navigation::RACIO_ALTURA_RAIO)
    .field("PERTO_MAS_DIALOGO_SER_POSSIVEL", &Navigation::PERTO_MAS_DIALOGO_SER_POSSIVEL)
    .field("indexListaCorrigidos", &Navigation::indexListaCorrigidos)
    .field("rayOrigin", &Navigation::rayOrigin)
    .field("radius", &Navigation::radius)
    .field("distance", &Navigation::distance)
    .field("podeAndar", &Navigation::podeAndar)
    .field("inNavMesh", &Navigation::inNavMesh)
    .property("parent", [](Navigation& n) { return n._parent; })
    .property("agent", [](Navigation& n) { return n._agent; })
    .op("startWalking", &Navigation::startWalking)
    .op("startRunning", &Navigation::startRunning)
    .op("stopMoving", &Navigation::stopMoving)
    .op("makeOneRotationStep", &Navigation::makeOneRotationStep)
    .op("QuitGame", &Navigation::QuitGame)
    .op("die", &Navigation::die);
