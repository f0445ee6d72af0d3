#pragma once
// World-space shape of a collider as the physics code sees it (internal to platform/physics): the
// collider's fields with the object's pose and lossy scale applied. Shared by the components
// (ClosestPoint, bounds) and the Bullet mirror, so both agree on where a collider is.

#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace hp {

class Collider;
class Terrain;

struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule, Terrain };
    Kind kind = Kind::Box;
    Vector3 position{0.0f};              ///< world centre of the shape; terrain: its minimum corner
    Quaternion rotation = QuatIdentity;  ///< world rotation (identity for spheres and terrain)
    Vector3 halfExtents{0.0f};           ///< box, metres
    float radius = 0.0f;                 ///< sphere, capsule, metres
    float halfSegment = 0.0f;            ///< capsule: half the distance between the two cap centres
    int axis = 1;                        ///< capsule axis (0 = x, 1 = y, 2 = z), local to `rotation`
    const Terrain* terrain = nullptr;    ///< terrain: the height field (on the collider's object)

    bool operator==(const ColliderGeometry&) const = default;
};

/// The kind of shape a collider has (a TerrainCollider gives Terrain).
ColliderGeometry::Kind kindOf(const Collider& c);
/// The geometry of a collider now, or nullopt for a terrain collider without a Terrain.
std::optional<ColliderGeometry> geometryOf(const Collider& c);
/// The same for a collider whose kind is known (kindOf(c) == kind).
std::optional<ColliderGeometry> geometryOf(const Collider& c, ColliderGeometry::Kind kind);
/// Closest point of the shape to p (p itself when inside; terrain: inside = on or below the surface).
Vector3 closestPoint(const ColliderGeometry& g, const Vector3& p);
/// World axis-aligned bounds (min, max).
std::pair<Vector3, Vector3> boundsOf(const ColliderGeometry& g);

/// Height field of a terrain in metres above its object (row-major, resolution² values; a flat 2 × 2
/// grid when the terrain's heights are empty or do not fit its resolution).
struct TerrainGrid {
    int resolution = 2;
    std::vector<float> heights;  ///< metres
    float minHeight = 0.0f, maxHeight = 0.0f;
};
TerrainGrid terrainGrid(const Terrain& t);
/// True when the terrain's heights fit its resolution (or are empty).
bool terrainGridValid(const Terrain& t);

}  // namespace hp
