/*
 * Turns the values set on a scene component into bake settings, and passes rebuild requests and
 * edits on to the navigation system shared by the engine.
 */
#include "platform/nav/NavMeshSurface.h"

#include <algorithm>

#include "platform/core/Reflect.h"
#include "platform/nav/NavWorld.h"

namespace hp {

// Works on a copy, so the fields keep what was entered: a tileSize of 8 is baked as 16 and a
// voxelSize of 0 as 0.01.
NavMeshBuildSettings NavMeshSurface::settings() const {
    NavMeshBuildSettings s;
    s.agentRadius = std::clamp(agentRadius, 0.05f, 10.0f);
    s.agentHeight = std::clamp(agentHeight, 0.1f, 50.0f);
    s.agentSlope = std::clamp(agentSlope, 0.0f, 89.0f);
    s.agentClimb = std::clamp(agentClimb, 0.0f, 10.0f);
    s.voxelSize = std::clamp(voxelSize, 0.01f, 5.0f);
    s.voxelHeight = std::clamp(voxelHeight, 0.01f, 5.0f);
    s.tileSize = std::clamp(tileSize, 16, 1024);
    s.minRegionArea = std::max(minRegionArea, 0.0f);
    s.layerMask = layerMask;
    return s;
}

bool NavMeshSurface::BuildNavMesh() {
    return NavMesh::BuildNavMesh();
}

// Only marks the mesh as out of date. The next refresh gathers the geometry once for several
// edits, and switches meshes only if the hash changed.
void NavMeshSurface::OnValidate() {
    if (NavWorld* w = NavWorld::get()) w->scenesChanged();
}

HP_REFLECT(NavMeshSurface)
    .field("agentRadius", &NavMeshSurface::agentRadius)
    .field("agentHeight", &NavMeshSurface::agentHeight)
    .field("agentSlope", &NavMeshSurface::agentSlope)
    .field("agentClimb", &NavMeshSurface::agentClimb)
    .field("voxelSize", &NavMeshSurface::voxelSize)
    .field("voxelHeight", &NavMeshSurface::voxelHeight)
    .field("tileSize", &NavMeshSurface::tileSize)
    .field("minRegionArea", &NavMeshSurface::minRegionArea)
    .field("layerMask", &NavMeshSurface::layerMask)
    .op("BuildNavMesh", &NavMeshSurface::BuildNavMesh);

}  // namespace hp
