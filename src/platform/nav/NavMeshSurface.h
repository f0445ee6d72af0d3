#pragma once
// NavMeshSurface: scene component that sets how the navigation mesh of the loaded scenes is baked.
// The first enabled surface on an active object in the loaded scenes wins; without one the defaults
// of NavMeshBuildSettings apply. The surface's own position does not matter. Changed values take
// effect at the next bake (a scene change or BuildNavMesh()).

#include "platform/core/Behaviour.h"
#include "platform/nav/NavMesh.h"

namespace hp {

class NavMeshSurface final : public Behaviour {
public:
    float agentRadius = 0.5f;    ///< metres kept clear of walls and ledges
    float agentHeight = 2.0f;    ///< metres of headroom
    float agentSlope = 45.0f;    ///< steepest walkable slope, degrees
    float agentClimb = 0.4f;     ///< highest step, metres
    float voxelSize = 0.2f;      ///< horizontal voxel size, metres
    float voxelHeight = 0.1f;    ///< vertical voxel size, metres
    int tileSize = 128;          ///< tile width in voxels
    float minRegionArea = 2.0f;  ///< smallest kept island, m²
    int layerMask = ~0;          ///< layers whose colliders count as geometry

    /// The settings these fields describe, clamped to usable ranges.
    NavMeshBuildSettings settings() const;
    /// Rebakes now (same as NavMesh::BuildNavMesh()); true when the mesh has walkable polygons.
    bool BuildNavMesh();

    void OnValidate() override;
};

}  // namespace hp
