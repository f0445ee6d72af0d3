/*
 * Connects the agent component to the navigation system, which holds the simulated state in a
 * record found through the agent's slot. OnEnable creates that record and OnDisable gives it up,
 * so calls outside that span find no record. Most getters take a new snapshot of the state and
 * pick one value from it, while the setters change the record or the crowd agent for the next
 * step. Without a current engine the setters do nothing and the getters fall back to values based
 * on the transform.
 */
#include "platform/nav/NavMeshAgent.h"

#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavWorld.h"

namespace hp {

namespace {
// The fallback matches what the system reports for an agent off the mesh: the point under the
// transform, so a transform at y = 3 with baseOffset 0.5 gives 2.5.
NavAgentState stateOf(const NavMeshAgent& a) {
    NavWorld* w = NavWorld::get();
    if (w) return w->agentState(a);
    NavAgentState s;
    s.surfacePosition = a.transform().position() - Vec3::up * a.baseOffset;
    s.steeringTarget = s.surfacePosition;
    return s;
}
}  // namespace

// The record is kept even when no mesh point is near, which lets later steps try the placement
// again.
void NavMeshAgent::OnEnable() {
    if (NavWorld* w = NavWorld::get()) w->addAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (NavWorld* w = NavWorld::get()) w->removeAgent(*this);
    // removeAgent clears the slot too; this covers the case without a navigation system.
    slot_ = -1;
}

// The system stores the mesh point nearest to `target`, so destination() can differ from the value
// passed here.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    NavWorld* w = NavWorld::get();
    return w && w->agentSetDestination(*this, target);
}

Vector3 NavMeshAgent::destination() const {
    return stateOf(*this).destination;
}

// Works off the mesh too: the target is forgotten, so a later placement does not ask for its path
// again.
void NavMeshAgent::ResetPath() {
    if (NavWorld* w = NavWorld::get()) w->agentResetPath(*this);
}

// A failed search makes this false although destination() still returns the target.
bool NavMeshAgent::hasPath() const {
    return stateOf(*this).hasPath;
}

bool NavMeshAgent::pathPending() const {
    return stateOf(*this).pathPending;
}

// While a replacement path is pending this reports PathComplete, even if the old path was partial.
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return stateOf(*this).status;
}

// Measured apart from the snapshot because it may walk the whole path; the system caches the
// result until the next step or agent change.
float NavMeshAgent::remainingDistance() const {
    NavWorld* w = NavWorld::get();
    return w ? w->agentRemainingDistance(*this) : INFINITY;
}

Vector3 NavMeshAgent::steeringTarget() const {
    return stateOf(*this).steeringTarget;
}

// Starts at the simulated position, which differs from the transform when updatePosition is off.
bool NavMeshAgent::CalculatePath(const Vector3& target, NavMeshPath& path) const {
    return NavMesh::CalculatePath(stateOf(*this).surfacePosition, target, areaMask, path);
}

Vector3 NavMeshAgent::velocity() const {
    return stateOf(*this).velocity;
}

// velocity() returns the written value until the next step has used it. Vectors with infinite or
// NaN parts are ignored.
void NavMeshAgent::setVelocity(const Vector3& v) {
    if (NavWorld* w = NavWorld::get()) w->agentSetVelocity(*this, v);
}

Vector3 NavMeshAgent::desiredVelocity() const {
    return stateOf(*this).desiredVelocity;
}

Vector3 NavMeshAgent::nextPosition() const {
    NavAgentState s = stateOf(*this);
    return s.onMesh ? s.surfacePosition + Vec3::up * baseOffset : transform().position();
}

// The system also records the transform it writes, so the next step does not mistake it for a move
// made by game code.
void NavMeshAgent::setNextPosition(const Vector3& p) {
    if (NavWorld* w = NavWorld::get()) w->agentSetNextPosition(*this, p);
}

void NavMeshAgent::Move(const Vector3& offset) {
    setNextPosition(nextPosition() + offset);
}

