// The static NavMesh facade over the current engine's navigation system, and the reflection of the
// navigation records.

#include "platform/nav/NavMesh.h"

#include "platform/core/Reflect.h"
#include "platform/nav/NavWorld.h"

namespace hp {

// The system searches a box reaching `maxDistance` along each axis, then checks the straight
// distance. With 2, a nearest point 1.5 m off in both x and z fits the box but is 2.12 m away, so
// it is a miss.
bool NavMesh::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                             int areaMask) {
    NavWorld* w = NavWorld::get();
    if (!w) {
        // Clears what a reused `hit` still holds from an earlier query.
        hit = NavMeshHit{};
        return false;
    }
    return w->samplePosition(sourcePosition, maxDistance, areaMask, hit);
}

// Also returns false when the mapped point has no boundary edge within 100 m, the reach of the
// wall search.
bool NavMesh::FindClosestEdge(const Vector3& sourcePosition, NavMeshHit& hit, int areaMask) {
    NavWorld* w = NavWorld::get();
    if (!w) {
        hit = NavMeshHit{};
        return false;
    }
    return w->findClosestEdge(sourcePosition, areaMask, hit);
}

// False has two meanings that `hit.distance` tells apart: finite when the target was reached,
// infinite when no trace was made.
bool NavMesh::Raycast(const Vector3& sourcePosition, const Vector3& targetPosition, NavMeshHit& hit,
                      int areaMask) {
    NavWorld* w = NavWorld::get();
    if (!w) {
        hit = NavMeshHit{};
        return false;
    }
    return w->raycast(sourcePosition, targetPosition, areaMask, hit);
}

// The path is partial when the search ends on a polygon other than the target's; it is then led to
// that polygon's point closest to the target.
bool NavMesh::CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavMeshPath& path) {
    NavWorld* w = NavWorld::get();
    if (!w) {
        path.ClearCorners();
        return false;
    }
    return w->calculatePath(sourcePosition, targetPosition, areaMask, path);
}

// Counting polygons brings the mesh up to date first, so this call can trigger a bake.
int NavMesh::GetSettingsCount() {
    NavWorld* w = NavWorld::get();
    return w && w->polygonCount() > 0 ? 1 : 0;
}

NavMeshBuildSettings NavMesh::GetSettingsByIndex(int index) {
    NavWorld* w = NavWorld::get();
    return w && index == 0 ? w->settings() : NavMeshBuildSettings{};
}

// The system clamps the value to 1..64. A new value rebuilds the crowds and places the agents
// again; without an engine the call is lost.
void NavMesh::SetCrowdRegions(int regions) {
    if (NavWorld* w = NavWorld::get()) w->setCrowdRegions(regions);
}

int NavMesh::CrowdRegions() {
    NavWorld* w = NavWorld::get();
    return w ? w->crowdRegions() : 1;
}

// Forcing skips the check for changed scenes, not the hash comparison: the geometry is gathered
// again, and an unchanged hash keeps the current mesh and crowds.
bool NavMesh::BuildNavMesh() {
    NavWorld* w = NavWorld::get();
    return w && w->refresh(true);
}

// Reads the counter without refreshing the mesh. A bake that yields no walkable area counts too.
int NavMesh::bakeCount() {
    NavWorld* w = NavWorld::get();
    return w ? w->bakeCount() : 0;
}

int NavMesh::polygonCount() {
    NavWorld* w = NavWorld::get();
    return w ? w->polygonCount() : 0;
}

HP_ENUM(NavMeshPathStatus)
    .value("PathComplete", NavMeshPathStatus::PathComplete)
    .value("PathPartial", NavMeshPathStatus::PathPartial)
    .value("PathInvalid", NavMeshPathStatus::PathInvalid);

HP_REFLECT(NavMeshHit)
    .field("position", &NavMeshHit::position)
    .field("normal", &NavMeshHit::normal)
    .field("distance", &NavMeshHit::distance)
    .field("mask", &NavMeshHit::mask)
    .field("hit", &NavMeshHit::hit);

HP_REFLECT(NavMeshPath).field("corners", &NavMeshPath::corners).field("status", &NavMeshPath::status);

HP_REFLECT(NavMeshBuildSettings)
    .field("agentRadius", &NavMeshBuildSettings::agentRadius)
    .field("agentHeight", &NavMeshBuildSettings::agentHeight)
    .field("agentSlope", &NavMeshBuildSettings::agentSlope)
    .field("agentClimb", &NavMeshBuildSettings::agentClimb)
    .field("voxelSize", &NavMeshBuildSettings::voxelSize)
    .field("voxelHeight", &NavMeshBuildSettings::voxelHeight)
    .field("tileSize", &NavMeshBuildSettings::tileSize)
    .field("minRegionArea", &NavMeshBuildSettings::minRegionArea)
    .field("layerMask", &NavMeshBuildSettings::layerMask);

HP_REFLECT(NavMesh)
    .staticProperty("AllAreas", [] { return NavMesh::AllAreas; })
    .staticProperty("bakeCount", [] { return NavMesh::bakeCount(); })
    .staticProperty("polygonCount", [] { return NavMesh::polygonCount(); })
    .staticOp("GetSettingsCount", &NavMesh::GetSettingsCount)
    .staticOp("BuildNavMesh", &NavMesh::BuildNavMesh);

}  // namespace hp
