/*
 * Runs the pursuer as a state machine on two clocks: physics steps and trigger events choose the
 * state, and a per-frame sequence carries out that state's step. StartUp has to find the session
 * controller and a route group before that sequence starts. The steps give the path agent a target
 * and a top speed, then feed the velocity it wants into the character mover. BeldamComming passes
 * the alert sound between chase and patrol, and a set Alarm overrides sight. A knock-out leads to
 * Removal, which destroys the object.
 */
#include "pursuer/EnemySightNew.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/app/Log.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/DestinationSetter.h"
#include "platform/nav/PathAgent.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Visual.h"
#include "platform/time/Time.h"
#include "session/GameManager.h"

using namespace hp;

void EnemySightNew::OnEnable() {
    StartUp();
}
void EnemySightNew::Start() {
    StartUp();
}
void EnemySightNew::OnDisable() {
    StopAllSequences();
}

// Without the controller or a route group it returns before a sequence starts, so no step runs. A
// run that gets through puts the state back to PATROL but keeps wayPointInd, so the patrol resumes
// at the waypoint it was on.
void EnemySightNew::StartUp() {
    sphereCollider = GetComponent<SphereCollider>();
    GameManager* gm = GameManager::instance.get();
    if (!gm) {
        log::Error("EnemySightNew: no session controller; the pursuer stays idle");
        return;
    }
    // The saved activity number is the index of the route group among the children of
    // GlowerkinPositions; with nothing saved it is 0.
    int activity = PlayerPrefs::GetInt("Activity", 0);
    Transform* group =
        gm->GlowerkinPositions ? gm->GlowerkinPositions->GetChild(static_cast<size_t>(activity)) : nullptr;
    if (!group || group->childCount() == 0) {
        // The route group is authored content; without one the pursuer has nowhere to start from.
        log::Error("EnemySightNew: no route group with points for activity {}", activity);
        return;
    }
    currentPositions = group;
    if (gm->Teacher) {
        Transform& start = *group->GetChild(0);
        gm->Teacher->transform().SetPositionAndRotation(start.position(), start.rotation());
    }
    // This copy and the next stop at the shorter side, so the authored list lengths stay. With
    // five route points and three slots, the first three points are used.
    for (size_t i = 0; i < group->childCount() && i < BeldamMovementPoints.size(); ++i)
        BeldamMovementPoints[i] = group->GetChild(i)->gameObject();
    for (size_t i = 0; i < waypoints.size() && i < BeldamMovementPoints.size(); ++i)
        waypoints[i] = BeldamMovementPoints[i];
    player = gm->Player;
    anim = GetComponent<Animator>();
    NewAi = GetComponent<PathAgent>();
    destinationSetter = GetComponent<DestinationSetter>();
    character = GetComponent<ThirdPersonCharacter>();
    playercol = player ? player->GetComponent<Collider>() : nullptr;
    col = sphereCollider;
    state = states::PATROL;
    alive = true;
    StartSequence(StepLoop());
}

// Waits one frame, then runs one step per frame. The state is read afresh each turn, so a change
// made by physics, a trigger or a step shows on the next turn.
Sequence EnemySightNew::StepLoop() {
    co_await NextFrame();
    while (alive) {
        switch (state) {
            case states::PATROL:
                PatrolStep();
                break;
            case states::CHASE:
                ChaseStep();
                break;
            case states::ATTACK:
                AttackStep();
                break;
            case states::INVESTIGATE:
                InvestigateStep();
                break;
            case states::Trapped:
                TrappedStep();
                break;
            case states::EShock:
                EShockStep();
                break;
        }
        co_await NextFrame();
    }
}

