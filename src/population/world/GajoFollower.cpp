/*
 * Makes one agent follow another, its leader, as an adult walking at the leader's side or as a
 * child running around it. init() stores the leader and the mode; after that and a first
 * FixedUpdate(), Update() checks the leader each frame and hands over to adultStep() or
 * childStep(). Both compare who is nearer to the leader's target, then steer through the
 * follower's NavMeshAgent and animator. When the follower lags far behind, they also override the
 * velocity of the leader's agent.
 */
#include "population/world/GajoFollower.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"

using namespace hp;

namespace {

NavMeshAgent* agentOf(const Gajo& g) {
    return g.GetComponent<NavMeshAgent>();
}

// Without an animator the arousal is 0, which makes an adult follower's mood 0 as well, since it
// is a multiple of this.
float arousalOf(const Gajo& g) {
    Animator* a = g.anim.get();
    return a ? a->GetFloat("value_MoodArousal") : 0.0f;
}

// Turns direction `current` toward `target` by at most `maxRadians` (lengths are not changed).
Vector3 rotateTowards(const Vector3& current, const Vector3& target, float maxRadians) {
    Vector3 a = Normalized(current), b = Normalized(target);
    // A zero vector has no direction to turn from or to, so the input is returned as it is.
    if (a == Vector3(0.0f) || b == Vector3(0.0f)) return current;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
    // NaN.
    float angle = std::acos(Mathf::Clamp(Dot(a, b), -1.0f, 1.0f));
    if (angle <= maxRadians) return b * Magnitude(current);
    Vector3 axis = Cross(a, b);
    // Opposite directions have no cross product to turn about, so the turn goes around the
    // vertical axis.
    if (SqrMagnitude(axis) < 1e-12f) axis = Vec3::up;
    return AngleAxis(maxRadians * Mathf::Rad2Deg, Normalized(axis)) * current;
}

}  // namespace

void GajoFollower::init(Ref<Gajo> pai, WalkingMode type) {
    walkingMode = type;
    initializeGajo();
    _pai = pai;
    NavMeshAgent* own = GetComponent<NavMeshAgent>();
    WalkerAI* w = walker.get();
    // The first target is set only when the agent already stands on the navigation mesh and there
    // is a leader; otherwise the follower is still made ready and the steps steer it later.
    if (own && own->isOnNavMesh() && w && pai) {
        w->setTarget(pai->transform().position());
        if (Navigation* nav = w->navigation()) nav->startWalking();
    }
    if (anim && gameObject().activeInHierarchy()) anim->SetBool("walk", true);
    orientation = Vector3(0.0f);
    rotSpeed = 0.05f;
    step = Time::deltaTime() * 0.05f;
    float r = own ? own->radius : 0.5f;
    runningDistance = 4.0f * r;
    threeQuarterRunningDistance = 3.0f * r;
    halfRunningDistance = 2.0f * r;
    // Set last, because Update() does nothing until the fields above are filled in.
    isReady = true;
}

void GajoFollower::FixedUpdate() {
    podeAndar = true;
}

void GajoFollower::Update() {
    if (!isReady || !podeAndar) return;
    Gajo* pai = _pai.get();
    // The step methods use the leader's agent and walker without checking them, so this test has
    // to come first, on every frame.
    if (!pai || !agentOf(*pai) || !pai->walker) {
        // The leader was removed: the follower stops where it is and stays there.
        if (!leaderLost_) {
            // The flag limits the stop and the log line to the first frame without a leader.
            leaderLost_ = true;
            if (WalkerAI* w = walker.get())
                if (Navigation* nav = w->navigation()) nav->stopMoving();
            log::Info("GajoFollower: {} lost its leader and stops", gameObject().name());
        }
        return;
    }
    if (walkingMode == WalkingMode::ADULT)
        adultStep(*pai);
    else
        childStep(*pai);
}

