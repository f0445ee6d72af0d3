#pragma once
// NavMeshAgent: an agent of the engine's crowd (DetourCrowd) that plans a path on the navigation mesh,
// steers along it, avoids other agents and, when asked, moves and turns its transform.
//
// Timing. The crowd advances once per frame in the navigation system's beforeUpdate, after input and
// before Start/Update, by the scaled frame time. So Update and LateUpdate read this frame's simulated
// state (nextPosition, velocity, steeringTarget, remainingDistance) and what they write (destination,
// velocity, nextPosition, isStopped, the fields below) is used by the next crowd step. A path asked for
// with SetDestination is pending until that step computes it.
//
// Placement. The agent joins the crowd on OnEnable when a mesh point lies within 2 × radius
// horizontally and `height` vertically of its transform (minus baseOffset); otherwise it reports
// isOnNavMesh false, stays out of the crowd and tries again when its transform moves, on Warp and when
// the mesh changes. It leaves the crowd on OnDisable (also before destruction) and loses its path.
//
// Positions. The simulated position lies on the mesh surface; nextPosition and the transform carry
// baseOffset on top of it (transform.y = surface y + baseOffset). With updatePosition the transform is
// set to nextPosition after every step; moving the transform yourself moves the agent with it (along
// the surface for moves under 1 m, re-placed for longer ones). With updatePosition off only the
// simulation moves and nextPosition diverges from the transform.
//
// Stopping. Within stoppingDistance of the destination (along the path) the agent brakes to a halt
// with its acceleration; with autoBraking it also slows ahead of that point so it stops there. The
// crowd itself eases off over the last 2 × radius. The path is kept after arrival (hasPath stays true)
// until ResetPath; a new destination replaces it.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

namespace hp {

/// Quality of the velocity sampling used to avoid other agents (higher costs more).
enum class ObstacleAvoidanceType { None, LowQuality, MedQuality, GoodQuality, HighQuality };

class NavMeshAgent final : public Behaviour {
public:
    // ---- settings (read by the crowd at every step) ----
    int agentTypeID = 0;            ///< configuration index; there is one configuration (0)
    float baseOffset = 0.0f;        ///< metres from the mesh surface up to the transform's origin
    float speed = 3.5f;             ///< top speed along the path, m/s
    float angularSpeed = 120.0f;    ///< turn rate when updateRotation, degrees per second
    float acceleration = 8.0f;      ///< m/s²; also the braking rate
    float stoppingDistance = 0.0f;  ///< metres from the destination at which the agent halts
    bool autoBraking = true;        ///< slow down ahead of the stopping point
    float radius = 0.5f;            ///< metres, for avoidance and placement
    float height = 2.0f;            ///< metres
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQuality;
    int avoidancePriority = 50;        ///< 0..99, kept for the engine model: every agent currently
                                       ///< yields to every other equally
    bool autoRepath = true;            ///< kept for the engine model: the crowd always replans a path
                                       ///< that becomes invalid or ends short of the target
    int areaMask = NavMesh::AllAreas;  ///< areas the agent may walk
    bool updatePosition = true;        ///< the step moves the transform; switching it on snaps the
                                       ///< transform to nextPosition
    bool updateRotation = true;        ///< the step turns the transform toward its velocity (about y)
    bool updateUpAxis = true;          ///< kept for the engine model: the mesh's up is always +y

    // ---- path ----
    /// Asks for a path to the mesh point nearest `target` (within 5 m). False (with a warning once
    /// until it succeeds again) when the agent is disabled or off the mesh, or no mesh point is near
    /// `target`; the previous path is then kept. Asking again for the same mesh point while that path
    /// is still pending keeps the search under way (it does not start over).
    bool SetDestination(const Vector3& target);
    /// The mesh point the current path leads to; the agent's own surface position when it has no
    /// destination; (inf, inf, inf) when it is not on the mesh.
    Vector3 destination() const;
    /// Drops the path and destination; the agent brakes to a halt.
    void ResetPath();
    /// True once a requested path is computed; stays true after arrival (until ResetPath) and while a
    /// replacement path is pending (new destination, Warp, a mesh switch).
    bool hasPath() const;
    /// True from SetDestination until the crowd step has computed the path.
    bool pathPending() const;
    /// Complete or partial path; PathInvalid when there is none.
    NavMeshPathStatus pathStatus() const;
    /// Metres left along the path to its end; inf without a path or while the first one is pending;
    /// the last known value while a replacement path is pending.
    float remainingDistance() const;
    /// The next corner of the path the agent steers to (world, on the surface); its own surface
    /// position when it has no path.
    Vector3 steeringTarget() const;
    /// Computes a path from the agent's position to `target` without following it.
    bool CalculatePath(const Vector3& target, NavMeshPath& path) const;

    // ---- motion ----
    /// When true the agent brakes to a halt and stays, keeping its path; false resumes.
    bool isStopped() const { return isStopped_; }
    void setIsStopped(bool v) { isStopped_ = v; }
    /// Current velocity, m/s (world); zero off the mesh.
    Vector3 velocity() const;
    /// Overrides the velocity for the next crowd step: the agent moves by exactly `v` for that step
    /// (steering and avoidance skipped; collisions with other agents and the mesh edge still apply),
    /// then steers on from that velocity. Ignored off the mesh.
    void setVelocity(const Vector3& v);
    /// The velocity the steering asked for in the last step (before avoidance and acceleration).
    Vector3 desiredVelocity() const;
    /// Simulated position + baseOffset (world); the transform position when off the mesh.
    Vector3 nextPosition() const;
    /// Moves the simulated position to `p` (minus baseOffset) over the surface: walls stop it, so an
    /// unreachable `p` ends at the nearest reachable point. Moves the transform too with
    /// updatePosition. Ignored off the mesh.
    void setNextPosition(const Vector3& p);
    /// Moves the simulated position by `offset` over the surface (like setNextPosition).
    void Move(const Vector3& offset);
    /// Puts the agent at the mesh point nearest `position` (placement extents as above), keeping its
    /// destination (the path is recomputed). Sets the transform when updatePosition. False (logged)
    /// when no mesh point is near; the agent is then off the mesh.
    bool Warp(const Vector3& position);

    // ---- state ----
    /// True while the agent is placed on the mesh in the crowd.
    bool isOnNavMesh() const;
    /// Always false: the mesh has no off-mesh links.
    bool isOnOffMeshLink() const { return false; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavWorld;
    int slot_ = -1;  // index of this agent's record in the navigation system; -1 while not enabled
    bool isStopped_ = false;
    bool warned_ = false;  // a failed SetDestination was logged; cleared by the next success
};

}  // namespace hp
