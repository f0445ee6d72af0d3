#pragma once
// Navigation mesh queries (engine model: the static NavMesh class).
//
// One mesh per engine, baked with Recast from the static walkable geometry of the loaded scenes:
// every enabled, non-trigger BoxCollider on an active object without a Rigidbody on itself or an
// ancestor, and every enabled Terrain. The mesh is tiled (square tiles of `tileSize` voxels) so large
// environments stay within Detour's per-tile limits. It is rebuilt when the set of loaded scenes
// changes and the geometry differs from the current mesh; built meshes are kept in a small cache keyed
// by a hash of the geometry and the build settings, so loading the same scenes again reuses them
// without a rebake. Geometry created or moved at run time between scene changes is not seen until the
// next scene change or BuildNavMesh().
//
// There is one area, "Walkable" (index 0, mask bit 1 << 0). Area masks are bit masks of area indices;
// AllAreas matches every area. Positions are world metres; y is up.

#include <vector>

#include "platform/core/Math.h"

namespace hp {

/// Result of a mesh query. On a miss `hit` is false, `position` is (inf, inf, inf) and `distance` inf.
struct NavMeshHit {
    Vector3 position{INFINITY};  ///< the point found on the mesh (metres, world)
    Vector3 normal{0.0f};        ///< edge queries: unit horizontal normal of the edge, pointing into the
                                 ///< walkable side; zero for SamplePosition
    float distance = INFINITY;   ///< metres: SamplePosition source→point, FindClosestEdge point→edge,
                                 ///< Raycast source→stop point
    int mask = 0;                ///< area mask of the polygon at `position` (1 << area)
    bool hit = false;            ///< SamplePosition/FindClosestEdge: found; Raycast: the ray was blocked
};

enum class NavMeshPathStatus {
    PathComplete,  ///< the path reaches the target (its nearest mesh point)
    PathPartial,   ///< the target is not reachable; the path ends at the closest reachable point
    PathInvalid,   ///< no path
};

/// A path as a polyline of corners on the mesh surface (the first is the start, the last the end).
struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
};

/// What the mesh is baked for (engine model: NavMeshBuildSettings). A NavMeshSurface in the loaded
/// scenes overrides the defaults, which suit humans in 3 m corridors.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;    ///< metres kept clear of walls and ledges [> 0]
    float agentHeight = 2.0f;    ///< metres of headroom needed [> 0]
    float agentSlope = 45.0f;    ///< steepest walkable slope, degrees [0, 90)
    float agentClimb = 0.4f;     ///< highest step climbed, metres [>= 0]
    float voxelSize = 0.2f;      ///< horizontal voxel (cell) size, metres [> 0]
    float voxelHeight = 0.1f;    ///< vertical voxel size, metres [> 0]
    int tileSize = 128;          ///< tile width in voxels [16, 1024]
    float minRegionArea = 2.0f;  ///< walkable islands smaller than this (m²) are dropped
    int layerMask = ~0;          ///< layers whose colliders count as geometry
};

class NavMesh {
public:
    /// Area mask matching every area.
    /// Splits the agents' crowd into this many crowds over strips of the mesh, updated side by side
    /// (see NavWorld::setCrowdRegions); 1 is the single crowd. Results differ from the single crowd.
    static void SetCrowdRegions(int regions);
    static int CrowdRegions();
    static constexpr int AllAreas = -1;

    /// Finds the point of the mesh nearest to `sourcePosition` (straight-line 3D distance) within
    /// `maxDistance` metres, on polygons whose area is in `areaMask`. Returns hit.hit; on a miss (no
    /// mesh, nothing in range, areaMask 0) hit is reset to the miss values.
    static bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                               int areaMask);

    /// Finds the mesh boundary edge closest to `sourcePosition`. The source is first mapped to the mesh
    /// (nearest point in a box reaching 5 m along each axis); hit.position is the edge point, hit.distance
    /// the horizontal distance from the mapped point to it (0 when the source lies off the mesh: the mapped
    /// point is then on the edge), hit.normal points from the edge into the mesh. False when no mesh is
    /// within 5 m.
    static bool FindClosestEdge(const Vector3& sourcePosition, NavMeshHit& hit, int areaMask);

    /// Traces a line over the mesh surface from `sourcePosition` (mapped to the mesh within a 2 m box)
    /// toward `targetPosition`. Returns true when a boundary blocks it: hit.position is where it stops,
    /// hit.normal the blocking edge's normal. Returns false when the target is reached (hit.position =
    /// the end, hit.hit false) or the source is not on the mesh (hit = miss values).
    static bool Raycast(const Vector3& sourcePosition, const Vector3& targetPosition, NavMeshHit& hit,
                        int areaMask);

    /// Computes a path from `sourcePosition` to `targetPosition` (each mapped to the nearest mesh point
    /// within a 5 m box) as corners into `path`. Returns true for a complete or partial path; false with
    /// PathInvalid and no corners when either end is off the mesh.
    static bool CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                              NavMeshPath& path);

    /// Number of agent configurations the current mesh serves: 1 when a mesh with walkable polygons
    /// exists for the loaded scenes, 0 otherwise.
    static int GetSettingsCount();
    /// The settings the current mesh was (or would be) baked with; index other than 0 gives defaults.
    static NavMeshBuildSettings GetSettingsByIndex(int index);

    /// Rebuilds the mesh now from the current geometry (a cached mesh is reused when the geometry and
    /// settings hash matches). Returns true when the result has walkable polygons.
    static bool BuildNavMesh();
    /// Meshes built from geometry in this engine so far (cache hits do not count). Diagnostics.
    static int bakeCount();
    /// Polygons of the current mesh (0 when there is none). Diagnostics.
    static int polygonCount();
};

}  // namespace hp
