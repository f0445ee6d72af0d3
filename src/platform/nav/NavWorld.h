#pragma once
// Internal to platform/nav: the per-engine navigation system. It owns the current mesh (and a cache
// of recent ones), the query object, the crowd of NavMeshAgents and the list of PathAgents, and runs
// them at the start of each frame (beforeUpdate, order 200). NavMesh, NavMeshAgent and PathAgent
// reach it through NavWorld::get(); Detour types stay inside NavWorld.cpp.
//
// Mesh lifetime: scenesChanged marks the mesh stale; the next query, agent registration or frame
// gathers the geometry again and, when its hash differs from the current mesh's, switches to a cached
// mesh with that hash or bakes one (the four most recently used meshes are kept). Gathering also runs
// when the set of loaded scenes differs from the last gather, so objects waking up inside a scene load
// already see that scene's mesh. A mesh switch re-places every agent and drops PathAgent paths.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

namespace hp {

class NavMeshAgent;
class PathAgent;

/// Snapshot of an agent's simulated state (all world metres and m/s).
struct NavAgentState {
    bool onMesh = false;
    bool hasPath = false;
    bool pathPending = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vector3 surfacePosition{0.0f};  ///< on the mesh surface (no baseOffset)
    Vector3 velocity{0.0f};
    Vector3 desiredVelocity{0.0f};
    Vector3 steeringTarget{0.0f};
    Vector3 destination{INFINITY};
};

class NavWorld final : public EngineSystem {
public:
    explicit NavWorld(Engine& engine);
    ~NavWorld() override;

    /// The current engine's navigation system, or nullptr when there is no engine.
    static NavWorld* get();

    void beforeUpdate() override;
    void scenesChanged() override;
    void componentRemoved(Component& c) override;

    // ---- mesh ----
    /// Brings the mesh up to date with the loaded geometry when it may be stale (see above); true when
    /// a mesh with polygons is current. `force` gathers even when nothing looks stale.
    bool refresh(bool force = false);
    int bakeCount() const;
    int polygonCount();
    NavMeshBuildSettings settings();

    // ---- crowd regions ----
    /// Splits the crowd of NavMeshAgents into `regions` crowds over equal strips of the mesh along x,
    /// updated side by side on the worker pool; an agent that walks more than 2 m into a neighbouring
    /// strip is handed over to that strip's crowd (keeping position, velocity and destination; its
    /// path is planned again there). Agents avoid only the agents of their own crowd, so near a border
    /// avoidance is weaker. 1 (the default) is the single crowd. The agents present are placed again.
    void setCrowdRegions(int regions);
    int crowdRegions() const;
    /// Agents handed over between regions so far.
    uint64_t handovers() const;

    // ---- queries (see NavMesh.h) ----
    bool samplePosition(const Vector3& source, float maxDistance, int areaMask, NavMeshHit& hit);
    bool findClosestEdge(const Vector3& source, int areaMask, NavMeshHit& hit);
    bool raycast(const Vector3& source, const Vector3& target, int areaMask, NavMeshHit& hit);
    bool calculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path);
    /// Moves from the mesh point nearest `from` (within 2 m) toward `to` over the surface, stopped by
    /// walls. nullopt when `from` is not on the mesh.
    std::optional<Vector3> moveAlongSurface(const Vector3& from, const Vector3& to, int areaMask);

    // ---- crowd agents (NavMeshAgent forwards here; see NavMeshAgent.h for the behaviour) ----
    /// Registers an enabled agent and places it on the mesh when a point is near (OnEnable).
    void addAgent(NavMeshAgent& agent);
    /// Takes the agent out of the crowd and forgets its path (OnDisable, removal).
    void removeAgent(NavMeshAgent& agent);
    /// The agent's simulated state now; off-mesh values when it is not in the crowd.
    NavAgentState agentState(const NavMeshAgent& agent);
    /// Metres along the path to its end; inf without a computed path.
    float agentRemainingDistance(const NavMeshAgent& agent);
    /// The corners of the agent's current path, from its simulated position to the end of its corridor;
    /// empty without a computed path.
    std::vector<Vector3> agentPathCorners(const NavMeshAgent& agent);
    /// Requests a path to the mesh point nearest `target`; false (warned once) when impossible.
    bool agentSetDestination(NavMeshAgent& agent, const Vector3& target);
    /// Drops the destination and path.
    void agentResetPath(NavMeshAgent& agent);
    /// Makes the next crowd step move the agent by exactly `v` (m/s).
    void agentSetVelocity(NavMeshAgent& agent, const Vector3& v);
    /// Moves the simulated position toward `p` (transform space) over the surface.
    void agentSetNextPosition(NavMeshAgent& agent, const Vector3& p);
    /// Re-places the agent at the mesh point nearest `p`, keeping its destination.
    bool agentWarp(NavMeshAgent& agent, const Vector3& p);

    // ---- path agents ----
    /// Adds an enabled PathAgent to the per-frame update (OnEnable).
    void addPathAgent(PathAgent& agent);
    /// Removes it again (OnDisable, removal).
    void removePathAgent(PathAgent& agent);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hp