// Casts rays straight ahead and 45 degrees to either side, as forward and right have equal length.
// A ray sees the player if what it hits carries the player's tag, so a wall in between hides the
// player. Without a sighting the rays leave the state alone.
void EnemySightNew::FixedUpdate() {
    lastRays_.clear();
    if (!player) return;
    const states before = state;
    float d = Distance(player->transform().position(), transform().position());
    Vector3 o = transform().position() + Vector3(0.0f, 1.0f, 0.0f) * heightMultiplier;
    Vector3 fwd = transform().forward();
    Vector3 right = transform().right();
    const Vector3 dirs[3] = {fwd, Normalized(fwd + right), Normalized(fwd - right)};
    for (const Vector3& dir : dirs) {
        auto hit = Physics::Raycast(o, dir, sightDistance, Physics::DefaultRaycastLayers);
        SightRayRecord& r = lastRays_.emplace_back();
        r.origin = o;
        r.direction = dir;
        r.reach = r.length = sightDistance;
        if (!hit || !hit->collider) continue;
        r.blocked = true;
        r.length = hit->distance;
        r.seesTarget = hit->collider->CompareTag(player->tag());
        if (r.seesTarget) {
            // The distance is taken between the two positions, not along the ray. With
            // attackDistance 1, a player seen at 0.8 m is caught and one at 1.5 m is chased.
            state = d <= attackDistance ? states::ATTACK : states::CHASE;
            target = player;
        }
    }
    // Tested after the rays so that a pending alarm wins over a sighting; it sets Trapped again on
    // each physics step until Alarm is cleared.
    if (Alarm) state = states::Trapped;
    // Only sight turns the pursuer to a chase or a catch: this is where a hunt begins.
    auto hunting = [](states s) { return s == states::CHASE || s == states::ATTACK; };
    if (hunting(state) && !hunting(before)) huntStarted_ = Time::timeAsDouble();
}

// The player entering the sphere volume starts an investigation. Alarm is cleared because the next
// FixedUpdate would otherwise set Trapped again.
void EnemySightNew::OnTriggerEnter(Collider& other) {
    if (!player || &other.gameObject() != player.get()) return;
    if (Alarm) Alarm = false;
    state = states::INVESTIGATE;
    investigateSpot = player->transform().position();
    BeldamComming = true;
}

// The target has to go along with the state, since PatrolStep does not walk while one is set.
void EnemySightNew::OnTriggerExit(Collider& other) {
    if (!player || !other.CompareTag(player->tag())) return;
    state = states::PATROL;
    target.reset();
    playerInSight = false;
}

void EnemySightNew::drive(const Vector3& velocity) {
    if (character) character->Move(velocity, false, false);
}

// Passing the pursuer's own transform makes it its own destination, which is how the standing
// states stop the agent.
void EnemySightNew::head(Transform* to, float topSpeed) {
    if (NewAi) NewAi->maxSpeed = topSpeed;
    if (destinationSetter) destinationSetter->target = to;
}

void EnemySightNew::playAlert() {
    if (!GameManager::instance) return;
    if (auto* s = GameManager::instance->GetComponent<AudioSource>()) s->Play();
}

void EnemySightNew::stopAlert() {
    if (!GameManager::instance) return;
    if (auto* s = GameManager::instance->GetComponent<AudioSource>()) s->Stop();
}

// BeldamComming is false here after a chase or a finished investigation: the alert is stopped
// once, and the flag is set again so that the next chase can start it.
void EnemySightNew::PatrolStep() {
    if (!BeldamComming) {
        stopAlert();
        BeldamComming = true;
    }
    if (target) return;
    if (waypoints.empty()) return;
    GameObject* w = waypoints[static_cast<size_t>(wayPointInd) % waypoints.size()].get();
    if (!w) return;
    // Within 1.2 m the waypoint counts as reached, and this frame just picks the next index: with
    // three waypoints, 2 becomes 3 and wraps to 0.
    if (Distance(transform().position(), w->transform().position()) > 1.2f) {
        head(&w->transform(), 0.69f);
        drive(NewAi ? NewAi->desiredVelocity() : Vector3(0.0f));
    } else {
        wayPointInd += 1;
        if (wayPointInd >= static_cast<int>(waypoints.size())) wayPointInd = 0;
    }
}

void EnemySightNew::ChaseStep() {
    if (sphereCollider) sphereCollider->setEnabled(false);
    head(target ? &target->transform() : nullptr, chaseSpeed);
    drive(NewAi ? NewAi->desiredVelocity() : Vector3(0.0f));
    // Clearing the flag as the alert starts keeps the following frames of the chase from
    // restarting the sound.
    if (BeldamComming) {
        playAlert();
        BeldamComming = false;
    }
}

