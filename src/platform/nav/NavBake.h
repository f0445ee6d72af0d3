#pragma once
// Internal to platform/nav: gathers the static walkable geometry of the loaded scenes as a triangle
// soup and bakes it with Recast into Detour tile data (plain bytes, so no library type appears here).

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"

namespace hp {

class Engine;

/// World-space triangles to bake, with the settings to bake them with.
struct NavGeometry {
    std::vector<float> verts;  ///< [(x, y, z) * vertexCount] metres
    std::vector<int> tris;     ///< [(a, b, c) * triangleCount]; (b - a) × (c - a) points out of the solid
    Vector3 bmin{0.0f}, bmax{0.0f};
    NavMeshBuildSettings settings;
    /// Hash of the triangles and the settings; independent of the order the sources were found in.
    uint64_t hash = 0;
    size_t triangleCount() const { return tris.size() / 3; }
};

/// Collects every enabled non-trigger BoxCollider without a Rigidbody (on itself or an ancestor) and
/// every enabled Terrain on active, non-template objects of loaded scenes whose layer is in the
/// settings' layerMask, with the settings of the first enabled NavMeshSurface (defaults without one).
/// Sources are ordered by their own hash so the soup (and the bake) does not depend on creation order.
NavGeometry gatherNavGeometry(Engine& engine);

/// One baked tile: Detour tile data (dtCreateNavMeshData output) at tile coordinates (x, z).
struct NavTileData {
    int x = 0, z = 0;
    std::vector<unsigned char> data;
};

struct NavBakeResult {
    bool ok = false;
    Vector3 origin{0.0f};            ///< world corner of tile (0, 0)
    float tileWorldSize = 0;         ///< metres per tile side
    int maxTiles = 0;                ///< power of two, for dtNavMeshParams
    int maxPolysPerTile = 0;         ///< power of two, for dtNavMeshParams
    int polygons = 0;                ///< total over the tiles
    std::vector<NavTileData> tiles;  ///< tiles with at least one polygon
};

/// Bakes the geometry (single-threaded, deterministic). Errors are logged; ok is false then.
NavBakeResult bakeNavMesh(const NavGeometry& geometry);

}  // namespace hp
