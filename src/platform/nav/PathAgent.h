#pragma once
// PathAgent: a path-following agent on the navigation mesh. It plans a Detour path from its
// transform to `destination` and reports the velocity it wants to move at along that path; a character
// mover reads desiredVelocity, or the agent moves its own transform when canMove.
//
// Paths are searched when the destination moves more than `repathDistance` from the last searched one
// (at once, inside setDestination) and every `repathRate` scaled seconds while a destination is set.
// The navigation system advances every enabled agent once per frame in its beforeUpdate: the periodic
// search, then the move when canMove. Steering looks `pickNextWaypointDist` metres ahead along the
// path from the point nearest the transform, so an agent pushed off the line rejoins it.
// Velocities are horizontal (y = 0); distances to the end are measured horizontally.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

namespace hp {

class PathAgent final : public Behaviour {
public:
    float maxSpeed = 1.0f;              ///< top speed, m/s
    bool canMove = true;                ///< move the own transform at desiredVelocity (over the surface)
    bool canSearch = true;              ///< search paths automatically
    float repathRate = 0.5f;            ///< scaled seconds between periodic searches
    float repathDistance = 0.2f;        ///< metres the destination may move before a new search
    float endReachedDistance = 0.2f;    ///< metres from the end at which the agent has arrived
    float slowdownDistance = 0.6f;      ///< metres before the end over which the speed falls linearly
    float pickNextWaypointDist = 1.0f;  ///< steering look-ahead along the path, metres
    bool enableRotation = true;         ///< when canMove, turn toward the motion
    float rotationSpeed = 360.0f;       ///< degrees per second
    int areaMask = NavMesh::AllAreas;   ///< areas the path may cross

    /// The point the agent heads for; (inf, inf, inf) until one is set (no path, no motion).
    Vector3 destination() const { return destination_; }
    /// Sets the destination; searches a path at once when it moved more than repathDistance.
    void setDestination(const Vector3& d);
    /// Velocity along the path toward the destination (m/s, horizontal): maxSpeed, slowing within
    /// slowdownDistance of the end; zero with no path, at the end or when maxSpeed <= 0.
    Vector3 desiredVelocity() const;
    /// The look-ahead point on the path the agent steers to; its own position without a path.
    Vector3 steeringTarget() const;
    /// Horizontal metres left along the path; inf without a path.
    float remainingDistance() const;
    /// True while a path exists (it may be partial when the destination is unreachable).
    bool hasPath() const { return corners_.size() >= 2; }
    /// True when the end of the current path is within endReachedDistance.
    bool reachedEndOfPath() const;
    /// Searches a path now from the transform to the destination.
    void SearchPath();
    /// The corners of the current path (world, on the surface).
    const std::vector<Vector3>& pathCorners() const { return corners_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavWorld;
    /// One frame: periodic search, then the move when canMove. dt in scaled seconds.
    void step(float dt);
    struct Steering {
        Vector3 target{0.0f};  // look-ahead point
        float remaining = INFINITY;
        size_t segment = 0;  // segment nearest the transform
    };
    Steering steer() const;

    Vector3 destination_{INFINITY};
    Vector3 searchedDestination_{INFINITY};
    std::vector<Vector3> corners_;
    size_t segment_ = 0;  // first segment still ahead
    float sinceSearch_ = 0.0f;
    bool warnedOffMesh_ = false;
    bool registered_ = false;
};

}  // namespace hp