bool NavMeshAgent::Warp(const Vector3& position) {
    NavWorld* w = NavWorld::get();
    return w && w->agentWarp(*this, position);
}

bool NavMeshAgent::isOnNavMesh() const {
    return stateOf(*this).onMesh;
}

HP_ENUM(ObstacleAvoidanceType)
    .value("None", ObstacleAvoidanceType::None)
    .value("LowQuality", ObstacleAvoidanceType::LowQuality)
    .value("MedQuality", ObstacleAvoidanceType::MedQuality)
    .value("GoodQuality", ObstacleAvoidanceType::GoodQuality)
    .value("HighQuality", ObstacleAvoidanceType::HighQuality)
    // The engine model's long spellings, accepted in scene data.
    .value("NoObstacleAvoidance", ObstacleAvoidanceType::None)
    .value("LowQualityObstacleAvoidance", ObstacleAvoidanceType::LowQuality)
    .value("MedQualityObstacleAvoidance", ObstacleAvoidanceType::MedQuality)
    .value("GoodQualityObstacleAvoidance", ObstacleAvoidanceType::GoodQuality)
    .value("HighQualityObstacleAvoidance", ObstacleAvoidanceType::HighQuality);

// Plain fields are read at the next step, but the properties with a setter go through methods so
// that a write reaches the system. Writing "destination" drops the result of SetDestination.
HP_REFLECT(NavMeshAgent)
    .field("agentTypeID", &NavMeshAgent::agentTypeID)
    .field("baseOffset", &NavMeshAgent::baseOffset)
    .field("speed", &NavMeshAgent::speed)
    .field("angularSpeed", &NavMeshAgent::angularSpeed)
    .field("acceleration", &NavMeshAgent::acceleration)
    .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
    .field("autoBraking", &NavMeshAgent::autoBraking)
    .field("radius", &NavMeshAgent::radius)
    .field("height", &NavMeshAgent::height)
    .field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
    .field("avoidancePriority", &NavMeshAgent::avoidancePriority)
    .field("autoRepath", &NavMeshAgent::autoRepath)
    .field("areaMask", &NavMeshAgent::areaMask)
    .field("updatePosition", &NavMeshAgent::updatePosition)
    .field("updateRotation", &NavMeshAgent::updateRotation)
    .field("updateUpAxis", &NavMeshAgent::updateUpAxis)
    .property(
        "destination", [](NavMeshAgent& a) { return a.destination(); },
        [](NavMeshAgent& a, Vector3 v) { a.SetDestination(v); })
    .property(
        "isStopped", [](NavMeshAgent& a) { return a.isStopped(); },
        [](NavMeshAgent& a, bool v) { a.setIsStopped(v); })
    .property(
        "velocity", [](NavMeshAgent& a) { return a.velocity(); },
        [](NavMeshAgent& a, Vector3 v) { a.setVelocity(v); })
    .property("desiredVelocity", [](NavMeshAgent& a) { return a.desiredVelocity(); })
    .property(
        "nextPosition", [](NavMeshAgent& a) { return a.nextPosition(); },
        [](NavMeshAgent& a, Vector3 v) { a.setNextPosition(v); })
    .property("steeringTarget", [](NavMeshAgent& a) { return a.steeringTarget(); })
    .property("remainingDistance", [](NavMeshAgent& a) { return a.remainingDistance(); })
    .property("hasPath", [](NavMeshAgent& a) { return a.hasPath(); })
    .property("pathPending", [](NavMeshAgent& a) { return a.pathPending(); })
    .property("pathStatus", [](NavMeshAgent& a) { return a.pathStatus(); })
    .property("isOnNavMesh", [](NavMeshAgent& a) { return a.isOnNavMesh(); })
    .property("isOnOffMeshLink", [](NavMeshAgent& a) { return a.isOnOffMeshLink(); })
    .op("SetDestination", &NavMeshAgent::SetDestination)
    .op("Warp", &NavMeshAgent::Warp)
    .op("ResetPath", &NavMeshAgent::ResetPath)
    .op("Move", &NavMeshAgent::Move);

}  // namespace hp
