/*
 * Plans a path over the navigation mesh, works out where along it to steer, and optionally moves
 * and turns the transform. Searching fills the corner list; steering finds the segment nearest the
 * transform and a point ahead of it, from which velocity, remaining distance and arrival are
 * derived on each call. The per-frame step searches first, then records segment progress, then
 * moves, so motion uses the newest path. The getters are const and recompute from the live
 * transform without saving progress.
 */
#include "platform/nav/PathAgent.h"

#include <algorithm>

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavWorld.h"

namespace hp {

namespace {

Vector3 flat(const Vector3& v) {
    return {v.x, 0.0f, v.z};
}
float flatLength(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}
// Infinity marks a destination that is unset or not yet searched, so this test decides whether a
// search makes sense.
bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Horizontal distance from p to segment [a, b]; q is the closest point (with a's to b's height).
float toSegment(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& q) {
    Vector3 ab = flat(b - a);
    float len2 = Dot(ab, ab);
    // A segment with no horizontal length would divide by zero; t = 1 picks its end b instead.
    float t = len2 > 1e-12f ? Mathf::Clamp01(Dot(flat(p - a), ab) / len2) : 1.0f;
    q = a + (b - a) * t;
    return flatLength(p - q);
}

/// First segment at or after `seg` that is not behind the position: move on while the next segment is
/// at least as close as the current one.
size_t advance(const std::vector<Vector3>& c, size_t seg, const Vector3& pos) {
    Vector3 q;
    while (seg + 2 < c.size()) {
        float cur = toSegment(pos, c[seg], c[seg + 1], q);
        float next = toSegment(pos, c[seg + 1], c[seg + 2], q);
        // A tie moves on, so an agent standing exactly on a shared corner takes the outgoing
        // segment. The scan stops at the first farther segment and so does not jump to a later
        // stretch that passes close by.
        if (next > cur) break;
        ++seg;
    }
    return seg;
}

}  // namespace

void PathAgent::OnEnable() {
    if (NavWorld* w = NavWorld::get()) w->addPathAgent(*this);
}

void PathAgent::OnDisable() {
    if (NavWorld* w = NavWorld::get()) w->removePathAgent(*this);
}

void PathAgent::setDestination(const Vector3& d) {
    destination_ = d;
    if (!canSearch || !finite(d)) return;
    if (!finite(searchedDestination_) || Distance(d, searchedDestination_) > repathDistance) SearchPath();
}

void PathAgent::SearchPath() {
    sinceSearch_ = 0.0f;
    searchedDestination_ = destination_;
    // The old path goes before the destination is checked, so a failed search leaves no path. The
    // timer and searched destination are already updated, which makes a failure wait for the next
    // periodic search instead of repeating every frame.
    corners_.clear();
    segment_ = 0;
    if (!finite(destination_)) return;
    NavMeshPath path;
    Vector3 from = transform().position();
    if (NavMesh::CalculatePath(from, destination_, areaMask, path)) {
        corners_ = std::move(path.corners);
        warnedOffMesh_ = false;
    } else if (!warnedOffMesh_) {
        log::Warning("PathAgent '{}': no path from ({:.2f}, {:.2f}, {:.2f}) to ({:.2f}, {:.2f}, {:.2f})",
                     name(), from.x, from.y, from.z, destination_.x, destination_.y, destination_.z);
        // One warning per run of failures; a successful search arms it again.
        warnedOffMesh_ = true;
    }
}

PathAgent::Steering PathAgent::steer() const {
    Steering s;
    Vector3 pos = transform().position();
    const size_t n = corners_.size();
    if (n < 2) {
        s.target = pos;
        s.remaining = n == 1 ? flatLength(corners_[0] - pos) : INFINITY;
        return s;
    }
    // The size check above must come first, because n - 2 is unsigned and would wrap.
    size_t seg = advance(corners_, std::min(segment_, n - 2), pos);
    Vector3 q;
    float off = toSegment(pos, corners_[seg], corners_[seg + 1], q);
    float along = flatLength(corners_[seg + 1] - q);
    for (size_t i = seg + 1; i + 1 < n; ++i) along += flatLength(corners_[i + 1] - corners_[i]);
    // With corners (0,0,0), (4,0,0), (4,0,3) and the agent at (1,0,1), off is 1 and along is 3 +
    // 3, giving 7.
    s.remaining = off + along;
    s.segment = seg;

    // Look ahead along the path from the closest point.
    float ahead = std::max(pickNextWaypointDist, 0.0f);
    Vector3 cur = q;
    for (size_t i = seg;; ++i) {
        Vector3 next = corners_[i + 1];
        float d = flatLength(next - cur);
        // In the same example a look-ahead of 5 uses 3 m to the corner and the other 2 m beyond
        // it, giving (4,0,2). Requiring d > 0 prevents 0 / 0 when the look-ahead is zero.
        if (d >= ahead && d > 0.0f) {
            s.target = cur + (next - cur) * (ahead / d);
            break;
        }
        if (i + 2 >= n) {
            s.target = next;
            break;
        }
        ahead -= d;
        cur = next;
    }
    return s;
}

Vector3 PathAgent::desiredVelocity() const {
    if (maxSpeed <= 0.0f || corners_.size() < 2) return Vector3(0.0f);
    Steering s = steer();
    if (s.remaining <= endReachedDistance) return Vector3(0.0f);
    Vector3 dir = flat(s.target - transform().position());
    float len = flatLength(dir);
    if (len < 1e-4f) return Vector3(0.0f);
    // With slowdownDistance 0.6 and 0.3 m left, the speed is half of maxSpeed.
    float factor = slowdownDistance > 0.0f ? std::min(1.0f, s.remaining / slowdownDistance) : 1.0f;
    return dir / len * maxSpeed * factor;
}

Vector3 PathAgent::steeringTarget() const {
    return steer().target;
}

float PathAgent::remainingDistance() const {
    return corners_.size() >= 2 ? steer().remaining : INFINITY;
}

bool PathAgent::reachedEndOfPath() const {
    return corners_.size() >= 2 && steer().remaining <= endReachedDistance;
}

void PathAgent::step(float dt) {
    if (canSearch && finite(destination_)) {
        sinceSearch_ += dt;
        // The distance test also catches a destination set while canSearch was off, which
        // setDestination stored without searching.
        if (sinceSearch_ >= repathRate || !finite(searchedDestination_) ||
            Distance(destination_, searchedDestination_) > repathDistance)
            SearchPath();
    }
    Transform& t = transform();
    if (corners_.size() >= 2)
        segment_ = advance(corners_, std::min(segment_, corners_.size() - 2), t.position());
    if (!canMove || dt <= 0.0f) return;
    Vector3 v = desiredVelocity();
    if (SqrMagnitude(v) < 1e-10f) return;
    Vector3 pos = t.position();
    Vector3 wanted = pos + v * dt;
    std::optional<Vector3> moved;
    if (NavWorld* w = NavWorld::get()) moved = w->moveAlongSurface(pos, wanted, areaMask);
    // Without a navigation system or a mesh point near the agent, it moves straight to the wanted
    // point, unconstrained by walls.
    t.setPosition(moved ? *moved : wanted);
    if (enableRotation)
        t.setRotation(RotateTowards(t.rotation(), LookRotation(v), std::max(rotationSpeed, 0.0f) * dt));
}

HP_REFLECT(PathAgent)
    .field("maxSpeed", &PathAgent::maxSpeed)
    .field("canMove", &PathAgent::canMove)
    .field("canSearch", &PathAgent::canSearch)
    .field("repathRate", &PathAgent::repathRate)
    .field("repathDistance", &PathAgent::repathDistance)
    .field("endReachedDistance", &PathAgent::endReachedDistance)
    .field("slowdownDistance", &PathAgent::slowdownDistance)
    .field("pickNextWaypointDist", &PathAgent::pickNextWaypointDist)
    .field("enableRotation", &PathAgent::enableRotation)
    .field("rotationSpeed", &PathAgent::rotationSpeed)
    .field("areaMask", &PathAgent::areaMask)
    .property(
        "destination", [](PathAgent& a) { return a.destination(); },
        [](PathAgent& a, Vector3 v) { a.setDestination(v); })
    .property("desiredVelocity", [](PathAgent& a) { return a.desiredVelocity(); })
    .property("steeringTarget", [](PathAgent& a) { return a.steeringTarget(); })
    .property("remainingDistance", [](PathAgent& a) { return a.remainingDistance(); })
    .property("hasPath", [](PathAgent& a) { return a.hasPath(); })
    .property("reachedEndOfPath", [](PathAgent& a) { return a.reachedEndOfPath(); })
    .op("SearchPath", &PathAgent::SearchPath);

}  // namespace hp
