// Mesh queries on the baked L corridor: nearest point, closest edge, raycast and paths; what geometry
// the bake takes in.

#include <gtest/gtest.h>

#include "platform/core/Layers.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavTestSupport.h"

namespace hp {
namespace {

using test::makeNavBox;

constexpr float kVoxel = 0.2f;  // mesh edges sit within about a voxel of their ideal place

class NavMeshQueries : public test::NavCorridorFixture {};

TEST_F(NavMeshQueries, SamplePositionFindsNearestPointWithinDistance) {
    // The reaches are chosen around known distances. The floor is 1 m below the first two sources,
    // so 2 m finds it and 0.9 m does not. From x = 20 the mesh edge near 11.4 is 8.6 m away,
    // outside a reach of 2 m and inside one of 10 m.
    struct Case {
        const char* what;
        Vector3 source;
        float maxDistance;
        int mask;
        bool found;
        Vector3 expected;  // when found (x, z within a voxel; y on the floor)
    } cases[] = {
        {"above the floor", {1.5f, 1.0f, 4.0f}, 2.0f, NavMesh::AllAreas, true, {1.5f, 0.0f, 4.0f}},
        {"just out of reach above", {1.5f, 1.0f, 4.0f}, 0.9f, NavMesh::AllAreas, false, {}},
        {"inside the east wall", {3.1f, 0.0f, 4.0f}, 2.0f, NavMesh::AllAreas, true, {2.4f, 0.0f, 4.0f}},
        {"far outside", {20.0f, 0.0f, 4.0f}, 2.0f, NavMesh::AllAreas, false, {}},
        {"far outside, long reach",
         {20.0f, 0.0f, 10.5f},
         10.0f,
         NavMesh::AllAreas,
         true,
         {11.4f, 0.0f, 10.5f}},
        {"no area allowed", {1.5f, 0.0f, 4.0f}, 2.0f, 0, false, {}},
        {"only another area", {1.5f, 0.0f, 4.0f}, 2.0f, 1 << 3, false, {}},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        // Starting from the opposite of the expected value shows that the call writes the flag on
        // a miss as well as on a hit.
        hit.hit = !c.found;  // must be overwritten either way
        bool found = NavMesh::SamplePosition(c.source, hit, c.maxDistance, c.mask);
        ASSERT_EQ(found, c.found) << c.what;
        EXPECT_EQ(hit.hit, c.found) << c.what;
        if (c.found) {
            EXPECT_NEAR(hit.position.x, c.expected.x, kVoxel) << c.what;
            EXPECT_NEAR(hit.position.y, 0.0f, 0.02f) << c.what;
            EXPECT_NEAR(hit.position.z, c.expected.z, kVoxel) << c.what;
            // The distance is measured in space and includes the height: a source 1 m above the
            // floor gives 1, not 0.
            EXPECT_NEAR(hit.distance, Distance(c.source, hit.position), 1e-4f) << c.what;
            EXPECT_LE(hit.distance, c.maxDistance) << c.what;
            // The mask is a bit set with one bit per area. The floor is in area 0, so its bit is
            // 1, and the cases with mask 0 or 1 << 3 cannot match it.
            EXPECT_EQ(hit.mask, 1) << c.what;
        } else {
            // A miss overwrites position and distance with infinity, so nothing of an earlier
            // result is left in a reused hit.
            EXPECT_TRUE(std::isinf(hit.position.y)) << c.what;
            EXPECT_TRUE(std::isinf(hit.distance)) << c.what;
        }
    }
}

TEST_F(NavMeshQueries, FindClosestEdgeMeasuresTheWayToTheNearestWall) {
    // With the edge taken 0.7 m from the wall, the west edge is at x = 0.7 and a source at 1.0 is
    // 0.3 m away. Corridor B spans z 9 to 12, so its edges are at 9.7 and 11.3, which gives 0.4
    // for z = 10.1 and 0.3 for z = 11. The normal points from the edge into the corridor.
    struct Case {
        const char* what;
        Vector3 source;
        float distance;  // ± a voxel
        Vector3 normal;
    } cases[] = {
        // Walls are eroded by the agent radius rounded up to voxels: the mesh edge lies 0.6..0.8 m
        // from the wall face; the expectations take 0.7.
        {"near the west wall", {1.0f, 0.0f, 4.0f}, 0.3f, {1, 0, 0}},
        {"near the east wall", {2.0f, 0.0f, 4.0f}, 0.3f, {-1, 0, 0}},
        {"corridor B near the north wall", {7.0f, 0.0f, 11.0f}, 0.3f, {0, 0, -1}},
        {"corridor B, south side", {7.0f, 0.0f, 10.1f}, 0.4f, {0, 0, 1}},
        {"inside the west wall (off the mesh)", {-0.1f, 0.0f, 4.0f}, 0.0f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::FindClosestEdge(c.source, hit, NavMesh::AllAreas)) << c.what;
        EXPECT_TRUE(hit.hit);
        // The source inside the wall is about 0.8 m from the edge, yet 0 is expected: the source
        // is first moved to the nearest mesh point, here the edge itself, and the distance counts
        // from there.
        EXPECT_NEAR(hit.distance, c.distance, kVoxel) << c.what;
        // A dot product of at least 0.99 allows the normal to be about 8 degrees off.
        EXPECT_NEAR(Dot(hit.normal, c.normal), 1.0f, 0.01f) << c.what;
        EXPECT_NEAR(hit.position.y, 0.0f, 0.02f) << c.what;
        NavMeshHit onMesh;
        ASSERT_TRUE(NavMesh::SamplePosition(hit.position, onMesh, 0.05f, NavMesh::AllAreas))
            << c.what << ": the edge point lies on the mesh";
    }
    NavMeshHit hit;
    // This source is too far from the mesh to be moved onto it, so the query misses.
    EXPECT_FALSE(NavMesh::FindClosestEdge({40.0f, 0.0f, 40.0f}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    EXPECT_TRUE(std::isinf(hit.position.x));
}

TEST_F(NavMeshQueries, PathGoesAroundTheInnerCorner) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({1.5f, 0.0f, 1.5f}, {10.5f, 0.0f, 10.5f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The start, at least one bend and the end.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(Distance(path.corners.front(), {1.5f, 0.0f, 1.5f}), 0.0f, 0.02f);
    EXPECT_NEAR(Distance(path.corners.back(), {10.5f, 0.0f, 10.5f}), 0.0f, 0.02f);
    // Every leg stays on the floor: the straight line start→end would cross the wall at (3, 3..9).
    for (size_t i = 0; i + 1 < path.corners.size(); ++i) {
        // Samples along the leg are needed because two corners can both be on the floor while the
        // line between them cuts through the wall.
        for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
            Vector3 p = Lerp(path.corners[i], path.corners[i + 1], t);
            EXPECT_TRUE(test::insideL(p)) << "leg " << i << " leaves the corridor at " << p.x << ", " << p.z;
        }
    }
    // Some corner hugs the inner corner of the L (3, 9), kept a radius away.
    float nearest = 1e9f;
    for (const Vector3& c : path.corners) nearest = std::min(nearest, Distance(c, {3.0f, 0.0f, 9.0f}));
    // A mesh corner 0.8 m from both walls would be 1.13 m from the wall corner, so 1.2 still
    // admits it. The lower bound rejects a path that scrapes along the wall.
    EXPECT_LT(nearest, 1.2f);
    EXPECT_GT(nearest, 0.4f);
}

TEST_F(NavMeshQueries, PathToADisconnectedIslandIsPartialAndOffMeshEndsFail) {
    // The island covers 28 to 32 on both axes and does not touch the corridor. The mesh is baked
    // again because the fixture's bake came before it.
    makeNavBox("Island", {30.0f, -0.1f, 30.0f}, {4.0f, 0.2f, 4.0f});
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    NavMeshPath path;
    // A partial path also returns true, so a caller that must reach the goal has to look at the
    // status as well.
    ASSERT_TRUE(NavMesh::CalculatePath({1.5f, 0.0f, 1.5f}, {30.0f, 0.0f, 30.0f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_TRUE(test::insideL(path.corners.back())) << "ends at the closest reachable point";

    // No mesh lies near this end, unlike the island. The path object still holds the partial
    // result, so the checks below also show that a failed call clears its corners.
    EXPECT_FALSE(NavMesh::CalculatePath({1.5f, 0.0f, 1.5f}, {60.0f, 0.0f, 60.0f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(NavMesh::CalculatePath({-20.0f, 0.0f, 1.5f}, {1.5f, 0.0f, 5.0f}, NavMesh::AllAreas, path));
}

TEST_F(NavMeshQueries, RaycastStopsAtTheMeshBoundary) {
    NavMeshHit hit;
    // The return value tells whether the ray was blocked: false means the way is free, and the
    // position is then the target itself.
    EXPECT_FALSE(NavMesh::Raycast({1.5f, 0.0f, 2.0f}, {1.5f, 0.0f, 10.5f}, hit, NavMesh::AllAreas))
        << "open line";
    EXPECT_FALSE(hit.hit);
    EXPECT_NEAR(hit.position.z, 10.5f, 1e-3f);

    // The ray meets the edge near x = 2.4 after 0.9 of its 6.5 m along x, at about z = 2.28. The
    // distance is therefore about 0.94 m, counted from the start and not given as a fraction of
    // the ray.
    ASSERT_TRUE(NavMesh::Raycast({1.5f, 0.0f, 2.0f}, {8.0f, 0.0f, 4.0f}, hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, 2.4f, kVoxel);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.01f) << "the normal faces back into the corridor";
    EXPECT_NEAR(hit.distance, Distance(Vector3(1.5f, 0.0f, 2.0f), hit.position), 0.02f);
}

TEST_F(NavMeshQueries, BakeTakesStaticEnabledSolidBoxesOnlyAndFollowsRotation) {
    // Four floor pads far from the corridor; only the plain one may become walkable.
    makeNavBox("Plain", {40.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f});
    makeNavBox("Trigger", {50.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f}).GetComponent<BoxCollider>()->isTrigger =
        true;
    // A kinematic body is moved by code and not by forces, but it still keeps its box out of the
    // bake.
    makeNavBox("Body", {60.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f}).AddComponent<Rigidbody>().isKinematic = true;
    GameObject& parent = GameObject::Create("BodyParent");
    // Here the body is on the parent while the box has none of its own, so the bake has to look up
    // the hierarchy.
    parent.AddComponent<Rigidbody>().isKinematic = true;
    makeNavBox("ChildOfBody", {70.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f})
        .transform()
        .SetParent(&parent.transform());
    makeNavBox("Disabled", {80.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f})
        .GetComponent<BoxCollider>()
        ->setEnabled(false);
    GameObject& hiddenParent = GameObject::Create("Hidden");
    makeNavBox("HiddenChild", {90.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f})
        .transform()
        .SetParent(&hiddenParent.transform());
    // The child's own active flag is untouched. It drops out because its parent is inactive.
    hiddenParent.SetActive(false);
    GameObject& otherLayer = makeNavBox("OtherLayer", {100.0f, -0.1f, 0.0f}, {3.0f, 0.2f, 3.0f});
    otherLayer.setLayer(9);
    // A square turned 45°: walkable along x beyond the half width of an unturned one, not near the
    // corners of the unturned one.
    makeNavBox("Turned", {-30.0f, -0.1f, 0.0f}, {4.0f, 0.2f, 4.0f}, {0.0f, 45.0f, 0.0f});
    GameObject& surfaceObject = GameObject::Create("Surface");
    // The mask has each bit set but bit 9, so the box on layer 9 is left out while the other pads
    // stay in.
    surfaceObject.AddComponent<NavMeshSurface>().layerMask = ~(1 << 9);
    ASSERT_TRUE(NavMesh::BuildNavMesh());

    // For the turned square the half diagonal is 2.83 m and the half side 2 m. The point 1.8 m
    // along x is beyond the 1.4 m that an unturned square could offer. The point at (1.4, 1.4)
    // from the centre is 1.98 m towards a turned side, so the erosion removes it.
    struct Case {
        const char* what;
        Vector3 at;
        bool walkable;
    } cases[] = {
        {"plain box", {40.0f, 0.0f, 0.0f}, true},
        {"trigger", {50.0f, 0.0f, 0.0f}, false},
        {"rigidbody", {60.0f, 0.0f, 0.0f}, false},
        {"child of a body", {70.0f, 0.0f, 0.0f}, false},
        {"disabled collider", {80.0f, 0.0f, 0.0f}, false},
        {"inactive parent", {90.0f, 0.0f, 0.0f}, false},
        {"layer left out", {100.0f, 0.0f, 0.0f}, false},
        {"turned: along its diagonal", {-28.2f, 0.0f, 0.0f}, true},
        {"turned: unturned corner", {-28.6f, 0.0f, 1.4f}, false},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        // The reach of 0.1 m is far less than the gaps between the pads, so a neighbour cannot
        // answer for a pad that is missing.
        EXPECT_EQ(NavMesh::SamplePosition(c.at, hit, 0.1f, NavMesh::AllAreas), c.walkable) << c.what;
    }
}

TEST_F(NavMeshQueries, SurfaceSettingsChangeTheBake) {
    EXPECT_EQ(NavMesh::GetSettingsCount(), 1);
    EXPECT_FLOAT_EQ(NavMesh::GetSettingsByIndex(0).agentRadius, 0.5f);
    NavMeshHit before;
    // Taken before the new bake, as the mesh is replaced by it. The source is in the middle of the
    // corridor and stays walkable with the larger radius: 3 m less 1 m on both sides leaves about
    // 1 m.
    ASSERT_TRUE(NavMesh::FindClosestEdge({1.5f, 0.0f, 4.0f}, before, NavMesh::AllAreas));

    GameObject::Create("Surface").AddComponent<NavMeshSurface>().agentRadius = 1.0f;
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    EXPECT_FLOAT_EQ(NavMesh::GetSettingsByIndex(0).agentRadius, 1.0f);
    NavMeshHit after;
    ASSERT_TRUE(NavMesh::FindClosestEdge({1.5f, 0.0f, 4.0f}, after, NavMesh::AllAreas));
    EXPECT_NEAR(before.distance - after.distance, 0.5f, kVoxel) << "walls eroded by half a metre more";
    // The fixture's own bake and the one above.
    EXPECT_EQ(NavMesh::bakeCount(), 2);
}

TEST_F(NavMeshQueries, TerrainHeightsBecomeTheSurface) {
    // 20 × 20 m, rising 4 m along z: rows of heights 0, 0.5, 1 (× size.y).
    GameObject& o = GameObject::Create("Hill");
    // The terrain extends from this position as its corner, not its centre, so x = 60 below is the
    // middle of its width. The height of 1 m is added to the sampled heights.
    o.transform().setPosition({50.0f, 1.0f, 50.0f});
    Terrain& t = o.AddComponent<Terrain>();
    t.size = {20.0f, 4.0f, 20.0f};
    t.resolution = 3;
    // Three rows of three samples. A row runs along x, where the height is constant, and the rows
    // follow each other along z, 10 m apart.
    t.heights = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    for (float z : {3.0f, 10.0f, 15.0f}) {
        NavMeshHit hit;
        // The query starts above the hill and reaches down 12 m. For z = 10 the surface is at 1 +
        // 4 * 10 / 20 = 3, for z = 3 at 1.6 and for z = 15 at 4.
        ASSERT_TRUE(NavMesh::SamplePosition({60.0f, 10.0f, 50.0f + z}, hit, 12.0f, NavMesh::AllAreas)) << z;
        EXPECT_NEAR(hit.position.y, 1.0f + 4.0f * z / 20.0f, 0.15f) << z;
    }
}

// Starts without the corridor, so a test here has just the geometry it makes itself.
class NavMeshWithoutGeometry : public test::EngineFixture {};

TEST_F(NavMeshWithoutGeometry, SamplePositionTakesTheNearestLevelNotTheOneBelow) {
    // A floor with its top at y = 0 (x 0..3) and, 0.6 m beyond its edge, a shelf with its top at
    // y = 2.5 (x 3.6..6.6). From a point over the floor's walkable edge at the shelf's height the
    // shelf's walkable edge is nearer than the floor straight below, although the floor lies under
    // the point.
    makeNavBox("Floor", {1.5f, -0.1f, 1.5f}, {3.0f, 0.2f, 3.0f});
    makeNavBox("Shelf", {5.1f, 2.4f, 1.5f}, {3.0f, 0.2f, 3.0f});
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    NavMeshHit below, high;
    ASSERT_TRUE(NavMesh::SamplePosition({1.5f, 1.0f, 1.5f}, below, 3.0f, NavMesh::AllAreas));
    EXPECT_NEAR(below.position.y, 0.0f, 0.05f);
    // The shelf's walkable edge is near x = 3.6 + 0.7 = 4.3, about 1.9 m to the side, against 2.5
    // m straight down. Both are within the reach of 3 m, so the shorter way decides.
    ASSERT_TRUE(NavMesh::SamplePosition({2.4f, 2.5f, 1.5f}, high, 3.0f, NavMesh::AllAreas));
    EXPECT_NEAR(high.position.y, 2.5f, 0.05f) << "the shelf's top, not the floor 2.5 m below";
    EXPECT_LT(high.distance, 2.5f);
    EXPECT_NEAR(high.distance, Distance(Vector3(2.4f, 2.5f, 1.5f), high.position), 1e-4f);
}

TEST_F(NavMeshWithoutGeometry, AnswersEveryQueryWithAMiss) {
    // An object without a collider gives the bake nothing to work on, so it fails, counts no bake
    // and leaves no settings.
    GameObject::Create("Empty");
    EXPECT_FALSE(NavMesh::BuildNavMesh());
    EXPECT_EQ(NavMesh::GetSettingsCount(), 0);
    EXPECT_EQ(NavMesh::bakeCount(), 0);
    NavMeshHit hit;
    NavMeshPath path;
    // Even a reach of 100 m finds nothing, and without a mesh the queries return false.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100.0f, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::FindClosestEdge({0, 0, 0}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::Raycast({0, 0, 0}, {1, 0, 0}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
}

}  // namespace
}  // namespace hp