// Stops the sequences so that the step loop does not repeat the catch. The capture object takes
// the pursuer's pose before the pursuer itself is switched off.
void EnemySightNew::AttackStep() {
    if (player) {
        if (auto* mover = player->GetComponent<ThirdPersonCharacter>()) mover->setEnabled(false);
    }
    StopAllSequences();
    head(target ? &target->transform() : nullptr, 1.0f);
    if (attck_transform) {
        attck_transform->gameObject().SetActive(true);
        attck_transform->SetPositionAndRotation(transform().position(), transform().rotation());
    }
    if (player) player->SetActive(false);
    if (GameManager::instance) GameManager::instance->ActivityFail();
    gameObject().SetActive(false);
}

// Stands still and turns to the player until investigateWait seconds have added up. The spot is
// refreshed each frame, so it follows the player.
void EnemySightNew::InvestigateStep() {
    timer += Time::deltaTime();
    head(&transform(), NewAi ? NewAi->maxSpeed : 0.0f);
    drive(Vector3(0.0f));
    if (player) {
        investigateSpot = player->transform().position();
        // Using its own height for the look target turns the pursuer about the vertical without
        // tilting it.
        transform().LookAt(Vector3(investigateSpot.x, transform().position().y, investigateSpot.z));
    }
    if (timer >= investigateWait) {
        BeldamComming = false;
        state = states::PATROL;
        timer = 0.0f;
    }
}

// Alarm has to be cleared together with the change to INVESTIGATE, because FixedUpdate would
// otherwise set Trapped again and the investigation would not last.
void EnemySightNew::TrappedStep() {
    head(AlarmTarget.get(), chaseSpeed);
    drive(NewAi ? NewAi->desiredVelocity() : Vector3(0.0f));
    if (AlarmTarget && Distance(transform().position(), AlarmTarget->position()) < 2.0f) {
        state = states::INVESTIGATE;
        Alarm = false;
    }
}

void EnemySightNew::EShockStep() {
    drive(Vector3(0.0f));
    head(&transform(), NewAi ? NewAi->maxSpeed : 0.0f);
    if (anim) anim->SetBool("EShock", true);
}

// Records the alarm and starts the alert; the change to Trapped comes from FixedUpdate.
void EnemySightNew::SetAlarm(Transform& alarmTarget) {
    AlarmTarget = alarmTarget;
    Alarm = true;
    playAlert();
    BeldamComming = true;
}

void EnemySightNew::freezeBody() {
    if (auto* body = GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->constraints = RigidbodyConstraints::FreezeAll;
    }
}

// StopAllSequences has to run before Removal is started, or it would end that too. The state is
// left as it was, so knockedOut_ is what tells perception() about the knock-out.
void EnemySightNew::Die() {
    knockedOut_ = true;
    StopAllSequences();
    head(&transform(), NewAi ? NewAi->maxSpeed : 0.0f);
    if (anim) anim->SetBool("Attack", false);
    drive(Vector3(0.0f));
    timer += Time::deltaTime();
    freezeBody();
    if (anim) anim->SetBool("Die", true);
    StartSequence(Removal());
}

// Unlike Die, this leaves the step loop running, because EShockStep sets the animation. Alarm is
// cleared so that FixedUpdate does not replace EShock with Trapped.
void EnemySightNew::PerformEShock() {
    Alarm = false;
    freezeBody();
    state = states::EShock;
    StartSequence(Removal());
}

// Hides the body after 5 s and destroys the object 3 s later, 8 s after the start.
Sequence EnemySightNew::Removal() {
    co_await WaitSeconds(5.0f);
    if (auto* body = gameObject().GetComponentInChildren<SkinnedMeshRenderer>(true)) body->setEnabled(false);
    co_await WaitSeconds(3.0f);
    Destroy(gameObject());
}