void GajoFollower::adultStep(Gajo& pai) {
    NavMeshAgent* own = GetComponent<NavMeshAgent>();
    NavMeshAgent* leaderAgent = agentOf(pai);
    WalkerAI* w = walker.get();
    if (!own || !w) return;
    float r = own->radius;
    step = rotSpeed * Time::deltaTime();
    Transform& lt = pai.transform();
    Vector3 leaderPos = lt.position(), leaderFwd = lt.forward(), leaderRight = lt.right();
    Vector3 me = transform().position();
    // Compares the distances to points one unit right and left of the leader, so the follower
    // keeps to the side it is already on.
    if (Distance(me, leaderPos + leaderRight) < Distance(me, leaderPos - leaderRight))
        closestSide = leaderRight * r;
    else
        closestSide = leaderRight * -r;
    destination = leaderAgent->steeringTarget() + closestSide;
    if (Navigation* nav = w->navigation()) nav->startWalking();
    if (anim) anim->SetBool("walk", true);
    distanceToPai = Distance(leaderPos, me);
    Vector3 leaderTarget = pai.walker->target();
    float arousal = arousalOf(pai);
    float leaderSpeed = leaderAgent->speed;
    // True when the follower is nearer to the leader's target, that is, ahead. It then slows down
    // to let the leader catch up. The bands scale with the agent's radius: at 0.5 they change at 2
    // m and 1 m.
    if (Distance(leaderPos, leaderTarget) > Distance(me, leaderTarget)) {
        if (distanceToPai > 4.0f * r) {
            destination = leaderPos + leaderAgent->velocity();
            mood = arousal * 0.75f;
            own->speed = leaderSpeed * 0.5f;
        } else if (distanceToPai > 2.0f * r) {
            velocity = 2.0f * leaderFwd + Normalized(destination - me);
            mood = arousal * 0.85f;
            own->speed = leaderSpeed / 10.0f;
        } else {
            velocity = (leaderFwd + Normalized(destination - me)) / 10.0f;
            own->speed = leaderSpeed / 10.0f;
            mood = arousal * 0.95f;
        }
    } else {
        if (distanceToPai > 4.0f * r) {
            velocity = Vector3(0.0f);
            own->speed = leaderSpeed * 3.0f;
            // The leader is held back while the follower runs at three times its speed: at a
            // distance of 3 the leader's velocity is cut to 0.3 of its value.
            leaderAgent->setVelocity(leaderAgent->velocity() * (0.9f / distanceToPai));
            mood = arousal * 1.25f;
        } else if (distanceToPai > 3.0f * r) {
            velocity = Normalized(destination - me) * 3.0f * r;
            mood = arousal * 1.1f;
            // This band and the next use fixed speeds, not multiples of the leader's.
            own->speed = 3.0f;
        } else if (distanceToPai > 2.0f * r) {
            velocity = Normalized(destination - me) * 2.0f * r;
            mood = arousal * 1.05f;
            own->speed = 2.0f;
        } else {
            // destination already contains closestSide, so adding it again aims two radii to the
            // side. The agent's speed is left as it was.
            velocity = leaderFwd + closestSide + Normalized(destination - me) * r;
            mood = arousal;
        }
    }
    // velocity serves as an offset to the target point here; it is not given to the agent as a
    // velocity.
    own->SetDestination(destination + velocity);
    if (anim) anim->SetFloat("value_MoodArousal", mood);
}

void GajoFollower::childStep(Gajo& pai) {
    NavMeshAgent* own = GetComponent<NavMeshAgent>();
    NavMeshAgent* leaderAgent = agentOf(pai);
    if (!own) return;
    float r = own->radius;
    step = rotSpeed * Time::deltaTime();
    Transform& lt = pai.transform();
    Vector3 leaderPos = lt.position(), leaderFwd = lt.forward();
    // Drawn again on every call, so the child's goal jumps between the leader's two sides with
    // about equal chance.
    Vector3 side = Random::range(0.0f, 10.0f) > 5.0f ? lt.right() : -lt.right();
    own->SetDestination(leaderPos + 3.0f * leaderFwd + side * (leaderAgent->radius * 2.0f));
    if (anim) anim->SetFloat("value_MoodArousal", 1.0f);
    Vector3 me = transform().position();
    Vector3 leaderTarget = pai.walker->target();
    if (Distance(leaderPos, leaderTarget) > Distance(me, leaderTarget)) {
        // Ahead of the leader the child halts and turns to face it, by at most step radians per
        // frame: 0.05 per second gives 0.001 in a frame of 0.02 s.
        own->setVelocity(Vector3(0.0f));
        Vector3 dir = rotateTowards(transform().forward(), leaderPos - me, step);
        transform().setRotation(LookRotation(dir));
        return;
    }
    if (Distance(me, leaderPos) > 4.0f * r) {
        own->speed = 2.0f * leaderAgent->speed;
        // A unit vector toward the child: the leader is sent back to meet it while the child runs
        // at double the leader's speed.
        leaderAgent->setVelocity(Normalized(me - leaderPos));
        if (anim) {
            anim->SetBool("walk", false);
            anim->SetBool("run", true);
        }
        destination = leaderAgent->steeringTarget();
        return;
    }
    // Close behind, the child takes over the leader's velocity, with its own speed limit at two
    // thirds of the leader's: 2 for a leader at 3.
    own->speed = leaderAgent->speed / 1.5f;
    own->setVelocity(leaderAgent->velocity());
    if (anim) {
        anim->SetBool("walk", false);
        anim->SetBool("run", true);
    }
}

HP_ENUM_NAMED(GajoFollower::WalkingMode, "GajoFollower.WalkingMode")
    .value("CHILD", GajoFollower::WalkingMode::CHILD)
    .value("ADULT", GajoFollower::WalkingMode::ADULT);

HP_REFLECT(GajoFollower)
    .base<Gajo>()
    .field("walkingMode", &GajoFollower::walkingMode)
    .field("_pai", &GajoFollower::_pai)
    .field("isReady", &GajoFollower::isReady)
    .field("mood", &GajoFollower::mood)
    .field("closestSide", &GajoFollower::closestSide)
    .field("distanceToPai", &GajoFollower::distanceToPai)
    .field("destination", &GajoFollower::destination)
    .field("velocity", &GajoFollower::velocity)
    .field("layer", &GajoFollower::layer)
    .field("orientation", &GajoFollower::orientation)
    .field("rotSpeed", &GajoFollower::rotSpeed)
    .field("step", &GajoFollower::step)
    .field("runningDistance", &GajoFollower::runningDistance)
    .field("threeQuarterRunningDistance", &GajoFollower::threeQuarterRunningDistance)
    .field("halfRunningDistance", &GajoFollower::halfRunningDistance)
    .field("podeAndar", &GajoFollower::podeAndar);