PerceptionRecord EnemySightNew::perception() const {
    PerceptionRecord p;
    p.rays = lastRays_;
    const Transform& t = transform();
    // ChaseStep disables this collider, so the hearing volume drops out of the report from then
    // on.
    if (sphereCollider && sphereCollider->enabled()) {
        Vector3 s = t.lossyScale();
        p.hearing = true;
        p.hearingCentre = t.TransformPoint(sphereCollider->center);
        // The largest axis scale sets the radius: 3 at scale (1, 2, 1) gives 6.
        p.hearingRadius = sphereCollider->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    }
    switch (state) {
        case states::PATROL:
            p.alertness = Alertness::Calm;
            break;
        case states::INVESTIGATE:
            p.alertness = Alertness::Searching;
            p.spot = investigateSpot;
            break;
        case states::CHASE:
        case states::ATTACK:
            p.alertness = Alertness::Hunting;
            break;
        case states::Trapped:
            p.alertness = Alertness::Alarmed;
            if (AlarmTarget) p.spot = AlarmTarget->position();
            break;
        case states::EShock:
            p.alertness = Alertness::Stunned;
            break;
    }
    if (knockedOut_) p.alertness = Alertness::KnockedOut;
    p.huntingSince = huntStarted_;
    p.position = t.position();
    // The head is put 2.4 m up at unit scale; a y scale of 0.5 gives 1.2 m.
    p.head = t.position() + Vector3(0.0f, 2.4f * std::abs(t.lossyScale().y), 0.0f);
    return p;
}

HP_ENUM(states)
    .value("PATROL", states::PATROL)
    .value("CHASE", states::CHASE)
    .value("ATTACK", states::ATTACK)
    .value("INVESTIGATE", states::INVESTIGATE)
    .value("Trapped", states::Trapped)
    .value("EShock", states::EShock);

// The strings are the published names, separate from the C++ ones. Internal values such as
// wayPointInd and BeldamComming are not listed.
HP_REFLECT(EnemySightNew)
    .field("DeathParticle", &EnemySightNew::DeathParticle)
    .field("fieldOfView", &EnemySightNew::fieldOfView)
    .field("playerInSight", &EnemySightNew::playerInSight)
    .field("attck_transform", &EnemySightNew::attck_transform)
    .field("destinationSetter", &EnemySightNew::destinationSetter)
    .field("character", &EnemySightNew::character)
    .field("col", &EnemySightNew::col)
    .field("anim", &EnemySightNew::anim)
    .field("mainCamera", &EnemySightNew::mainCamera)
    .field("BeldamMovementPoints", &EnemySightNew::BeldamMovementPoints)
    .field("state", &EnemySightNew::state)
    .field("alive", &EnemySightNew::alive)
    .field("waypoints", &EnemySightNew::waypoints)
    .field("patrolSpeed", &EnemySightNew::patrolSpeed)
    .field("chaseSpeed", &EnemySightNew::chaseSpeed)
    .field("target", &EnemySightNew::target)
    .field("attackDistance", &EnemySightNew::attackDistance)
    .field("player", &EnemySightNew::player)
    .field("playercol", &EnemySightNew::playercol)
    .field("mycam", &EnemySightNew::mycam)
    .field("investigateSpot", &EnemySightNew::investigateSpot)
    .field("timer", &EnemySightNew::timer)
    .field("investigateWait", &EnemySightNew::investigateWait)
    .field("NewAi", &EnemySightNew::NewAi)
    .field("heightMultiplier", &EnemySightNew::heightMultiplier)
    .field("sightDistance", &EnemySightNew::sightDistance)
    .field("LookAtTarget", &EnemySightNew::LookAtTarget)
    .field("Alarm", &EnemySightNew::Alarm)
    .field("AlarmTarget", &EnemySightNew::AlarmTarget)
    .field("currentPositions", &EnemySightNew::currentPositions)
    .property("stepLoops", [](EnemySightNew& e) { return e.stepLoops(); })
    .op("SetAlarm", &EnemySightNew::SetAlarm)
    .op("Die", &EnemySightNew::Die)
    .op("PerformEShock", &EnemySightNew::PerformEShock);
